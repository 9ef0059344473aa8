// Customer lists as spreadsheets and other programs write them: their column names, their
// encodings, letters code page 437 lacks, codes in another case, ZIP codes without their
// leading zeros.
#include <gtest/gtest.h>

#include <sstream>

#include "addrcd/field_rules.hpp"
#include "addrcd/record_csv.hpp"
#include "platform/files.hpp"
#include "tests/test_support.hpp"

namespace quirva::addrcd {
namespace {

std::string bytes_of(const AddressRecord& r) {
    RecordFile::Record raw = r.to_bytes();
    return std::string(reinterpret_cast<const char*>(raw.data()), raw.size());
}

// An import of `csv` into CUST1 of a directory that holds `records`, as the command runs it.
struct Imported {
    testing::TempDir dir;
    int status = -1;
    std::string out, err;
    std::string csv_path;

    Imported(const std::string& csv, const std::string& records = "",
             const ImportOptions& options = {}) {
        if (!records.empty()) dir.write("CUST1", records);
        dir.write("in.csv", csv);
        csv_path = (dir.path() / "in.csv").string();
        std::ostringstream o, e;
        status = import_command(dir.path(), csv_path, "CUST1", false, options, o, e);
        out = o.str();
        err = e.str();
    }
    RecordBook book() const { return RecordBook::load(DataDirectory(dir.path()), "CUST1"); }
    // The lines of standard output, without the file's name before each.
    std::vector<std::string> lines() const {
        std::vector<std::string> found;
        std::istringstream in(out);
        for (std::string line; std::getline(in, line);) {
            if (line.rfind(csv_path + ": ", 0) == 0) line.erase(0, csv_path.size() + 2);
            found.push_back(line);
        }
        return found;
    }
};

TEST(SpreadsheetImport, CommonColumnNamesAreTakenAndUnknownOnesLeftOut) {
    Imported run(
        "Customer No;Name;Street;Town;Phone;Zip Code;Address 2\r\n"
        "ACME01;Acme Supply;1 Main St;Springfield, IL;555-0100;62701;Dock 4\r\n");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.lines(),
              (std::vector<std::string>{
                  "read as UTF-8 text, fields separated by semicolons.",
                  "row 1: The column \"Customer No\" is read as code.",
                  "row 1: The column \"Street\" is read as addr.",
                  "row 1: The column \"Town\" is read as city.",
                  "row 1: The column \"Zip Code\" is read as zip.",
                  "row 1: The column \"Address 2\" is read as opt.",
                  "row 1: The column \"Phone\" is not one this program knows; it is left out.",
                  (run.dir.path() / "CUST1").string() +
                      ": 0 records replaced, 1 added, 0 left as they were. It holds 1 record.",
              }));
    AddressRecord r = run.book().record(1);
    EXPECT_EQ(trim_padding(r.code), "ACME01");
    EXPECT_EQ(trim_padding(r.addr), "1 Main St");
    EXPECT_EQ(trim_padding(r.city), "Springfield, IL");
    EXPECT_EQ(trim_padding(r.opt), "Dock 4");
    EXPECT_EQ(r.zip, "62701    ");

    // Two names of one column, and a file with no code column, are refused.
    Imported twice("code,Street,Address\nA,1 Main St,2 Main St\n");
    EXPECT_EQ(twice.status, 1);
    EXPECT_NE(twice.err.find("The columns \"Street\" and \"Address\" both name the column addr."),
              std::string::npos)
        << twice.err;
    Imported no_code("Company,Street\nAcme,1 Main St\n");
    EXPECT_EQ(no_code.status, 1);
    EXPECT_NE(no_code.err.find("code among them"), std::string::npos) << no_code.err;
}

TEST(SpreadsheetImport, ZipCodesGetTheirLeadingZerosBack) {
    Imported run("code,zip\nBOS,2110\nIRS,501\nNJ,7030-1234\nIL,62701\n");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("3 ZIP codes of fewer than 5 digits were given their leading zeros, "
                           "as a spreadsheet drops them (rows 2, 3 and 4)."),
              std::string::npos)
        << run.out;
    RecordBook book = run.book();
    EXPECT_EQ(book.record(1).zip, "02110    ");
    EXPECT_EQ(book.record(2).zip, "00501    ");
    EXPECT_EQ(book.record(3).zip, "070301234");
    EXPECT_EQ(book.record(4).zip, "62701    ");
}

