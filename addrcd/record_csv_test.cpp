/*
 * Drives the CSV export and import of address records through in-memory books and through the two
 * command functions in temporary directories. Most checks compare whole strings: the CSV text, the
 * problem list, the printed summary or the raw record bytes, so a change of wording, column order
 * or padding shows up here. Raw bytes are compared before and after an import to show what was
 * left alone. The cases go from parsing and quoting, through matching rows to records and finding
 * separator and encoding, to size limits and the files on disk. Each test builds its own books and
 * directories, so they can run in any order.
 */
#include "addrcd/record_csv.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <sstream>

#include "addrcd/field_rules.hpp"
#include "platform/error.hpp"
#include "tests/test_support.hpp"

namespace quirva::addrcd {
namespace {

// Gives a record in the form it has in a file: a fixed 127 bytes with padding. Strings of this
// kind can be joined to lay out a whole record file, the first one being record 1.
std::string bytes_of(const AddressRecord& r) {
    RecordFile::Record raw = r.to_bytes();
    return std::string(reinterpret_cast<const char*>(raw.data()), raw.size());
}

// An empty record as the book writes it: 127 spaces. It is compared with slices of bytes(), where
// record n starts at offset (n - 1) * 127.
const std::string empty_bytes(127, ' ');

// The text opens with a UTF-8 byte order mark, which must not become part of the first field; for
// a header row it would otherwise spoil the first column name.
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
    // Both malformed quotings throw instead of giving a partial result: a quote still open at the
    // end of the text, and text between a closing quote and the next separator.
    EXPECT_THROW(parse_csv("a,\"open\nb"), std::invalid_argument);
    EXPECT_THROW(parse_csv("\"closed\"x,b"), std::invalid_argument);
    try {
        // The quote opens on the third line, after two good rows, and the message names the row in
        // which the field began.
        parse_csv("h\nok\n\"never closed");
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "row 3: A quoted field is not closed.");
    }
}

// Quotes go around a field that holds the separator or a quote, or that starts with a space; a
// quote inside is doubled. An empty field stays bare, so empty columns show as adjacent
// separators.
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
    // The literals are split after a hex escape when the next letter is itself a hex digit:
    // written in one piece, "\xE1e" would be read as a single, longer escape. The optional line
    // starts with a space, which has to survive the trip and is therefore exported in quotes.
    book.put(2, AddressRecord{"M\x9ALLER", "M\x81ller & S\x94hne",
                              "Stra\xE1"
                              "e 5",
                              "Pe\xA4"
                              "a, \"Sur\"",
                              " Floor 2", "62701    "});
    // Number 3 is skipped on purpose. The export has no row for it, and the import must still
    // leave an empty record there, or record 4 would move and the byte comparison at the end would
    // fail.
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
    // All three rows land in a book that had no records, so written() is 0 replaced plus 3 added.
    EXPECT_EQ(result.written(), 3);
    // Comparing the raw bytes covers padding, the code page 437 letters and the gap at record 3
    // together. The ZIP extension is included: "123450000" went out as 12345-0000 and must come
    // back without the hyphen.
    EXPECT_EQ(back.bytes(), book.bytes());
}

// Three kinds of empty record come first: all spaces, a name with a blank code, and all NUL bytes.
// The blank code alone decides, so the one holding "NO CODE" is left out too. Putting record 5
// leaves record 4 as a gap, and the export has the single row 5.
TEST(AddrcdCsv, ExportLeavesEmptyRecordsOut) {
    AddressRecord blank_code = empty_record();
    blank_code.name = "NO CODE";
    RecordBook book(empty_bytes + bytes_of(blank_code) + std::string(127, '\0'));
    book.put(5, AddressRecord{"E", "", "", "", "", ""});
    EXPECT_EQ(export_csv(book), "number,code,name,addr,city,opt,zip\r\n5,E,,,,,\r\n");
}

// Row 2 is good and would replace record 1, yet it must not be applied, because the rows after it
// have faults. Each faulty row has a different kind of fault, and the list shows that checking
// goes on past the first one and reports in row order.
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
            "form; --transliterate stores it as \"EUR\".",
            "row 8, opt \"this optional line is far too long\": The optional line takes at "
            "most 25 characters, not 34.",
            "row 9: It has 3 fields; the first row names 7 columns.",
        }));
    EXPECT_EQ(result.written(), 0);
    // The count of written records could be 0 while the book had been touched, so the bytes are
    // compared as well.
    EXPECT_EQ(book.bytes(), before);
}

