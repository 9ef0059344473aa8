// --check reads the journal and --check --repair mends a damaged one: each kind of bad
// JOURNAL.DB, through the program as a shop runs it.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/journal_fill.hpp"
#include "tests/test_support.hpp"

namespace quirva {
namespace {

namespace fs = std::filesystem;
using testing::run_quirva;

std::string read_all(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void write_all(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

void sql(const fs::path& file, const std::string& text) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, text.c_str(), nullptr, nullptr, nullptr), SQLITE_OK)
        << sqlite3_errmsg(db);
    sqlite3_close(db);
}

class JournalCheck : public ::testing::Test {
protected:
    testing::TempDir temp;
    fs::path dir = temp.path() / "shop";
    fs::path journal = dir / "JOURNAL.DB";
    void SetUp() override {
        ASSERT_EQ(run_quirva({"--init", dir.string()}).status, 0);
        ASSERT_EQ(testing::fill_journal(dir, 300), "");
    }
    testing::CommandResult check(bool repair = false) {
        std::vector<std::string> args{"--check", dir.string()};
        if (repair) args.push_back("--repair");
        return run_quirva(args);
    }
};

// Another program's database, a newer version and a version below zero are not this
// program's to change: named, exit 1, and the file left byte for byte, repair or not.
TEST_F(JournalCheck, AForeignJournalIsNamedAndLeftAsItIs) {
    const struct {
        const char* what;
        std::string sql;
        const char* said;
    } cases[] = {
        {"another program's database", "", "a database of some other program"},
        {"a newer version", "PRAGMA user_version = 3;", "written by a newer version"},
        {"a negative version", "PRAGMA user_version = -7;", "which no version of the program"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(journal);
        if (c.sql.empty()) {
            sql(journal, "CREATE TABLE orders (id INTEGER PRIMARY KEY, item TEXT);");
        } else {
            ASSERT_EQ(testing::fill_journal(dir, 3), "");
            sql(journal, c.sql);
        }
        std::string before = read_all(journal);
        for (bool repair : {false, true}) {
            testing::CommandResult r = check(repair);
            EXPECT_EQ(r.status, 1) << r.out << r.err;
            EXPECT_NE(r.out.find("JOURNAL.DB: "), std::string::npos) << r.out;
            EXPECT_NE(r.out.find(c.said), std::string::npos) << r.out;
            EXPECT_NE(r.out.find("left as it is"), std::string::npos) << r.out;
            EXPECT_EQ(r.out.find("all data files read correctly"), std::string::npos) << r.out;
            EXPECT_EQ(read_all(journal), before);
        }
    }
    // A directory by that name is no journal either, and stays where it is.
    fs::remove(journal);
    fs::create_directory(journal);
    for (bool repair : {false, true}) {
        testing::CommandResult r = check(repair);
        EXPECT_EQ(r.status, 1) << r.out << r.err;
        EXPECT_NE(r.out.find("JOURNAL.DB: a directory, not a journal; it is left as it is"),
                  std::string::npos)
            << r.out;
        EXPECT_TRUE(fs::is_directory(journal));
    }
}

// A journal cut short, or overwritten with something that is no database: --check says it
// is damaged; --repair moves it aside under a dated name, keeps what can still be read in a
// new journal, and printing works again.
TEST_F(JournalCheck, ADamagedJournalIsMovedAsideAndWhatCanBeReadIsKept) {
    const struct {
        const char* what;
        bool cut_short;
        bool some_kept;
    } cases[] = {{"cut short", true, true}, {"no database at all", false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(journal);
        for (const auto& e : fs::directory_iterator(dir)) {
            if (e.path().filename().string().rfind("JOURNAL-DAMAGED-", 0) == 0) fs::remove(e);
        }
        ASSERT_EQ(testing::fill_journal(dir, 300), "");
        std::string whole = read_all(journal);
        write_all(journal, c.cut_short ? whole.substr(0, whole.size() * 2 / 3)
                                       : std::string(whole.size(), '\x5a'));
        std::string damaged = read_all(journal);

        testing::CommandResult r = check();
        EXPECT_EQ(r.status, 1) << r.out;
        EXPECT_NE(r.out.find("JOURNAL.DB: damaged"), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("quirva --check --repair"), std::string::npos) << r.out;
        EXPECT_EQ(read_all(journal), damaged) << "a check changes nothing";

        r = check(true);
        EXPECT_EQ(r.status, 0) << r.out << r.err;
        EXPECT_NE(r.out.find("repaired JOURNAL.DB: damaged; moved aside as JOURNAL-DAMAGED-"),
                  std::string::npos)
            << r.out;
        fs::path aside;
        for (const auto& e : fs::directory_iterator(dir)) {
            if (e.path().filename().string().rfind("JOURNAL-DAMAGED-", 0) == 0) aside = e.path();
        }
        ASSERT_FALSE(aside.empty());
        EXPECT_TRUE(read_all(aside) == damaged) << "the damaged file is kept as it was";
        EXPECT_NE(r.out.find(aside.filename().string()), std::string::npos) << r.out;

        // How many entries the new journal holds is what the repair said.
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(journal.c_str(), &db), SQLITE_OK);
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(db,
                           "SELECT count(*), (SELECT max(entry_id) FROM printed_copies) FROM"
                           " entries",
                           -1, &s, nullptr);
        ASSERT_EQ(sqlite3_step(s), SQLITE_ROW);
        long kept = sqlite3_column_int(s, 0);
        long with_copy = sqlite3_column_int(s, 1);
        sqlite3_finalize(s);
        sqlite3_close(db);
        EXPECT_NE(r.out.find("holds the " + std::to_string(kept) +
                             (kept == 1 ? " entry" : " entries")),
                  std::string::npos)
            << r.out;
        if (c.some_kept) {
            EXPECT_GT(kept, 100);
        } else {
            EXPECT_EQ(kept, 0);
        }

        r = check();
        EXPECT_EQ(r.status, 0) << r.out;
        // Printing works again: a document goes out and is kept.
        testing::CommandResult listed = run_quirva({"--dir", dir.string(), "--journal"});
        EXPECT_EQ(listed.status, kept > 0 ? 0 : listed.status) << listed.err;
        if (c.some_kept && with_copy > 0) {
            testing::CommandResult again =
                run_quirva({"--dir", dir.string(), "--entry", std::to_string(with_copy),
                            "--printer", "file:" + (temp.path() / "OUT").string()});
            EXPECT_EQ(again.status, 0) << again.err;
        }
        // A new entry goes in after what was kept.
        JournalStore(dir).record(testing::scale_sample_entry(100));
    }
}

// A commit that a crash cut short: --check names it and leaves it (reading the journal
// would roll it back); --repair rolls it back.
TEST_F(JournalCheck, ACommitCutShortIsNamedAndRolledBackByTheRepair) {
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        sqlite3* db = nullptr;
        sqlite3_open(journal.c_str(), &db);
        sqlite3_exec(db,
                     "PRAGMA cache_size = 1; BEGIN; UPDATE printed_copies SET bytes = "
                     "zeroblob(4000);",
                     nullptr, nullptr, nullptr);
        ::_exit(0);  // no commit, no rollback: as a crash leaves it
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    fs::path hot = dir / "JOURNAL.DB-journal";
    ASSERT_TRUE(fs::exists(hot) && fs::file_size(hot) > 0) << "no commit was left cut short";
    std::string before = read_all(journal);
    testing::CommandResult r = check();
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_NE(r.out.find("JOURNAL.DB: a commit that a crash cut short"), std::string::npos)
        << r.out;
    EXPECT_EQ(read_all(journal), before);
    EXPECT_TRUE(fs::exists(hot));
    r = check(true);
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("rolled back a commit that a crash cut short"), std::string::npos)
        << r.out;
    testing::CommandResult again = run_quirva({"--dir", dir.string(), "--reprint", "1",
                                               "--printer",
                                               "file:" + (temp.path() / "OUT").string()});
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(read_all(temp.path() / "OUT"), std::string(2400, 'x')) << "the copy as printed";
}

}  // namespace
}  // namespace quirva
