#include "addrcd/record_csv.hpp"

#include <gtest/gtest.h>

#include <sstream>

#include "addrcd/field_rules.hpp"
#include "tests/test_support.hpp"

namespace quirva::addrcd {
namespace {

std::string bytes_of(const AddressRecord& r) {
    RecordFile::Record raw = r.to_bytes();
    return std::string(reinterpret_cast<const char*>(raw.data()), raw.size());
}

const std::string empty_bytes(127, ' ');

TEST(AddrcdCsv, ParsesQuotedFieldsAndLineEnds) {
    std::vector<CsvRow> rows = parse_csv(
        "\xEF\xBB\xBF"
        "a,\"b,c\",\"say \"\"hi\"\"\"\r\n\r\n\"two\r\nlines\",,x\ny");
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].row, 1);
    EXPECT_EQ(rows[0].fields, (std::vector<std::string>{"a", "b,c", "say \"hi\""}));
    EXPECT_EQ(rows[1].row, 3);  // the blank line is left out but counted
    EXPECT_EQ(rows[1].fields, (std::vector<std::string>{"two\r\nlines", "", "x"}));
    EXPECT_EQ(rows[2].row, 5);
    EXPECT_EQ(rows[2].fields, (std::vector<std::string>{"y"}));
    EXPECT_THROW(parse_csv("a,\"open\nb"), std::invalid_argument);
    EXPECT_THROW(parse_csv("\"closed\"x,b"), std::invalid_argument);
    try {
        parse_csv("h\nok\n\"never closed");
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "row 3: A quoted field is not closed.");
    }
}

TEST(AddrcdCsv, FieldsAreQuotedOnlyWhenTheyNeedIt) {
    EXPECT_EQ(csv_field("plain text"), "plain text");
    EXPECT_EQ(csv_field("Springfield, IL"), "\"Springfield, IL\"");
    EXPECT_EQ(csv_field("12\" pipe"), "\"12\"\" pipe\"");
    EXPECT_EQ(csv_field(" leading"), "\" leading\"");
    EXPECT_EQ(csv_field(""), "");
}

// A file with commas, quotes and accented letters goes out and comes back byte for byte.
TEST(AddrcdCsv, RoundTripKeepsEveryByte) {
    RecordBook book;
    // Code page 437: \x82 e acute, \x81 u umlaut, \x9A U umlaut, \xA4 n tilde, \xE1 sharp s.
    book.put(1,
             AddressRecord{"CAF\x90-REN\x90", "Caf\x82 \"Chez Ren\x82\"", "12, rue de l'\x82glise",
                           "Montr\x82"
                           "al, QC",
                           "", "123450000"});
    book.put(2, AddressRecord{"M\x9ALLER", "M\x81ller & S\x94hne",
                              "Stra\xE1"
                              "e 5",
                              "Pe\xA4"
                              "a, \"Sur\"",
                              " Floor 2", "62701    "});
    book.put(4, AddressRecord{"PLAIN", "Plain Name", "", "", "", "         "});
    std::string csv = export_csv(book);
    EXPECT_EQ(csv,
              "number,code,name,addr,city,opt,zip\r\n"
              "1,CAFÉ-RENÉ,\"Café \"\"Chez René\"\"\",\"12, rue de l'église\",\"Montréal, "
              "QC\",,12345-0000\r\n"
              "2,MÜLLER,Müller & Söhne,Straße 5,\"Peña, \"\"Sur\"\"\",\" Floor 2\",62701\r\n"
              "4,PLAIN,Plain Name,,,,\r\n");
    RecordBook back;
    ImportResult result = import_csv(csv, back);
    ASSERT_TRUE(result.problems.empty()) << result.problems.front();
    EXPECT_EQ(result.written(), 3);
    EXPECT_EQ(back.bytes(), book.bytes());
}

TEST(AddrcdCsv, ExportLeavesEmptyRecordsOut) {
    AddressRecord blank_code = empty_record();
    blank_code.name = "NO CODE";
    RecordBook book(empty_bytes + bytes_of(blank_code) + std::string(127, '\0'));
    book.put(5, AddressRecord{"E", "", "", "", "", ""});
    EXPECT_EQ(export_csv(book), "number,code,name,addr,city,opt,zip\r\n5,E,,,,,\r\n");
}