// Rows name records 2 and 6 in a book that uses 1, 2 and 4. Record 2 is replaced, 6 is added, and
// 1 and 4 are the two counted as kept.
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
    // record_count() counts places up to the last record, empty ones included: four records are in
    // use, but the count is 6.
    EXPECT_EQ(book.record_count(), 6);
    EXPECT_EQ(trim_padding(book.record(1).code), "ONE");
    EXPECT_EQ(trim_padding(book.record(2).name), "New Second");
    EXPECT_EQ(book.bytes().substr(2 * 127, 127), empty_bytes);  // record 3 as it was
    EXPECT_EQ(trim_padding(book.record(4).code), "FOUR");
    EXPECT_EQ(book.bytes().substr(4 * 127, 127), empty_bytes);  // record 5 new and empty
    EXPECT_EQ(book.record(6).zip, "627011234");
}

// Header names are matched without regard to case and in any order. Numbers given in the CSV are
// set aside before free ones are handed out: Alpha comes before Beta in the text but may not take
// 2, which Beta names.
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
    // The free numbers are looked for from 1 up: 1 is in use, 2 belongs to Beta's row, 3 is in
    // use, so Alpha gets 4 and Gamma 5.
    EXPECT_EQ(trim_padding(book.record(4).code), "A");
    EXPECT_EQ(trim_padding(book.record(5).code), "C");
    // The ZIP field is 9 characters wide, so a 5-digit code is stored with four spaces after it.
    EXPECT_EQ(book.record(4).zip, "62701    ");

    // Without a number column and with an empty book, the rows are simply numbered from 1 in the
    // order they come.
    RecordBook no_numbers;
    ASSERT_TRUE(import_csv("code,name\nX,Ex\nY,Why\n", no_numbers).problems.empty());
    EXPECT_EQ(no_numbers.record_count(), 2);
    EXPECT_EQ(trim_padding(no_numbers.record(2).name), "Why");
}

TEST(AddrcdCsv, AFileWithoutItsColumnNamesIsRefused) {
    // A data row in the place of the header, an empty text, and a header without the code column.
    // Each gives one problem that lists the expected names, rather than a further complaint for
    // each row below it.
    for (const char* csv : {"1,ACME,Acme,,,,\n", "", "number,name\n1,Acme\n"}) {
        RecordBook book;
        ImportResult result = import_csv(csv, book);
        ASSERT_EQ(result.problems.size(), 1u) << csv;
        EXPECT_NE(result.problems[0].find("number,code,name,addr,city,opt,zip"), std::string::npos);
    }
    // A column this program does not know is named and left out.
    RecordBook book;
    // The trailing comma makes a fourth column without a name. Both extra columns give notes, not
    // problems, so the row is still imported although it has values in them.
    ImportResult result = import_csv("code,name,phone,\nA,B,C,D\n", book);
    EXPECT_TRUE(result.problems.empty());
    EXPECT_EQ(result.notes, (std::vector<std::string>{
                                "row 1: The column \"phone\" is not one this program knows; it "
                                "is left out.",
                                "row 1: Column 4 has no name; it is left out."}));
    EXPECT_EQ(trim_padding(book.record(1).name), "B");
}