// "CAFÉ’S" saved by a spreadsheet as Windows-1252 is C9 92 for "É’", which is also valid
// UTF-8 (for "ɒ"); the file is read as Windows-1252 and every message says so.
TEST(SpreadsheetImport, Windows1252FileThatLooksLikeUtf8) {
    const std::string csv = "code,name\r\nCAFE01,CAF\xC9\x92S\r\n";
    const std::string reading =
        "read as Windows-1252 text (as UTF-8, row 2 would hold \"\xC9\x92\", a letter unlike "
        "the rest of the file), fields separated by commas.";
    Imported refused(csv);
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.lines().front(), reading);
    EXPECT_EQ(refused.err, refused.csv_path +
                               ": row 2, name \"CAF\xC3\x89\xE2\x80\x99S\": The character "
                               "\"\xE2\x80\x99\" has no code page 437 form; --transliterate "
                               "stores it as \"'\".\nquirva: nothing was written to " +
                               (refused.dir.path() / "CUST1").string() +
                               " (the file read as Windows-1252)\n");

    Imported taken(csv, "", {std::nullopt, true});
    ASSERT_EQ(taken.status, 0) << taken.err;
    EXPECT_EQ(taken.lines()[0], reading);
    EXPECT_EQ(taken.lines()[1],
              "row 2, name \"CAF\xC3\x89\xE2\x80\x99S\": Stored as "
              "\"CAF\xC3\x89'S\" (\"\xE2\x80\x99\" as \"'\").");
    EXPECT_EQ(trim_padding(taken.book().record(1).name), "CAF\x90'S");  // É is 144

    // Beside other Windows-1252 letters, which are no UTF-8 at all.
    Imported more(
        "Customer No;Name;Street;City\r\nCAFE01;CAF\xC9\x92S;N\xF8rregade 5;TROMS\xD8\r\n", "",
        {std::nullopt, true});
    ASSERT_EQ(more.status, 0) << more.err;
    EXPECT_EQ(more.lines()[0],
              "read as Windows-1252 text (it is not UTF-8: row 2 holds the byte "
              "F8), fields separated by semicolons.");
    AddressRecord r = more.book().record(1);
    EXPECT_EQ(trim_padding(r.name), "CAF\x90'S");
    EXPECT_EQ(trim_padding(r.addr), "Norregade 5");
    EXPECT_EQ(trim_padding(r.city), "TROMSO");

    // Read as UTF-8 by hand, the same bytes are the phonetic letter, which the record
    // file cannot hold.
    Imported forced(csv, "", {TextEncoding::utf8, false});
    EXPECT_EQ(forced.status, 1);
    EXPECT_EQ(forced.lines().front(),
              "read as UTF-8 text (as --encoding asks), fields separated by commas.");
    EXPECT_NE(forced.err.find("The character \"\xC9\x92\" has no code page 437 form."),
              std::string::npos)
        << forced.err;
}

// Every character of code page 437 above ASCII, sixteen to a record, comes back from
// the program's own export: a UTF-8 reading of its Greek letters and box lines is plausible.
TEST(SpreadsheetImport, OwnExportOfEveryCodePage437CharacterComesBack) {
    RecordBook book;
    long n = 1;
    for (int from = 0x80; from < 0x100; from += 16) {  // the Greek letters E0 to EF alone
        std::string name;
        for (int b = from; b < std::min(from + 16, 0xFF); ++b) name += static_cast<char>(b);
        book.put(n++, AddressRecord{"C" + std::to_string(from), name, "", "", "", ""});
    }
    RecordBook back;
    ImportResult result = import_csv(export_csv(book), back);
    ASSERT_TRUE(result.problems.empty()) << result.problems.front();
    EXPECT_EQ(result.reading.encoding, TextEncoding::utf8) << result.reading.why;
    EXPECT_EQ(back.bytes(), book.bytes());
}

TEST(SpreadsheetImport, Utf8FileWithAccents) {
    Imported run(
        "code,name,city\n"
        "M\xC3\x9CLLER,M\xC3\xBCller & S\xC3\xB6hne,K\xC3\xB6ln\n"
        "SENOR,Se\xC3\xB1or Caf\xC3\xA9,Montr\xC3\xA9\x61l\n");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.lines().front(), "read as UTF-8 text, fields separated by commas.");
    RecordBook book = run.book();
    EXPECT_EQ(trim_padding(book.record(1).code), "M\x9ALLER");
    EXPECT_EQ(trim_padding(book.record(1).name), "M\x81ller & S\x94hne");
    EXPECT_EQ(trim_padding(book.record(2).name), "Se\xA4or Caf\x82");
    EXPECT_EQ(trim_padding(book.record(2).city), "Montr\x82\x61l");
}