TEST(AddrcdCsv, OneBadRowRejectsTheWholeImport) {
    RecordBook book(bytes_of(AddressRecord{"OLD", "OLD NAME", "", "", "", ""}));
    const std::string before = book.bytes();
    std::string csv =
        "number,code,name,addr,city,opt,zip\r\n"
        "1,GOOD,Good Name,,,,62701\r\n"
        "2,BAD ZIP,Bad Zip,,,,6270A\r\n"
        "3,,No Code,,,,\r\n"
        "1001,HIGH,Too High,,,,\r\n"
        "1,AGAIN,Number Again,,,,\r\n"
        "5,EURO,\xE2\x82\xACuro,,,,\r\n"
        "6,LONG,,,,this optional line is far too long,\r\n"
        "7,SHORT,Short Row\r\n";
    ImportResult result = import_csv(csv, book);
    EXPECT_EQ(
        result.problems,
        (std::vector<std::string>{
            "row 3, zip \"6270A\": A ZIP code is 5 digits, or 5 and a 4-digit extension: 12345 "
            "or 12345-6789.",
            "row 4, code \"\": Every record needs a code: a blank code marks an empty record.",
            "row 5, number \"1001\": A record number is a whole number from 1 to 1000.",
            "row 6: Record 1 is given on row 2 already.",
            "row 7, name \"\xE2\x82\xACuro\": The character \"\xE2\x82\xAC\" has no code page 437 "
            "form.",
            "row 8, opt \"this optional line is far too long\": The optional line takes at "
            "most 25 characters, not 34.",
            "row 9: It has 3 fields; the first row names 7 columns.",
        }));
    EXPECT_EQ(result.written(), 0);
    EXPECT_EQ(book.bytes(), before);
}

TEST(AddrcdCsv, ImportReplacesRecordsByNumberAndKeepsTheOthers) {
    RecordBook book;
    book.put(1, AddressRecord{"ONE", "First", "", "", "", ""});
    book.put(2, AddressRecord{"TWO", "Second", "", "", "", ""});
    book.put(4, AddressRecord{"FOUR", "Fourth", "", "", "", ""});
    std::string csv =
        "number,code,name,addr,city,opt,zip\n"
        "2,NEW TWO,New Second,,,,\n"
        "6,SIX,Sixth,,,,627011234\n";
    ImportResult result = import_csv(csv, book);
    ASSERT_TRUE(result.problems.empty());
    EXPECT_EQ(result.replaced, 1);
    EXPECT_EQ(result.added, 1);
    EXPECT_EQ(result.kept, 2);
    EXPECT_EQ(book.record_count(), 6);
    EXPECT_EQ(trim_padding(book.record(1).code), "ONE");
    EXPECT_EQ(trim_padding(book.record(2).name), "New Second");
    EXPECT_EQ(book.bytes().substr(2 * 127, 127), empty_bytes);  // record 3 as it was
    EXPECT_EQ(trim_padding(book.record(4).code), "FOUR");
    EXPECT_EQ(book.bytes().substr(4 * 127, 127), empty_bytes);  // record 5 new and empty
    EXPECT_EQ(book.record(6).zip, "627011234");
}

TEST(AddrcdCsv, RowsWithoutANumberTakeTheNextFreeNumbers) {
    RecordBook book;
    book.put(1, AddressRecord{"ONE", "First", "", "", "", ""});
    book.put(3, AddressRecord{"THREE", "Third", "", "", "", ""});
    // Columns in another order, some left out; the numbered row keeps 2 for itself.
    std::string csv =
        "Name,CODE,Zip,number\n"
        "Alpha,A,62701,\n"
        "Beta,B,,2\n"
        "Gamma,C,,\n"
        ",,,\n";  // a row of empty fields, as spreadsheets leave at the end
    ImportResult result = import_csv(csv, book);
    ASSERT_TRUE(result.problems.empty()) << result.problems.front();
    EXPECT_EQ(result.written(), 3);
    EXPECT_EQ(trim_padding(book.record(2).code), "B");
    EXPECT_EQ(trim_padding(book.record(4).code), "A");
    EXPECT_EQ(trim_padding(book.record(5).code), "C");
    EXPECT_EQ(book.record(4).zip, "62701    ");

    RecordBook no_numbers;
    ASSERT_TRUE(import_csv("code,name\nX,Ex\nY,Why\n", no_numbers).problems.empty());
    EXPECT_EQ(no_numbers.record_count(), 2);
    EXPECT_EQ(trim_padding(no_numbers.record(2).name), "Why");
}