// The list kept in a spreadsheet: exported, one record changed, one row added, one row
// deleted, and brought back. The deleted one stays in the file; nothing is doubled.
TEST(AddrcdCsv, AnEditedExportUpdatesTheFileItCameFrom) {
    // Works on files rather than on a book alone, because what is checked here includes what
    // reaches the disk and when.
    testing::TempDir dir;
    RecordBook book;
    book.put(1, AddressRecord{"ACME", "Acme Supply", "1 Main St", "Springfield, IL", "", ""});
    book.put(2, AddressRecord{"BETA", "Beta Works", "9 Elm St", "Peoria, IL", "", "61602"});
    book.put(3, AddressRecord{"CAFE01", "Cafe One", "", "Urbana, IL", "", ""});
    book.put(5, AddressRecord{"ZED", "Zed & Co", "", "", "", ""});
    dir.write("CUST1", book.bytes());
    const std::string exported = export_csv(book);
    ASSERT_EQ(exported,
              "number,code,name,addr,city,opt,zip\r\n"
              "1,ACME,Acme Supply,1 Main St,\"Springfield, IL\",,\r\n"
              "2,BETA,Beta Works,9 Elm St,\"Peoria, IL\",,61602\r\n"
              "3,CAFE01,Cafe One,,\"Urbana, IL\",,\r\n"
              "5,ZED,Zed & Co,,,,\r\n");
    std::string edited =
        "number,code,name,addr,city,opt,zip\r\n"
        "1,ACME,Acme Supply,1 Main St,\"Springfield, IL\",,\r\n"
        "2,BETA,Beta Works Inc,9 Elm St,\"Peoria, IL\",,61602\r\n"  // changed
        "5,ZED,Zed & Co,,,,\r\n"                                    // row 3 deleted
        ",DELTA,Delta Ltd,,,,\r\n";                                 // added
    dir.write("edited.csv", edited);
    const std::string path = (dir.path() / "CUST1").string();
    const std::string csv = (dir.path() / "edited.csv").string();
    std::ostringstream out, err;
    // Of the four rows, BETA is replaced, DELTA is added, and ACME and ZED are unchanged. Record 3
    // is the one not named. The total of 5 counts places in the file: DELTA fills the gap at 4, so
    // the file does not grow.
    EXPECT_EQ(import_command(dir.path(), csv, "CUST1", false, {}, out, err), 0) << err.str();
    const std::string reading = csv + ": read as UTF-8 text, fields separated by commas.\n";
    EXPECT_EQ(out.str(), reading + path +
                             ": 1 record replaced, 1 added, 2 left as they were; 1 record not "
                             "named in the CSV stayed as it was. It holds 5 records.\n");
    EXPECT_EQ(err.str(), "");
    // Loaded again from the directory, so that the checks below see the written file and not a
    // book left in memory.
    RecordBook after = RecordBook::load(DataDirectory(dir.path()), "CUST1");
    EXPECT_EQ(trim_padding(after.record(2).name), "Beta Works Inc");
    EXPECT_EQ(trim_padding(after.record(3).code), "CAFE01");  // deleted from the CSV, kept
    EXPECT_EQ(trim_padding(after.record(4).code), "DELTA");   // the first free number
    // The unchanged record 1 keeps its exact bytes, padding included.
    EXPECT_EQ(after.bytes().substr(0, 127), book.bytes().substr(0, 127));

    // The same file again: the added row is now found by its code; nothing is written.
    const std::string before = dir.read("CUST1");
    // Sets the file's time an hour back. A rewrite with the same bytes would otherwise be hard to
    // tell from no write at all, since both could fall within one tick of the file system's clock.
    std::filesystem::last_write_time(
        dir.path() / "CUST1",
        std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
    // The time is read back rather than computed, because the file system may round what it was
    // given.
    auto stamp = std::filesystem::last_write_time(dir.path() / "CUST1");
    std::ostringstream out2, err2;
    // The row for DELTA still has no number. It finds record 4 by its code this time, so nothing
    // is added and the four rows count as unchanged.
    EXPECT_EQ(import_command(dir.path(), csv, "CUST1", false, {}, out2, err2), 0);
    EXPECT_EQ(out2.str(), reading + path +
                              ": 0 records replaced, 0 added, 4 left as they were; 1 record not "
                              "named in the CSV stayed as it was. It holds 5 records.\n");
    EXPECT_EQ(dir.read("CUST1"), before);
    EXPECT_EQ(std::filesystem::last_write_time(dir.path() / "CUST1"), stamp);
}

// The rows come in another order than the records, which shows that the position of a row has no
// bearing: BETA finds record 2 and ACME record 1, while NEW has no match and takes the free number
// 3.
TEST(AddrcdCsv, RowsWithoutANumberAreMatchedByTheirCode) {
    RecordBook book;
    book.put(1, AddressRecord{"ACME", "Acme", "", "", "", ""});
    book.put(2, AddressRecord{"BETA", "Beta", "", "", "", ""});
    ImportResult result = import_csv("code,name\nBETA,Beta Again\nNEW,New One\nACME,Acme\n", book);
    ASSERT_TRUE(result.problems.empty()) << result.problems.front();
    EXPECT_EQ(result.replaced, 1);
    EXPECT_EQ(result.added, 1);
    EXPECT_EQ(result.unchanged, 1);
    EXPECT_EQ(trim_padding(book.record(2).name), "Beta Again");
    EXPECT_EQ(trim_padding(book.record(3).code), "NEW");
    EXPECT_EQ(book.record_count(), 3);

    // A row that gives its number is that record whatever its code: record 1 takes the code
    // BETA, which record 2 has; that is said, and done.
    RecordBook shared = book;
    result = import_csv("number,code,name\n1,BETA,Was Acme\n", shared);
    ASSERT_TRUE(result.problems.empty());
    // A code held by two records is a note and not a problem, since the number settles which
    // record is meant. A later row with the code BETA and no number would be refused, as the next
    // test shows.
    EXPECT_EQ(result.notes,
              (std::vector<std::string>{"row 2: Its code \"BETA\" is also record 2 (record 1)."}));
    EXPECT_EQ(trim_padding(shared.record(1).code), "BETA");
}

// Three ways for a code to be ambiguous: two records have it, two rows without a number have it,
// or it belongs to a record that another row names by number. In the last case codes are compared
// with those the file had before the import, so SOLO still means record 3 although row 2 renames
// it to OTHER.
TEST(AddrcdCsv, ARowThatCannotSayWhichRecordItIsRefusesTheImport) {
    RecordBook book;
    book.put(1, AddressRecord{"TWIN", "First", "", "", "", ""});
    book.put(2, AddressRecord{"TWIN", "Second", "", "", "", ""});
    book.put(3, AddressRecord{"SOLO", "Third", "", "", "", ""});
    const std::string before = book.bytes();
    struct Case {
        const char* csv;
        const char* problem;
    } cases[] = {
        {"code,name\nTWIN,Which\n",
         "row 2, code \"TWIN\": Records 1 and 2 have this code: give the record number of the "
         "one to replace."},
        {"code,name\nNEW,One\nNEW,Two\n",
         "row 3, code \"NEW\": Row 2 has this code too; a row without a record number is "
         "matched by its code, so each such code may come only once."},
        {"number,code,name\n3,OTHER,Renamed\n,SOLO,Again\n",
         "row 3, code \"SOLO\": It is the code of record 3, which row 2 gives already."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.csv);
        // The same book serves the three cases, so each of them relies on the refusal before it
        // having changed nothing.
        ImportResult result = import_csv(c.csv, book);
        EXPECT_EQ(result.problems, std::vector<std::string>{c.problem});
        EXPECT_EQ(book.bytes(), before);
    }
}

// The city holds a semicolon in every case, also where tabs or commas separate the fields. Taking
// semicolons for separators there would cut "Paris; 9e" in two and break the row.
TEST(AddrcdCsv, TheSeparatorIsFoundFromTheHeaderRow) {
    struct Case {
        const char* name;
        std::string csv;
        char separator;
    } cases[] = {
        {"semicolons", "number;code;name;city\r\n;CAFE;Caf\xC3\xA9 de la Paix;\"Paris; 9e\"\r\n",
         ';'},
        {"quoted names",
         "\"code\";\"name\";\"city\"\r\nCAFE;Caf\xC3\xA9 de la Paix;\"Paris; 9e\"\r\n", ';'},
        {"tabs", "code\tname\tcity\r\nCAFE\tCaf\xC3\xA9 de la Paix\tParis; 9e\r\n", '\t'},
        {"commas", "code,name,city\r\nCAFE,Caf\xC3\xA9 de la Paix,Paris; 9e\r\n", ','},
        {"Excel's separator line",
         "sep=;\r\ncode;name;city\r\nCAFE;Caf\xC3\xA9 de la Paix;\"Paris; 9e\"\r\n", ';'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordBook book;
        ImportResult result = import_csv(c.csv, book);
        ASSERT_TRUE(result.problems.empty()) << result.problems.front();
        // For the text with a separator line, that line is used up: the header is taken from the
        // line after it, and the first data row becomes record 1.
        EXPECT_EQ(result.separator, c.separator);
        EXPECT_FALSE(result.windows_1252);
        EXPECT_EQ(trim_padding(book.record(1).name), "Caf\x82 de la Paix");
        EXPECT_EQ(trim_padding(book.record(1).city), "Paris; 9e");
    }
    RecordBook book;
    // The separator found from the header also rules the rows below: "A;B;C" is three fields
    // against two column names.
    EXPECT_EQ(import_csv("code;name\nA;B;C\n", book).problems,
              std::vector<std::string>{"row 2: It has 3 fields; the first row names 2 columns."});
}

// In the first text a letter such as byte FC is u umlaut in Windows-1252 and is stored as byte 81
// of code page 437. The bytes pass through two encodings, so neither the input nor the stored form
// can be compared with the other directly.
TEST(AddrcdCsv, AFileThatIsNotUtf8IsReadAsWindows1252) {
    // As a spreadsheet in Germany or France saves it: semicolons, Windows-1252 letters.
    std::string csv =
        "code;name;city;zip\r\n"
        "M\xDCLLER;M\xFCller & S\xF6hne;K\xF6ln;50667\r\n"
        "CAFE;Caf\xE9 Ren\xE9;Montr\xE9"
        "al;\r\n";
    RecordBook book;
    ImportResult result = import_csv(csv, book);
    ASSERT_TRUE(result.problems.empty()) << result.problems.front();
    EXPECT_TRUE(result.windows_1252);
    // The code field is 18 characters wide: 6 for the name and 12 spaces. The umlaut takes one
    // byte here, where UTF-8 would take two and upset the padding.
    EXPECT_EQ(book.record(1).code, "M\x9ALLER" + std::string(12, ' '));
    EXPECT_EQ(trim_padding(book.record(1).name), "M\x81ller & S\x94hne");
    EXPECT_EQ(trim_padding(book.record(1).city), "K\x94ln");
    EXPECT_EQ(trim_padding(book.record(2).name), "Caf\x82 Ren\x82");
    // Characters without a code page 437 form are named as the spreadsheet showed them.
    RecordBook refused;
    std::string other = "code,name\nX,\x93Quoted\x94\nY,\x80uro\nZ,\x81\n";
    // Messages are in UTF-8 whatever the file was. Byte 81 stands for no character in
    // Windows-1252, so it is shown as the replacement character U+FFFD and named by its value. The
    // last row is a problem of its own kind, since there is nothing to transliterate.
    EXPECT_EQ(import_csv(other, refused).problems,
              (std::vector<std::string>{
                  "row 2, name \"\xE2\x80\x9CQuoted\xE2\x80\x9D\": The character "
                  "\"\xE2\x80\x9C\" has no code page 437 form; --transliterate stores it as "
                  "\"\"\".",
                  "row 3, name \"\xE2\x82\xACuro\": The character \"\xE2\x82\xAC\" has no code "
                  "page 437 form; --transliterate stores it as \"EUR\".",
                  "row 4, name \"\xEF\xBF\xBD\": The byte 81 is no character of Windows-1252.",
              }));

    testing::TempDir dir;
    dir.write("latin.csv", "code;name\r\nCAF\xC9;Caf\xE9\r\n");
    std::ostringstream out, err;
    std::string latin = (dir.path() / "latin.csv").string();
    // CUST3 does not exist yet, and a real import creates it. The summary line gives the reason
    // for the choice of encoding: the first byte that is not UTF-8 and its row.
    ASSERT_EQ(import_command(dir.path(), latin, "CUST3", false, {}, out, err), 0) << err.str();
    EXPECT_EQ(out.str(),
              latin +
                  ": read as Windows-1252 text (it is not UTF-8: row 2 holds the byte C9), fields "
                  "separated by semicolons.\n" +
                  (dir.path() / "CUST3").string() +
                  ": 0 records replaced, 1 added, 0 left as they were. It holds 1 "
                  "record.\n");
    // The first 22 bytes are the 18 of the code and the first 4 of the name, which follows it
    // directly.
    EXPECT_EQ(dir.read("CUST3").substr(0, 22), "CAF\x90" + std::string(14, ' ') + "Caf\x82");
}

// Bytes that only pretend to be UTF-8 are never taken for the character they hide: such a
// file is read as Windows-1252, and refused when --encoding says UTF-8. A file that mixes
// UTF-8 with other bytes is not guessed at.
TEST(AddrcdCsv, MalformedAndOverlongUtf8IsRefused) {
    // An overlong form spells a character in more bytes than it needs: C0 AF would work out to 2F,
    // a slash, and E0 80 8A to 0A, a line feed. The last two cases have the right shape but no
    // character: ED A0 80 gives the surrogate D800, and F4 90 80 80 gives 110000, one past the
    // highest code point 10FFFF.
    struct Case {
        std::string name_field;
        const char* problem;
    } cases[] = {
        {"A\xC0\xAF"
         "B",
         "the bytes C0 AF are an overlong form, which is never taken."},
        {"\xC1\x81", "the bytes C1 81 are an overlong form, which is never taken."},
        {"\xE0\x80\x8A", "the bytes E0 80 8A are an overlong form, which is never taken."},
        {"\xF0\x80\x81\x81", "the bytes F0 80 81 81 are an overlong form, which is never taken."},
        {"\xED\xA0\x80", "the bytes ED A0 80 are no character."},
        {"\xF4\x90\x80\x80", "the bytes F4 90 80 80 are no character."},
    };
    for (const Case& c : cases) {
        RecordBook guessed;
        // Only the choice of encoding is checked here. Some of these bytes, such as 81, have no
        // Windows-1252 character either, so the import can still report problems.
        EXPECT_TRUE(import_csv("code,name\nX," + c.name_field + "\n", guessed).windows_1252);
        RecordBook book;
        // Naming UTF-8 in the options turns the fallback off, and the same bytes become a problem
        // of the row.
        ImportResult result =
            import_csv("code,name\nX," + c.name_field + "\n", book, {TextEncoding::utf8, false});
        ASSERT_EQ(result.problems.size(), 1u);
        EXPECT_NE(result.problems[0].find(std::string("It is not UTF-8 text: ") + c.problem),
                  std::string::npos)
            << result.problems[0];
        EXPECT_EQ(book.record_count(), 0);
    }
    RecordBook book;
    // Row 2 holds a proper two-byte letter, which speaks for UTF-8, and row 3 a lone E9. Reading
    // the whole as Windows-1252 would turn the good letter of row 2 into two wrong ones, so the
    // file stays UTF-8 and row 3 is refused.
    ImportResult mixed = import_csv("code,name\nX,Caf\xC3\xA9\nY,Caf\xE9\n", book);
    EXPECT_FALSE(mixed.windows_1252);
    EXPECT_EQ(mixed.problems,
              std::vector<std::string>{"row 3, name \"Caf\xEF\xBF\xBD\": It is not UTF-8 text: "
                                       "the byte E9 starts no character."});
    // A byte order mark says UTF-8 whatever follows.
    EXPECT_FALSE(import_csv("\xEF\xBB\xBF"
                            "code,name\nY,Caf\xE9\n",
                            book)
                     .problems.empty());
}

TEST(AddrcdCsv, ADryRunReportsEverythingAndWritesNothing) {
    testing::TempDir dir;
    const std::string old = bytes_of(AddressRecord{"OLD", "Old", "", "", "", ""});
    dir.write("CUST2", old);
    dir.write("in.csv", "code,name\nOLD,Renamed\nNEW,Added\n");
    const std::string csv = (dir.path() / "in.csv").string();
    const std::string path = (dir.path() / "CUST2").string();
    std::ostringstream out, err;
    EXPECT_EQ(import_command(dir.path(), csv, "CUST2", true, {}, out, err), 0);
    // The counts are those a real import would give; the wording differs in "Dry run" and "It
    // would hold".
    EXPECT_EQ(out.str(), csv + ": read as UTF-8 text, fields separated by commas.\n" +
                             "Dry run, nothing written. " + path +
                             ": 1 record replaced, 1 added, 0 left as they were. It would hold 2 "
                             "records.\n");
    EXPECT_EQ(dir.read("CUST2"), old);
    // Into a file that does not exist: it is not created.
    std::ostringstream out2, err2;
    EXPECT_EQ(import_command(dir.path(), csv, "CUST4", true, {}, out2, err2), 0);
    EXPECT_FALSE(dir.exists("CUST4"));
    // Every problem is shown, and the status says the import would fail.
    dir.write("bad.csv", "code,zip\nA,123456\nB,2x\n");
    std::ostringstream out3, err3;
    // 123456 has six digits and "2x" is no number. Both rows must be reported in one run, and the
    // status is 1 as for a real import.
    EXPECT_EQ(import_command(dir.path(), (dir.path() / "bad.csv").string(), "CUST2", true, {}, out3,
                             err3),
              1);
    EXPECT_NE(err3.str().find("row 2, zip"), std::string::npos);
    EXPECT_NE(err3.str().find("row 3, zip"), std::string::npos);
    EXPECT_EQ(dir.read("CUST2"), old);
    // Lists the directory to show that neither CUST4 nor a leftover temporary file was made. The
    // order of a directory iterator is not specified, hence the sort; capitals come before small
    // letters.
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
        names.push_back(e.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"CUST2", "bad.csv", "in.csv"}));
}

