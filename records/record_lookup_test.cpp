/*
 * Checks how a record number and a file name become one address record, and what is shown or
 * reported when either is bad. The helpers build record files as plain bytes in the test
 * directory, and start prepares colours and setup before a routine is called directly. Results are
 * read from the program's current record, from screen cells or from the error number thrown. The
 * program keeps its record file open between reads, so the file name must be set before the first
 * one.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/error_handler.hpp"
#include "core/current_record.hpp"
#include "core/document.hpp"
#include "core/program.hpp"
#include "document/document_screens.hpp"
#include "frame/frame_screens.hpp"
#include "platform/error.hpp"
#include "printing/printing_screens.hpp"
#include "records/record_screens.hpp"
#include "tests/test_support.hpp"

namespace quirva {
namespace {

using testing::error_of;
using testing::Harness;

// Record n: code "C<n>", name "NAME <n>", ... , zip "<n>" padded to nine digits.
AddressRecord numbered_record(int n) {
    std::string s = std::to_string(n);
    // The zero padding gives record 7 the ZIP 000000007. The number may have at most nine digits,
    // or the padding length would wrap below zero.
    return AddressRecord{"C" + s,     "NAME " + s, "ADDR " + s,
                         "CITY " + s, "OPT " + s,  std::string(9 - s.size(), '0') + s};
}

std::string record_file_of(int count) {
    std::string bytes;
    for (int n = 1; n <= count; ++n) {
        auto record = numbered_record(n).to_bytes();
        // Records follow each other with no separator, so record n starts at byte (n - 1) * 127.
        bytes.append(reinterpret_cast<const char*>(record.data()), record.size());
    }
    return bytes;
}

Program& start(Harness& h, const std::string& script) {
    Program& p = h.start(script);
    // White on blue gives the attribute 0x1f that the fetch test looks for. The colours are set
    // before text_colours puts them to use.
    p.colours.text_fg = 15;
    p.colours.text_bg = 1;
    p.text_colours();
    load_setup(p.setup, p.dir);  // home record file "1"
    return p;
}

TEST(RecordLookup, RecordsAreFixedSlicesOf127Bytes) {
    Harness h;
    h.dir.write("CUST1", record_file_of(3));
    Program& p = start(h, "");
    p.record_file_name = "CUST1";

    read_address_record(p, 1);
    // Fields come back with their padding: 18 bytes of code, four fields of 25 and nine of ZIP
    // make the 127.
    EXPECT_EQ(p.record.code, "C1" + std::string(16, ' '));
    EXPECT_EQ(p.record.name, "NAME 1" + std::string(19, ' '));
    EXPECT_EQ(p.record.zip, "000000001");
    read_address_record(p, 2);  // starts at byte 127
    EXPECT_EQ(p.record.code, "C2" + std::string(16, ' '));
    EXPECT_EQ(p.record.opt, "OPT 2" + std::string(20, ' '));

    // A record number is rounded half to even.
    struct Case {
        double number;
        const char* code;
    } cases[] = {{1.4, "C1"}, {1.5, "C2"}, {2.5, "C2"}, {2.6, "C3"}};
    // The file name does not change, so these reads go on from the file already open.
    for (const auto& c : cases) {
        read_address_record(p, c.number);
        EXPECT_EQ(p.record.code.substr(0, 2), c.code) << c.number;
    }
    EXPECT_EQ(std::filesystem::file_size(h.dir.path() / "CUST1"), 3u * 127u);  // never written
}

TEST(RecordLookup, FetchShowsTheRecordWithTheDashedZip) {
    Harness h;
    std::string bytes = record_file_of(10);
    AddressRecord short_zip{"X", "SMITH", "1 ELM", "TOWN", "", "62701"};
    auto r3 = short_zip.to_bytes();
    // Record 3 starts at byte 2 * 127 = 254. Replacing exactly 127 bytes keeps the records after
    // it in place.
    bytes.replace(2 * 127, 127, reinterpret_cast<const char*>(r3.data()), 127);
    h.dir.write("CUST1", bytes);
    Program& p = start(h, "");
    p.record_file_name = "CUST1";

    struct Case {
        const char* line1;
        const char* name;
        const char* zip;
    } cases[] = {
        {"7", "NAME 7                   ", "00000-0007"},
        {"3", "SMITH                    ", "62701-    "},
        // Past the end of a 10-record file: zero bytes, shown blank around the dash.
        {"11", "                         ", "     -    "},
    };
    for (const auto& c : cases) {
        // Both prompts are put on the screen first, so the checks below can see the fetch remove
        // them.
        p.write_at(10, 30, "  1.");
        p.write_at(21, 10, "Enter Record File Number   : 1");
        // The fetch takes the record number from the first address line.
        p.document.address.address_line1 = c.line1;
        fetch_record_to_panel(p);
        // Columns 30 to 33 must be blank where the prompt stood; the name follows in 34 to 58.
        EXPECT_EQ(h.row(10).substr(29, 30), std::string("    ") + c.name + " ") << c.line1;
        EXPECT_EQ(h.row(14).substr(21, 23), std::string(12, ' ') + c.zip + " ") << c.line1;
        // The ZIP is in highlight colours, while the blanked question has the text colours. The
        // fetch has to switch between the two in that order.
        EXPECT_EQ(h.attr_at(14, 34), 0x70);
        EXPECT_EQ(h.row(21).substr(9, 44), std::string(44, ' ')) << "record-file prompt left";
        EXPECT_EQ(h.attr_at(21, 10), 0x1f);
    }
    // The last case leaves record 11 here. It looks blank on the screen but holds zero bytes,
    // which is_empty does not take for an empty record.
    EXPECT_EQ(p.record.name, std::string(25, '\0'));
    EXPECT_EQ(p.record.code, std::string(18, '\0'));  // not the empty-record code
    EXPECT_FALSE(p.record.is_empty());
}

TEST(RecordLookup, MissingFileIsCreatedEmptyAndReadsBlank) {
    Harness h;
    Program& p = start(h, "");
    p.record_file_name = "CUST4";
    ASSERT_FALSE(h.dir.exists("CUST4"));
    // Opening the file for a read creates it, and reading record 5 adds no bytes to it.
    read_address_record(p, 5);
    ASSERT_TRUE(h.dir.exists("CUST4"));
    EXPECT_EQ(std::filesystem::file_size(h.dir.path() / "CUST4"), 0u);
    EXPECT_EQ(p.record.city, std::string(25, '\0'));
}

TEST(RecordLookup, RecordFileQuestion) {
    struct Case {
        const char* script;
        const char* file;
        std::size_t keys_left;
    } cases[] = {
        {"0<Enter>", "CUST1", 0},    // the home record file of the setup
        {"<Enter>", "CUST1", 0},     // Enter alone: the same
        {"abc<Enter>", "CUST1", 0},  // not a number counts as 0
        {"3<Enter>", "CUST3", 0},         {"5<Enter>", "CUST5", 0},
        {"6<Enter>3<Enter>", "CUST3", 0},  // above 5: asked again
        {"2.5<Enter>", "CUST2", 0},        // not whole: the current file stays
        {"-1<Enter>", "CUST2", 0},        {"4<Enter>x", "CUST4", 1},  // one answer only
    };
    for (const auto& c : cases) {
        Harness h;
        Program& p = start(h, c.script);
        // The starting file differs from the home file CUST1, so a kept file can be told from the
        // default. An answer of 2.5 equals none of 1 to 5 and leaves CUST2.
        p.record_file_name = "CUST2";
        choose_record_file(p);
        EXPECT_EQ(p.record_file_name, c.file) << c.script;
        EXPECT_EQ(h.keys->remaining(), c.keys_left) << c.script;
    }
}

TEST(RecordLookup, RecordFileQuestionShowsTheHomeFileAsDefault) {
    Harness h;
    Program& p = start(h, "");
    p.setup.home_record_file = "3";
    // With no keys the question stops while waiting, after both the default and the prompt are
    // drawn. The prompt is 29 characters from column 10, so it ends just before the default at 39.
    EXPECT_THROW(choose_record_file(p), EndOfInput);
    EXPECT_EQ(h.row(21).substr(9, 30), "Enter Record File Number   : 3");
    EXPECT_EQ(h.screen.cursor_row(), 21);
    EXPECT_EQ(h.screen.cursor_col(), 39);  // typed over the default
}

TEST(RecordLookup, BadRecordNumbersAreErrorsAndNothingIsRead) {
    struct Case {
        const char* selected;
        int error;
    } cases[] = {
        {"0", error_number::bad_record_number},
        {"-3", error_number::bad_record_number},
        {"ABC", error_number::bad_record_number},
        {"0.5", error_number::bad_record_number},  // rounds to 0
        {"32768", error_number::overflow},
        {"40000", error_number::overflow},
        {"32767", 0},  // the highest record number: past the end, read as zeros
    };
    for (const auto& c : cases) {
        Harness h;
        h.dir.write("CUST1", record_file_of(2));
        Program& p = start(h, "");
        p.record_file_name = "CUST1";
        p.document.address.address_source = AddressSource::selected;
        p.selected_record = c.selected;
        // A marker that a failed read must leave alone: the number is refused before the record is
        // assigned. For 32767 the read succeeds and the name is replaced, so it is not checked.
        p.record.name = "KEPT";
        EXPECT_EQ(error_of([&] { read_record_for_print(p); }), c.error) << c.selected;
        if (c.error != 0) {
            EXPECT_EQ(p.record.name, "KEPT") << c.selected;
        }
    }
}

TEST(RecordLookup, ErrorRecoveryReportsARecordNumberAbove32767) {
    Harness h;
    h.dir.write("CUST1", record_file_of(2));
    Program& p = start(h, "");  // the report waits for a key
    p.record_file_name = "CUST1";
    p.document.address.address_source = AddressSource::selected;
    p.selected_record = "99999";
    try {
        read_record_for_print(p);
        FAIL() << "no error";
    } catch (const BasicError& e) {
        // The handler shows its report and then waits for a key; with an empty script that wait
        // throws, and the report stays on row 21.
        EXPECT_THROW(error_handler(p, e), EndOfInput);
    }
    EXPECT_NE(h.row(21).find("ERROR  6 "), std::string::npos) << h.row(21);
}

TEST(RecordLookup, NoRecordFileChosenIsFileNotFound) {
    Harness h;
    Program& p = start(h, "");
    p.record_file_name.clear();
    EXPECT_EQ(error_of([&] { read_address_record(p, 1); }), error_number::file_not_found);
    p.document.address.address_source = AddressSource::typed;
    p.document.address.address_line1 = "1";
    // The file is opened before the number is looked at, so a usable number in the first line does
    // not change the error.
    EXPECT_EQ(error_of([&] { read_record_for_print(p); }), error_number::file_not_found);
    EXPECT_EQ(p.record_file, nullptr);
}

TEST(RecordLookup, PrintReadTakesTheSelectedRecordOrTheFirstLine) {
    Harness h;
    h.dir.write("CUST1", record_file_of(5));
    Program& p = start(h, "");
    p.record_file_name = "CUST1";
    p.selected_record = "4";
    // The leading number of a typed line is its record number, here 2; the selected record is 4,
    // so the two sources cannot be confused.
    p.document.address.address_line1 = "2 Oak Lane";

    p.document.address.address_source = AddressSource::selected;
    read_record_for_print(p);
    EXPECT_EQ(p.record.code.substr(0, 2), "C4");
    p.document.address.address_source = AddressSource::typed;
    read_record_for_print(p);
    EXPECT_EQ(p.record.code.substr(0, 2), "C2");
    EXPECT_EQ(p.document.run.left_margin, 5);  // the setup's left margin
}

}  // namespace
}  // namespace quirva
