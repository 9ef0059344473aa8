// The command line as users meet it: wrong arguments and failed writes end with a message
// and a non-zero status, never a crash or a silent success.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "journal/journal_store.hpp"
#include "tests/test_support.hpp"

namespace quirva {
namespace {

using testing::run_quirva;
using testing::TempDir;

// Each row runs the program once and pins both the exit status and part of the error text. Status
// 1 goes with the two rows whose screen cannot be written out; the bad arguments and the
// unreadable key script expect 2.
TEST(CommandLine, FailuresAreReportedWithTheirStatus) {
    TempDir temp;
    std::string dir = (temp.path() / "shop").string();
    ASSERT_EQ(run_quirva({"--demo", dir}).status, 0);
    struct Case {
        const char* what;
        std::vector<std::string> args;
        // Empty where the row does not redirect standard output. /dev/full is the Linux device
        // that opens normally but fails each write with "no space left", so a full disk can be had
        // without filling one.
        const char* stdout_path;
        int status;
        const char* message;
    } cases[] = {
        {"a key script that is a directory",
         {"--dir", dir, "--keys", temp.path().string()},
         "",
         2,
         "cannot read key script"},
        {"a screen that cannot be written",
         {"--dir", dir, "--keys", "-", "--screen-out", "/nonexistent/screen.txt"},
         "",
         1,
         "cannot write the screen to /nonexistent/screen.txt"},
        {"standard output full",
         {"--dir", dir, "--keys", "-"},
         "/dev/full",
         1,
         "cannot write the screen to standard output"},
        {"an unknown option", {"--colour"}, "", 2, "unknown option '--colour'"},
        {"a value left out", {"--dir"}, "", 2, "quirva: --dir needs a value\nTry 'quirva --help'."},
        {"a word of no option", {"--check", dir, "extra"}, "", 2, "unexpected argument 'extra'"},
        {"a wrong record file", {"--export", "CUST9"}, "", 2,
         "quirva: --export needs a record file CUST1 to CUST5, not 'CUST9'\nTry 'quirva --help'."},
        {"an option of the address-records program", {"--address-records", "--colour"}, "", 2,
         "ADDRCD.XCH: unknown option '--colour'\nTry 'ADDRCD.XCH --help'."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        testing::CommandResult r = run_quirva(c.args, "<Enter>", c.stdout_path);
        // EXPECT rather than ASSERT, so one wrong row does not hide the results of the rows after
        // it; the trace above says which row a failure belongs to.
        EXPECT_EQ(r.status, c.status);
        // A substring is enough here, so a row may quote just the part of the message that
        // matters.
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
}

// --check takes its directory before or after --repair, as the manual writes it.
TEST(CommandLine, CheckAndRepairInEitherOrder) {
    TempDir temp;
    std::string dir = (temp.path() / "shop").string();
    ASSERT_EQ(run_quirva({"--init", dir}).status, 0);
    for (const auto& args : {std::vector<std::string>{"--check", "--repair", dir},
                             std::vector<std::string>{"--check", dir, "--repair"},
                             std::vector<std::string>{"--repair", "--check", dir}}) {
        // The second argument tells the three orders apart: "--repair", then the directory, then
        // "--check". The first would not, since two of the rows begin with "--check".
        SCOPED_TRACE(args[1]);
        testing::CommandResult r = run_quirva(args, "");
        EXPECT_EQ(r.status, 0) << r.err;
        // Status 0 alone would also fit a run that checked nothing; this sentence shows that the
        // check went through the files.
        EXPECT_NE(r.out.find("all data files read correctly"), std::string::npos) << r.out;
    }
}

// The CSV commands: each way they can fail ends with a message and a status that says so.
class RecordsCsvCommands : public ::testing::Test {
protected:
    // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs against a data
    // directory that --init did not make.
    void SetUp() override { ASSERT_EQ(run_quirva({"--init", dir.string()}).status, 0); }
    // Names are relative to the data directory: "data/" here and `dir` below must go on naming the
    // same place, or the tests would write files the program never looks at.
    void write(const std::string& name, const std::string& content) {
        temp.write("data/" + name, content);
    }
    std::string read(const std::string& name) const { return temp.read("data/" + name); }
    // Must stay declared before `dir`: members are initialised in declaration order, and the
    // initialiser of `dir` calls temp.path().
    TempDir temp;
    std::filesystem::path dir = temp.path() / "data";
};

TEST_F(RecordsCsvCommands, FailuresSayWhyAndExitWithAnError) {
    std::filesystem::create_directory(dir / "folder");
    std::filesystem::create_directory(dir / "CUST3");
    // Fatal on failure, because without the FIFO the export row would meet a missing file and test
    // something else.
    ASSERT_EQ(::mkfifo((dir / "CUST2").c_str(), 0600), 0);  // no writer: reading would wait
    write("ok.csv", "code,name\nACME,Acme\n");
    // Known, non-empty content, so the last check can tell an untouched file from one that was
    // emptied or rewritten.
    write("CUST1", std::string(127, 'A'));
    const std::string data = dir.string();
    struct Case {
        const char* what;
        std::vector<std::string> args;
        std::string stdout_path;
        int status;
        // An owning string, unlike the const char* of the first table: several rows join the
        // message together from paths, and a pointer into such a temporary would dangle once the
        // table is built.
        std::string message;
    } cases[] = {
        {"import of a directory",
         {"--dir", data, "--import", (dir / "folder").string(), "--into", "CUST1"},
         "",
         1,
         "quirva: cannot read " + (dir / "folder").string() + ": it is a directory\n"},
        {"import of a missing file",
         {"--dir", data, "--import", (dir / "none.csv").string(), "--into", "CUST1"},
         "",
         1,
         "quirva: cannot read " + (dir / "none.csv").string() + ": No such file or directory\n"},
        {"export of a record file that is a FIFO",
         {"--dir", data, "--export", "CUST2"},
         "",
         1,
         "quirva: cannot read " + (dir / "CUST2").string() +
             ": it is a FIFO, not a data file (error 53)\n"},
        {"import into a record file that is a directory",
         {"--dir", data, "--import", (dir / "ok.csv").string(), "--into", "CUST3"},
         "",
         1,
         "quirva: cannot read " + (dir / "CUST3").string() +
             ": it is a directory, not a data file (error 53)\n"},
        {"export to a full disk",
         {"--dir", data, "--export", "CUST1"},
         "/dev/full",
         1,
         "quirva: the records of " + (dir / "CUST1").string() +
             " could not be written out: No space left on device\n"},
        {"a separator that is none",
         {"--export", "CUST1", "--separator", "|"},
         "",
         2,
         "quirva: --separator takes , or ; or tab, not '|'\nTry 'quirva --help'.\n"},
        {"a dry run of nothing",
         {"--dry-run"},
         "",
         2,
         "quirva: --dry-run goes with --import\nTry 'quirva --help'.\n"},
        {"a separator for an import",
         {"--import", (dir / "ok.csv").string(), "--into", "CUST1", "--separator", ";"},
         "",
         2,
         "quirva: --separator goes with --export\nTry 'quirva --help'.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testing::CommandResult r = run_quirva(c.args, "", c.stdout_path);
        EXPECT_EQ(r.status, c.status);
        // The whole of standard error is compared, so an extra line, a missing newline or a second
        // message fails the row as well.
        EXPECT_EQ(r.err, c.message);
    }
    // The failed imports into CUST1 and the failed export from it must all have left its bytes as
    // they were.
    EXPECT_EQ(read("CUST1"), std::string(127, 'A'));
}

TEST_F(RecordsCsvCommands, AEuropeanSpreadsheetRoundTrip) {
    write("CUST1", "");
    // DC, FC and F6 are Ü, ü and ö in Windows-1252. In UTF-8, DC would need a continuation byte
    // after it, and the L that follows is none, so the bytes themselves rule UTF-8 out. The quoted
    // city holds a comma to show that it does not split a field when semicolons separate.
    write("list.csv", "code;name;city\r\nM\xDCLLER;M\xFCller & S\xF6hne;\"K\xF6ln, NRW\"\r\n");
    const std::string csv = (dir / "list.csv").string();
    testing::CommandResult dry =
        run_quirva({"--dir", dir.string(), "--import", csv, "--into", "CUST1", "--dry-run"});
    EXPECT_EQ(dry.status, 0) << dry.err;
    // The header counts as row 1, so the first byte that is not UTF-8, the DC of the code, is
    // reported in row 2.
    EXPECT_EQ(dry.out, csv +
                           ": read as Windows-1252 text (it is not UTF-8: row 2 holds the byte "
                           "DC), fields separated by semicolons.\nDry run, nothing written. " +
                           (dir / "CUST1").string() +
                           ": 0 records replaced, 1 added, 0 left as they were. It would hold 1 "
                           "record.\n");
    // The dry run counted one record as added, yet the file must still be empty; the real import
    // below then starts from the same state.
    EXPECT_EQ(read("CUST1"), "");
    testing::CommandResult done =
        run_quirva({"--dir", dir.string(), "--import", csv, "--into", "CUST1"});
    EXPECT_EQ(done.status, 0) << done.err;
    testing::CommandResult exported =
        run_quirva({"--dir", dir.string(), "--export", "CUST1", "--separator", ";"});
    EXPECT_EQ(exported.status, 0);
    // The export comes out as UTF-8 whatever the import was read as. Columns the list did not have
    // (addr, opt, zip) are empty, and "Köln, NRW" needs no quotes because the separator is a
    // semicolon.
    EXPECT_EQ(exported.out,
              "number;code;name;addr;city;opt;zip\r\n"
              "1;MÜLLER;Müller & Söhne;;Köln, NRW;;\r\n");
}

// The reading and the letters of an import chosen on the command line.
TEST_F(RecordsCsvCommands, EncodingAndTransliterateOptions) {
    write("CUST1", "");
    // "SØREN’S" as Windows-1252: D8 92 is valid UTF-8 too (an Arabic sign).
    write("list.csv", "code,name\r\nS1,S\xD8REN\x92S\r\n");
    const std::string csv = (dir / "list.csv").string();
    testing::CommandResult bad = run_quirva(
        {"--dir", dir.string(), "--import", csv, "--into", "CUST1", "--encoding", "latin9"});
    // A wrong option value or an option without its partner is a usage error, status 2; the
    // refused import further down was asked for correctly and fails on its content, status 1.
    EXPECT_EQ(bad.status, 2);
    EXPECT_NE(bad.err.find("--encoding is utf-8 or windows-1252, not 'latin9'"), std::string::npos)
        << bad.err;
    testing::CommandResult alone = run_quirva({"--dir", dir.string(), "--transliterate"});
    EXPECT_EQ(alone.status, 2);
    EXPECT_NE(alone.err.find("--transliterate goes with --import"), std::string::npos);

    // With neither option the import is refused, and the message must name the way out: the letter
    // it would store with --transliterate.
    testing::CommandResult refused =
        run_quirva({"--dir", dir.string(), "--import", csv, "--into", "CUST1"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find("--transliterate stores it as \"O\""), std::string::npos)
        << refused.err;
    testing::CommandResult done =
        run_quirva({"--dir", dir.string(), "--import", csv, "--into", "CUST1", "--encoding",
                    "windows-1252", "--transliterate"});
    EXPECT_EQ(done.status, 0) << done.err;
    // The reason in brackets shows that the reading came from the option; a reading worked out
    // from the bytes names the offending byte instead, as in the round trip above.
    EXPECT_NE(done.out.find("read as Windows-1252 text (as --encoding asks)"), std::string::npos)
        << done.out;
    // The report is in UTF-8, so the single bytes D8 and 92 of the list appear here as C3 98 and
    // E2 80 99.
    EXPECT_NE(done.out.find("Stored as \"SOREN'S\" (\"\xC3\x98\" as \"O\", \"\xE2\x80\x99\" as "
                            "\"'\")."),
              std::string::npos)
        << done.out;
    // The name starts at offset 18 of the first record. Each replaced letter takes one byte, so
    // "SOREN'S" fills exactly 7. On a file shorter than 18 bytes substr throws, which also fails
    // the test.
    EXPECT_EQ(read("CUST1").substr(18, 7), "SOREN'S");
}

// The journal's commands: a bad date, an unknown number, an empty journal, a journal of a
// newer program, an output that cannot be written.
TEST(CommandLine, JournalFailuresSayWhyAndWriteNothing) {
    TempDir temp;
    std::string dir = (temp.path() / "shop").string();
    ASSERT_EQ(run_quirva({"--init", dir}).status, 0);
    // Outside the data directory; the same path is checked to be absent after the failures and
    // read back after the reprint.
    std::string printer = "file:" + (temp.path() / "OUT").string();
    struct Case {
        const char* what;
        std::vector<std::string> args;
        const char* stdout_path;
        int status;
        const char* message;
    };
    // These rows need a journal without entries, so they run before one is recorded below. Day 32
    // has the right shape but does not exist, and is refused with status 1; a filter without
    // --journal is a usage error, status 2.
    const Case empty_journal[] = {
        {"an empty journal", {"--dir", dir, "--journal"}, "", 1, "is empty"},
        {"a date that is no date",
         {"--dir", dir, "--journal", "--to", "2026-12-32"},
         "",
         1,
         "--to needs a date as YYYY-MM-DD"},
        {"an unknown number",
         {"--dir", dir, "--reprint", "1001", "--printer", printer},
         "",
         1,
         "no document number 1001"},
        {"a kind that is none", {"--dir", dir, "--tax-summary", "--kind", "x"}, "", 1, "--kind"},
        {"a filter alone", {"--dir", dir, "--kind", "po"}, "", 2, "go with --journal"},
    };
    for (const auto& c : empty_journal) {
        SCOPED_TRACE(c.what);
        testing::CommandResult r = run_quirva(c.args, "", c.stdout_path);
        EXPECT_EQ(r.status, c.status);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");
    }
    // Asking about an empty journal must not create one. This has to come before the block below,
    // which records an entry.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(dir) / "JOURNAL.DB"));
    EXPECT_FALSE(std::filesystem::exists(temp.path() / "OUT"));

    // One printed document, then a CSV to a full disk.
    {
        // The inner scope closes the store before the program is started on the same directory.
        JournalStore store(dir);
        JournalEntry e;
        e.number = 1001;
        e.printed_at = "2026-12-20 09:00:00";
        e.bytes = "***INVOICE***\r\n\f";
        store.record(e);
    }
    // An empty journal would also end with status 1, so the entry above is needed to get as far as
    // writing, and the message tells the two failures apart.
    testing::CommandResult full = run_quirva({"--dir", dir, "--journal", "--csv"}, "", "/dev/full");
    EXPECT_EQ(full.status, 1);
    EXPECT_NE(full.err.find("cannot write to standard output"), std::string::npos) << full.err;
    // The same command as in the table, where it found no number 1001; now that the entry exists
    // it succeeds.
    testing::CommandResult ok =
        run_quirva({"--dir", dir, "--reprint", "1001", "--printer", printer});
    EXPECT_EQ(ok.status, 0) << ok.err;
    // The stored bytes arrive unchanged, line ends and form feed included, with nothing added
    // around them.
    EXPECT_EQ(temp.read("OUT"), "***INVOICE***\r\n\f");
}

// A directory at QUIRVA.LCK used to run the program unlocked, so two programs could hand
// out one number twice: it is refused, named, exit 1, for every program that writes.
TEST(CommandLine, ALockFileThatIsADirectoryIsRefused) {
    TempDir temp;
    std::string dir = (temp.path() / "shop").string();
    ASSERT_EQ(run_quirva({"--init", dir}).status, 0);
    // Made after --init, so the setup itself does not run into the blocked lock path.
    std::filesystem::create_directory(std::filesystem::path(dir) / "QUIRVA.LCK");
    std::string keys = (temp.path() / "keys").string();
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // script before a program reads it.
    std::ofstream(keys) << "<Enter>";
    for (const auto& args :
         {std::vector<std::string>{"--dir", dir, "--keys", keys},
          std::vector<std::string>{"--check", "--repair", dir},
          std::vector<std::string>{"--address-records", "--dir", dir, "--keys", keys}}) {
        SCOPED_TRACE(args[0]);
        testing::CommandResult r = run_quirva(args);
        EXPECT_EQ(r.status, 1) << r.out << r.err;
        EXPECT_NE(r.err.find(dir + "/QUIRVA.LCK is a directory, not a lock file"),
                  std::string::npos)
            << r.err;
    }
    // The refusal must come before the journal is created, so a refused run leaves none behind.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(dir) / "JOURNAL.DB"));
}

}  // namespace
}  // namespace quirva