// A spreadsheet takes =, +, -, @ at the start of a cell for a formula and runs it.
TEST(AddrcdCsv, FormulasAreExportedAsTextAndComeBackAsTheyWere) {
    // Record 1 starts five fields with a formula character. Record 2 has texts that already look
    // guarded: these get one more apostrophe, so that taking one off on import gives back what was
    // stored. "'plain" needs none, as no formula character follows its apostrophe.
    RecordBook book;
    book.put(1, AddressRecord{"=cmd|' /C calc'!A0", "=HYPERLINK(\"http://x\")", "+1+1", "@SUM(1)",
                              "-2 Floor", ""});
    book.put(2, AddressRecord{"'=QUOTED", "''+TWICE", "'plain", "it's = fine", "", ""});
    std::string csv = export_csv(book);
    EXPECT_EQ(csv,
              "number,code,name,addr,city,opt,zip\r\n"
              "1,'=cmd|' /C calc'!A0,\"'=HYPERLINK(\"\"http://x\"\")\",'+1+1,'@SUM(1),'-2 "
              "Floor,\r\n"
              "2,''=QUOTED,'''+TWICE,'plain,it's = fine,,\r\n");
    RecordBook back;
    ImportResult result = import_csv(csv, back);
    ASSERT_TRUE(result.problems.empty()) << result.problems.front();
    // Without the extra apostrophe on "'=QUOTED", the import would strip the user's own one and
    // the bytes would differ.
    EXPECT_EQ(back.bytes(), book.bytes());
    // Tab and carriage return at the start are guarded as well. For "'=1" and "''-1" the first
    // character is an apostrophe in any case, so there it is the round trip that proves one was
    // added.
    for (const char* cell : {"=1", "+1", "-1", "@1", "\t1", "\r1", "'=1", "''-1"}) {
        EXPECT_EQ(unguarded_cell(guarded_cell(cell)), cell);
        EXPECT_EQ(guarded_cell(cell).front(), '\'');
    }
    EXPECT_EQ(guarded_cell("'ok"), "'ok");
    EXPECT_EQ(unguarded_cell("'ok"), "'ok");
}