TEST(AddrcdCsv, AFileWithoutItsColumnNamesIsRefused) {
    for (const char* csv : {"1,ACME,Acme,,,,\n", "", "number,name\n1,Acme\n"}) {
        RecordBook book;
        ImportResult result = import_csv(csv, book);
        ASSERT_EQ(result.problems.size(), 1u) << csv;
        EXPECT_NE(result.problems[0].find("number,code,name,addr,city,opt,zip"), std::string::npos);
    }
    RecordBook book;
    ImportResult result = import_csv("code,name,phone\nA,B,C\n", book);
    EXPECT_EQ(result.problems,
              (std::vector<std::string>{"row 1: The column \"phone\" is not one of number, code, "
                                        "name, addr, city, opt, zip."}));
}

TEST(AddrcdCsv, ImportCommandWritesAllOrNothing) {
    testing::TempDir dir;
    const std::string old = bytes_of(AddressRecord{"OLD", "Old", "", "", "", ""});
    dir.write("CUST2", old);
    dir.write("bad.csv", "code,name,zip\nA,Alpha,62701\nB,Beta,nope\n");
    dir.write("good.csv", "number,code,name\n3,A,Alpha\n1,B,Beta\n");
    std::ostringstream out, err;
    std::string bad = (dir.path() / "bad.csv").string();
    EXPECT_EQ(import_command(dir.path(), bad, "CUST2", false, out, err), 1);
    EXPECT_EQ(err.str(), bad +
                             ": row 3, zip \"nope\": A ZIP code is 5 digits, or 5 and a 4-digit "
                             "extension: 12345 or 12345-6789.\nquirva: nothing was written to " +
                             (dir.path() / "CUST2").string() + "\n");
    EXPECT_EQ(dir.read("CUST2"), old);

    std::ostringstream out2, err2;
    EXPECT_EQ(import_command(dir.path(), (dir.path() / "good.csv").string(), "cust2", false, out2,
                             err2),
              0);
    EXPECT_EQ(out2.str(), (dir.path() / "CUST2").string() +
                              ": 1 record replaced, 1 added, 0 left as they were. It holds 3 "
                              "records.\n");
    EXPECT_EQ(err2.str(), "");
    EXPECT_EQ(dir.read("CUST2").size(), 3u * 127);
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
        EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos);
    }

    std::ostringstream out3, err3;
    EXPECT_EQ(import_command(dir.path(), std::nullopt, "CUST2", false, out3, err3), 2);
    EXPECT_EQ(import_command(dir.path(), bad, "CUST7", false, out3, err3), 2);
    EXPECT_EQ(
        import_command(dir.path(), (dir.path() / "missing.csv").string(), "CUST2", false, out3,
                       err3), 1);
}

TEST(AddrcdCsv, ExportCommandWritesTheRecordsAndCreatesNothing) {
    testing::TempDir dir;
    dir.write("CUST1", bytes_of(AddressRecord{"ACME", "Acme, Inc.", "", "", "", "627011234"}));
    std::ostringstream out, err;
    EXPECT_EQ(export_command(dir.path(), "CUST1", ',', out, err), 0);
    EXPECT_EQ(out.str(),
              "number,code,name,addr,city,opt,zip\r\n1,ACME,\"Acme, Inc.\",,,,62701-1234\r\n");
    std::ostringstream out2, err2;
    EXPECT_EQ(export_command(dir.path(), "CUST4", ',', out2, err2), 0);
    EXPECT_EQ(out2.str(), "number,code,name,addr,city,opt,zip\r\n");
    EXPECT_FALSE(dir.exists("CUST4"));
    EXPECT_EQ(export_command(dir.path(), "CUST", ',', out2, err2), 2);
}

}  // namespace
}  // namespace quirva::addrcd