TEST(SpreadsheetImport, TransliterateListsEachChange) {
    const std::string csv =
        "code,name,addr,city\n"
        "DK01,Hansen,N\xC3\xB8rregade 5,K\xC3\xB8"
        "benhavn\n"
        "NO01,\xC5\x92uvre \xC5\x81\xC3\xB3"
        "d\xC5\xBA,Storgata 1,Troms\xC3\xB8\n"
        "CZ01,\xC5\xA0kola,,Plze\xC5\x88\n";
    Imported refused(csv);
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find("row 2, addr \"N\xC3\xB8rregade 5\": The character \"\xC3\xB8\" has "
                               "no code page 437 form; --transliterate stores it as \"o\"."),
              std::string::npos)
        << refused.err;
    EXPECT_FALSE(refused.dir.exists("CUST1"));

    Imported run(csv, "", {std::nullopt, true});
    ASSERT_EQ(run.status, 0) << run.err;
    std::vector<std::string> lines = run.lines();
    std::vector<std::string> changes(lines.begin() + 1, lines.end() - 1);
    EXPECT_EQ(changes,
              (std::vector<std::string>{
                  "row 2, addr \"N\xC3\xB8rregade 5\": Stored as \"Norregade 5\" (\"\xC3\xB8\" as "
                  "\"o\").",
                  "row 2, city \"K\xC3\xB8"
                  "benhavn\": Stored as \"Kobenhavn\" (\"\xC3\xB8\" as \"o\").",
                  "row 3, name \"\xC5\x92uvre \xC5\x81\xC3\xB3"
                  "d\xC5\xBA\": Stored as \"OEuvre "
                  "L\xC3\xB3"
                  "dz\" (\"\xC5\x92\" as \"OE\", \"\xC5\x81\" as \"L\", \"\xC5\xBA\" as \"z\").",
                  "row 3, city \"Troms\xC3\xB8\": Stored as \"Tromso\" (\"\xC3\xB8\" as \"o\").",
                  "row 4, name \"\xC5\xA0kola\": Stored as \"Skola\" (\"\xC5\xA0\" as \"S\").",
                  "row 4, city \"Plze\xC5\x88\": Stored as \"Plzen\" (\"\xC5\x88\" as \"n\").",
              }));
    RecordBook book = run.book();
    EXPECT_EQ(trim_padding(book.record(2).name),
              "OEuvre L\xA2"
              "dz");  // ó is 162
    EXPECT_EQ(trim_padding(book.record(2).city), "Tromso");
    // A letter with neither form is refused all the same.
    Imported cyrillic(
        "code,name\nRU01,\xD0\x98\xD0\xB2\xD0\xB0\xD0\xBD\nRU02,\xD0\x9F\xD1\x91\xD1\x82\xD1\x80\n",
        "", {std::nullopt, true});
    EXPECT_EQ(cyrillic.status, 1);
    EXPECT_NE(cyrillic.err.find("has no code page 437 form, nor a plain one."), std::string::npos)
        << cyrillic.err;
}

// The list exported, edited in a spreadsheet that changed the case of a code or put a space
// before it, and imported again: the rows find their records as the journal finds a
// customer, and each such match is named.
TEST(SpreadsheetImport, CodesMatchWithoutCaseAndSurroundingSpaces) {
    const std::string records = bytes_of({"SMITH01", "JOHN SMITH", "", "", "", ""}) +
                                bytes_of({"ANDERSON01", "ANDERSON HARDWARE", "", "", "", ""}) +
                                bytes_of({"BAKER01", "MARY BAKER", "", "", "", ""});
    Imported run("code,name\nbaker01,MARY BAKER\n ANDERSON01 ,ANDERSON HARDWARE LTD\n", records);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.lines(),
              (std::vector<std::string>{
                  "read as UTF-8 text, fields separated by commas.",
                  "row 2, code \"baker01\": Matched record 3, code \"BAKER01\", without regard to "
                  "case and spaces; the record keeps its code.",
                  "row 3, code \" ANDERSON01\": Matched record 2, code \"ANDERSON01\", without "
                  "regard to case and spaces; the record keeps its code.",
                  (run.dir.path() / "CUST1").string() +
                      ": 1 record replaced, 0 added, 1 left as they were; 1 record not named in "
                      "the CSV stayed as it was. It holds 3 records.",
              }));
    RecordBook book = run.book();
    EXPECT_EQ(book.record_count(), 3);
    EXPECT_EQ(trim_padding(book.record(3).code), "BAKER01");
    EXPECT_EQ(trim_padding(book.record(2).code), "ANDERSON01");
    EXPECT_EQ(trim_padding(book.record(2).name), "ANDERSON HARDWARE LTD");

    // Two rows that are one code but for case cannot both be that record.
    Imported twice("code,name\nbaker01,A\nBAKER01,B\n", records);
    EXPECT_EQ(twice.status, 1);
    EXPECT_NE(twice.err.find("row 3, code \"BAKER01\": Row 2 has this code too"), std::string::npos)
        << twice.err;
}

}  // namespace
}  // namespace quirva::addrcd