// Quoting follows the separator in use. With semicolons the name "Café; Bar" is quoted and the
// address "1, Rue X" is not; with tabs neither needs quotes.
TEST(AddrcdCsv, ExportTakesTheSeparatorOfTheSpreadsheet) {
    RecordBook book;
    book.put(1, AddressRecord{"CAFE", "Caf\x82; Bar", "1, Rue X", "", "", "750011234"});
    EXPECT_EQ(export_csv(book, ';'),
              "number;code;name;addr;city;opt;zip\r\n"
              "1;CAFE;\"Caf\xC3\xA9; Bar\";1, Rue X;;;75001-1234\r\n");
    EXPECT_EQ(export_csv(book, '\t'),
              "number\tcode\tname\taddr\tcity\topt\tzip\r\n"
              "1\tCAFE\tCaf\xC3\xA9; Bar\t1, Rue X\t\t\t75001-1234\r\n");
    RecordBook back;
    ASSERT_TRUE(import_csv(export_csv(book, ';'), back).problems.empty());
    EXPECT_EQ(back.bytes(), book.bytes());
}

// A source of rows made as they are read: a file of millions of rows without the memory.
CsvReader::Source generated_rows(std::string header, long count,
                                 std::function<std::string(long)> row) {
    // Fills the caller's buffer of n bytes. The closure owns the text not yet handed out,
    // beginning with the header, and the number of rows made, so it must be mutable. Rows are made
    // until n bytes are waiting or the count is reached; memory stays near one buffer however many
    // rows are asked for.
    return [count, row, state = std::move(header), made = 0L](char* buffer, std::size_t n) mutable {
        while (state.size() < n && made < count) state += row(++made);
        // The last pieces may be shorter than n, and once the text is used up k is 0, which marks
        // the end. A row may be cut anywhere between two calls; the rest stays at the front of the
        // state for the next one.
        std::size_t k = std::min(n, state.size());
        std::memcpy(buffer, state.data(), k);
        state.erase(0, k);
        return k;
    };
}

