/*
 * Checks the settings file by saving and loading it in a temporary directory. A save followed by a
 * load must give the values back in step, while a failed load must report its error number and
 * leave alone the values it did not reach.
 */
#include "core/setup_record.hpp"

#include <gtest/gtest.h>

#include "platform/error.hpp"
#include "tests/test_support.hpp"

namespace quirva {
namespace {

TEST(SetupFile, RoundTripKeepsEveryValue) {
    testing::TempDir dir;
    DataDirectory data(dir.path());
    SetupRecord record;  // every value a single space before the first load
    record.return_name = "SMITH, JONES & CO";
    record.return_line4 = "";
    record.sales_tax_rate = ".06";
    record.saved_date = "Feb 14 1991";
    save_setup(record, data);
    std::string text = dir.read("SETUP2.DAT");
    // 17 characters of name, two quotes and CR LF make the 21; the comma needs no escape inside
    // quotes.
    EXPECT_EQ(text.substr(0, 21), "\"SMITH, JONES & CO\"\r\n");
    EXPECT_NE(text.find("\r\n\"\"\r\n\".06\"\r\n"), std::string::npos);  // empty is two quotes
    SetupRecord back;
    // A starting text other than empty proves that the empty value came from the file.
    back.return_line4 = "not read yet";
    load_setup(back, data);
    auto a = record.values();
    auto b = back.values();
    for (std::size_t i = 0; i < SetupRecord::value_count; ++i) EXPECT_EQ(*a[i], *b[i]) << i;
    EXPECT_EQ(back.reserved_7, " ");  // a single space survives
    EXPECT_EQ(back.return_line4, "");
}

TEST(SetupFile, MissingAndShortFiles) {
    testing::TempDir dir;
    DataDirectory data(dir.path());
    SetupRecord record;
    record.return_name = "kept";
    try {
        load_setup(record, data);
        // Reached when load_setup does not throw, which would otherwise pass unnoticed.
        ADD_FAILURE();
    } catch (const BasicError& e) {
        EXPECT_EQ(e.number, 53);
    }
    EXPECT_EQ(record.return_name, "kept");
    dir.write("SETUP2.DAT", "\"A\"\r\n\"B\"\r\n");
    try {
        load_setup(record, data);
        ADD_FAILURE();
    } catch (const BasicError& e) {
        EXPECT_EQ(e.number, 62);
    }
    // The two values present replace the first two fields; the third read fails, so the city keeps
    // its initial space.
    EXPECT_EQ(record.return_name, "A");
    EXPECT_EQ(record.return_street, "B");
    EXPECT_EQ(record.return_city_state_zip, " ");
}

TEST(SetupFile, HandWrittenLinesWithoutQuotes) {
    testing::TempDir dir;
    std::string text;
    // Each line yields two values, so the 18 reads are satisfied by the first nine lines.
    for (int i = 1; i <= 18; ++i) text += "  v" + std::to_string(i) + ",ignored\r\n";
    dir.write("SETUP2.DAT", text);
    SetupRecord record;
    // A line without quotes ends at its first comma; what follows is the next value.
    EXPECT_NO_THROW(load_setup(record, DataDirectory(dir.path())));
    EXPECT_EQ(record.return_name, "v1");
    EXPECT_EQ(record.return_street, "ignored");
}

TEST(SetupFile, DoubleQuoteInAValueDoesNotShiftTheOthers) {
    testing::TempDir dir;
    DataDirectory data(dir.path());
    SetupRecord record;
    record.return_name = "The \"Best\" Shop";
    save_setup(record, data);
    SetupRecord back;
    load_setup(back, data);
    // Saving turns the inner quotes into apostrophes, so the street is still read from the second
    // line.
    EXPECT_EQ(back.return_name, "The 'Best' Shop");
    EXPECT_EQ(back.return_street, " ");
}

}  // namespace
}  // namespace quirva