TEST(AddrcdCsv, AHugeFileIsRefusedAfter1000RecordsOr100Problems) {
    RecordBook book;
    // With the header as row 1, the 1000 records are rows 2 to 1001, so row 1002 is the first too
    // many. The last row is 3000001, which leaves 3000001 - 1002 = 2998999 after it.
    CsvReader many(generated_rows("code,name\r\n", 3'000'000,
                                  [](long n) { return "C" + std::to_string(n) + ",Name\r\n"; }));
    ImportResult result = import_csv(many, book);
    EXPECT_EQ(result.problems,
              std::vector<std::string>{"row 1002: A record file holds at most 1000 records; this "
                                       "row and the 2998999 rows after it are not read."});
    EXPECT_EQ(book.record_count(), 0);

    // Here each row is faulty by itself, so the limit of 100 problems is met first, at row 101,
    // long before 1000 records. One more line says that checking stopped, which makes 101 entries;
    // 3000001 - 101 = 2999900 rows remain.
    CsvReader bad(generated_rows("code,name\r\n", 3'000'000, [](long) { return "A,B,C\r\n"; }));
    result = import_csv(bad, book);
    ASSERT_EQ(result.problems.size(), 101u);
    EXPECT_EQ(result.problems[99], "row 101: It has 3 fields; the first row names 2 columns.");
    EXPECT_EQ(result.problems[100],
              "Checking stopped after 100 problems; the 2999900 rows after row 101 are not read.");

    // So many rows of one code stop the checks at 100 problems, and the length is said last.
    CsvReader same(generated_rows("code,name\r\n", 3'000'000, [](long) { return "SAME,N\r\n"; }));
    result = import_csv(same, book);
    ASSERT_EQ(result.problems.size(), 102u);
    EXPECT_EQ(result.problems[100], "Checking stopped after 100 problems.");
    EXPECT_EQ(result.problems[101],
              "row 1002: A record file holds at most 1000 records; this row and the 2998999 rows "
              "after it are not read.");

    // One endless row is stopped at a length no record comes near.
    CsvReader endless(
        generated_rows("code,name\r\nX,", 1'000'000, [](long) { return "yyyyyyyyyy"; }));
    result = import_csv(endless, book);
    EXPECT_EQ(result.problems, std::vector<std::string>{"row 2: The row is longer than 8192 "
                                                        "bytes; no record takes so much."});
}

TEST(AddrcdCsv, AnImportIntoAFileLongerThan1000RecordsIsRefused) {
    testing::TempDir dir;
    dir.write("CUST1", bytes_of(AddressRecord{"ACME", "Acme", "", "", "", ""}));
    // 1 << 30 is 1073741824 bytes, far beyond the 127000 of a full record file. The bytes added by
    // resizing read as zeros, so the places after ACME are empty records.
    std::filesystem::resize_file(dir.path() / "CUST1", 1ull << 30);  // sparse: no disk used
    dir.write("one.csv", "code,name\nNEW,New\n");
    std::ostringstream out, err;
    // The CSV is good; it is the size of the target that fails the import. The unchanged size
    // checked below shows that the file was not cut down to 1000 records either.
    EXPECT_EQ(
        import_command(dir.path(), (dir.path() / "one.csv").string(), "CUST1", false, {}, out, err),
        1);
    EXPECT_EQ(err.str(), "quirva: " + (dir.path() / "CUST1").string() +
                             " is 1073741824 bytes, longer than the 1000 records of 127 bytes a "
                             "record file holds; nothing was written to it (see quirva --check)\n");
    EXPECT_EQ(std::filesystem::file_size(dir.path() / "CUST1"), 1ull << 30);

    // Its export is the first 1000 records, and says it is not the whole file.
    std::ostringstream csv, err2;
    // The status is 1 although usable CSV goes to the output stream, so that a script does not
    // take a partial export for a full one. The warning goes to the error stream and stays out of
    // the CSV.
    EXPECT_EQ(export_command(dir.path(), "CUST1", ',', csv, err2), 1);
    EXPECT_EQ(csv.str(), "number,code,name,addr,city,opt,zip\r\n1,ACME,Acme,,,,\r\n");
    EXPECT_EQ(err2.str(), "quirva: " + (dir.path() / "CUST1").string() +
                              " is 1073741824 bytes, longer than 1000 records of 127 bytes: only "
                              "records 1 to 1000 are exported\n");
}

TEST(AddrcdCsv, ImportCommandWritesAllOrNothing) {
    testing::TempDir dir;
    const std::string old = bytes_of(AddressRecord{"OLD", "Old", "", "", "", ""});
    dir.write("CUST2", old);
    dir.write("bad.csv", "code,name,zip\nA,Alpha,62701\nB,Beta,nope\n");
    // The rows are out of order and skip record 2. B replaces OLD at 1 and A is added at 3, so the
    // file becomes three records long with an empty one in the middle.
    dir.write("good.csv", "number,code,name\n3,A,Alpha\n1,B,Beta\n");
    std::ostringstream out, err;
    std::string bad = (dir.path() / "bad.csv").string();
    // Row 2 of the CSV is good, but row 3 is not, so the file must keep its old bytes.
    EXPECT_EQ(import_command(dir.path(), bad, "CUST2", false, {}, out, err), 1);
    EXPECT_EQ(err.str(), bad +
                             ": row 3, zip \"nope\": A ZIP code is 5 digits, or 5 and a 4-digit "
                             "extension: 12345 or 12345-6789.\nquirva: nothing was written to " +
                             (dir.path() / "CUST2").string() + " (the file read as UTF-8)\n");
    EXPECT_EQ(dir.read("CUST2"), old);

    std::ostringstream out2, err2;
    // The file name is given in small letters; the existing CUST2 is used and named so in the
    // summary, with no second file made beside it.
    EXPECT_EQ(import_command(dir.path(), (dir.path() / "good.csv").string(), "cust2", false, {},
                             out2, err2),
              0);
    EXPECT_EQ(out2.str(), (dir.path() / "good.csv").string() +
                              ": read as UTF-8 text, fields separated by commas.\n" +
                              (dir.path() / "CUST2").string() +
                              ": 1 record replaced, 1 added, 0 left as they were. It holds 3 "
                              "records.\n");
    EXPECT_EQ(err2.str(), "");
    EXPECT_EQ(dir.read("CUST2").size(), 3u * 127);
    // After a failed and a successful import, no temporary file may remain in the directory.
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
        EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos);
    }

    std::ostringstream out3, err3;
    // Wrong use throws, and a job that fails returns 1. No CSV path and the file name CUST7 are
    // wrong use, the latter even though bad.csv has faults to report; a CSV file that is not there
    // is a failed job.
    EXPECT_THROW(import_command(dir.path(), std::nullopt, "CUST2", false, {}, out3, err3),
                 UsageError);
    EXPECT_THROW(import_command(dir.path(), bad, "CUST7", false, {}, out3, err3), UsageError);
    EXPECT_EQ(import_command(dir.path(), (dir.path() / "missing.csv").string(), "CUST2", false, {},
                             out3, err3),
              1);
}

TEST(AddrcdCsv, ExportCommandWritesTheRecordsAndCreatesNothing) {
    testing::TempDir dir;
    dir.write("CUST1", bytes_of(AddressRecord{"ACME", "Acme, Inc.", "", "", "", "627011234"}));
    std::ostringstream out, err;
    EXPECT_EQ(export_command(dir.path(), "CUST1", ',', out, err), 0);
    EXPECT_EQ(out.str(),
              "number,code,name,addr,city,opt,zip\r\n1,ACME,\"Acme, Inc.\",,,,62701-1234\r\n");
    std::ostringstream out2, err2;
    // A record file that does not exist exports like an empty one: the header row alone and status
    // 0. Reading must not create it.
    EXPECT_EQ(export_command(dir.path(), "CUST4", ',', out2, err2), 0);
    EXPECT_EQ(out2.str(), "number,code,name,addr,city,opt,zip\r\n");
    EXPECT_FALSE(dir.exists("CUST4"));
    // "CUST" without a digit is not taken as a record file name, so it throws where the missing
    // CUST4 did not.
    EXPECT_THROW(export_command(dir.path(), "CUST", ',', out2, err2), UsageError);
}

}  // namespace
}  // namespace quirva::addrcd
