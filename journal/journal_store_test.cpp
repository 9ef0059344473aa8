#include "journal/journal_store.hpp"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <iterator>

#include "platform/error.hpp"
#include "tests/test_support.hpp"

namespace quirva {
namespace {

using testing::TempDir;

JournalEntry invoice(long number, std::string printed_at, std::string code = "ACME01",
                     std::string name = "Acme Tools") {
    JournalEntry e;
    e.kind = JournalKind::invoice;
    e.number = number;
    e.date_text = "12-20-2026";
    e.printed_at = std::move(printed_at);
    e.record_file = "CUST1";
    e.record_number = 7;
    e.customer_code = std::move(code);
    e.customer_name = std::move(name);
    e.address_lines = {e.customer_name, "12 Oak Lane", "Springfield 12345", ""};
    e.ship_to = "Dock 4";
    e.terms = "Net 30";
    e.lines = {{1, "2", "Widget", "10.00", "Tx", " 20"}, {3, "1", "Cable", "5", "", " 5"}};
    e.sub_total = 2500;
    e.taxable_total = 2000;
    e.tax_rate = 0.06;
    e.sales_tax = 120;
    e.total_due = 2620;
    e.message = "Thank you";
    e.printer = "file:/tmp/PRINTER.OUT";
    e.outcome = PrintOutcome::printed;
    e.bytes = std::string(
        "***INVOICE***\r\n\x0c\x1b"
        "2\0end",
        22);
    return e;
}

std::string file_bytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A PRAGMA's value read through a separate connection, as any SQLite tool would see it.
std::string pragma(const std::filesystem::path& db_path, const std::string& name) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(db_path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db, ("PRAGMA " + name).c_str(), -1, &s, nullptr);
    std::string value;
    if (sqlite3_step(s) == SQLITE_ROW) {
        value = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
    }
    sqlite3_finalize(s);
    sqlite3_close(db);
    return value;
}

void run_sql(const std::filesystem::path& db_path, const std::string& sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(db_path.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK)
        << sqlite3_errmsg(db);
    sqlite3_close(db);
}

TEST(JournalStore, MadeByTheFirstWriteAndKeepsEveryFieldExactly) {
    TempDir dir;
    JournalStore store(dir.path());
    EXPECT_EQ(store.count(), 0);
    EXPECT_TRUE(store.list({}, 0, 20).empty());
    EXPECT_FALSE(store.entry(1));
    EXPECT_FALSE(dir.exists("JOURNAL.DB")) << "reading must not create the journal";

    JournalEntry e = invoice(1001, "2026-12-20 09:15:00");
    // Texts that look like SQL are kept as texts.
    e.message = "Robert'); DROP TABLE entries;-- \"quoted\" 50% off_now";
    e.customer_name = "Caf\xc3\xa9 M\xc3\xbcller, \"Zum Stern\"";
    std::int64_t id = store.record(e);
    ASSERT_TRUE(dir.exists("JOURNAL.DB"));

    // A second store, as a later run of the program would open it.
    JournalStore again(dir.path());
    auto got = again.entry(id);
    ASSERT_TRUE(got);
    EXPECT_EQ(got->kind, JournalKind::invoice);
    EXPECT_EQ(got->number, 1001);
    EXPECT_EQ(got->date_text, e.date_text);
    EXPECT_EQ(got->printed_at, e.printed_at);
    EXPECT_EQ(got->record_file, "CUST1");
    EXPECT_EQ(got->record_number, 7);
    EXPECT_EQ(got->customer_code, e.customer_code);
    EXPECT_EQ(got->customer_name, e.customer_name);
    EXPECT_EQ(got->address_lines, e.address_lines);
    EXPECT_EQ(got->ship_to, e.ship_to);
    EXPECT_EQ(got->terms, e.terms);
    ASSERT_EQ(got->lines.size(), 2u);
    EXPECT_EQ(got->lines[1].slot, 3);
    EXPECT_EQ(got->lines[0].description, "Widget");
    EXPECT_EQ(got->lines[0].tax_flag, "Tx");
    EXPECT_EQ(got->lines[1].extension, " 5");
    EXPECT_EQ(got->sub_total, 2500);
    EXPECT_DOUBLE_EQ(got->tax_rate, 0.06);
    EXPECT_EQ(got->sales_tax, 120);
    EXPECT_EQ(got->total_due, 2620);
    EXPECT_EQ(got->message, e.message);
    EXPECT_EQ(got->printer, e.printer);
    EXPECT_EQ(got->outcome, PrintOutcome::printed);
    EXPECT_EQ(got->bytes, e.bytes) << "the bytes of a copy, NUL and control codes included";
    EXPECT_EQ(again.count(), 1);

    // Statements have no number.
    JournalEntry s = invoice(0, "2026-12-20 09:16:00");
    s.kind = JournalKind::statement;
    s.number.reset();
    auto sid = again.record(s);
    EXPECT_FALSE(again.entry(sid)->number);
}

TEST(JournalStore, RollbackJournalFullSyncAndAVersionNumber) {
    TempDir dir;
    JournalStore store(dir.path());
    store.record(invoice(1, "2026-01-01 10:00:00"));
    EXPECT_EQ(pragma(dir.path() / "JOURNAL.DB", "journal_mode"), "delete");
    EXPECT_EQ(pragma(dir.path() / "JOURNAL.DB", "user_version"), std::to_string(journal_schema_version));
    EXPECT_FALSE(dir.exists("JOURNAL.DB-wal"));
    EXPECT_FALSE(dir.exists("JOURNAL.DB-journal")) << "no journal left after a commit";
}

TEST(JournalStore, AnEmptyFileIsMadeAJournal) {
    TempDir dir;
    dir.write("JOURNAL.DB", "");
    JournalStore store(dir.path());
    EXPECT_EQ(store.count(), 0);
    store.record(invoice(5, "2026-01-01 10:00:00"));
    EXPECT_EQ(store.count(), 1);
    EXPECT_EQ(pragma(dir.path() / "JOURNAL.DB", "user_version"), std::to_string(journal_schema_version));
}

TEST(JournalStore, RefusesAJournalItCannotUseAndLeavesItAlone) {
    struct Case {
        const char* what;
        std::string sql;
    };
    const Case cases[] = {
        {"newer version", ""},
        {"another program's database", "CREATE TABLE t(x); INSERT INTO t VALUES (1);"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        if (c.sql.empty()) {
            JournalStore(dir.path()).record(invoice(1, "2026-01-01 10:00:00"));
            run_sql(dir.path() / "JOURNAL.DB",
                    "PRAGMA user_version=" + std::to_string(journal_schema_version + 1));
        } else {
            run_sql(dir.path() / "JOURNAL.DB", c.sql);
        }
        std::string before = file_bytes(dir.path() / "JOURNAL.DB");
        JournalStore store(dir.path());
        for (int attempt = 0; attempt < 2; ++attempt) {
            try {
                if (attempt == 0) {
                    store.count();
                } else {
                    store.record(invoice(2, "2026-01-01 10:00:00"));
                }
                ADD_FAILURE() << "the journal was used";
            } catch (const BasicError& e) {
                EXPECT_EQ(e.number, journal_unusable_error);
                EXPECT_NE(e.detail.find("left as it is"), std::string::npos) << e.detail;
            }
        }
        EXPECT_EQ(file_bytes(dir.path() / "JOURNAL.DB"), before);
    }
    TempDir dir;
    dir.write("JOURNAL.DB", std::string(4096, 'x'));
    try {
        JournalStore(dir.path()).count();
        ADD_FAILURE() << "a file that is no database was read";
    } catch (const BasicError& e) {
        EXPECT_EQ(e.number, journal_unusable_error) << e.detail;
    }
}

TEST(JournalStore, ANumberPrintedAgainReplacesItsEntryAndKeepsTheOld) {
    TempDir dir;
    JournalStore store(dir.path());
    JournalEntry first = invoice(1001, "2026-12-20 09:00:00");
    first.outcome = PrintOutcome::printer_error;
    first.error_number = 27;
    auto old_id = store.record(first);
    JournalEntry second = invoice(1001, "2026-12-20 09:05:00");
    second.total_due = 999;
    auto new_id = store.record(second);
    auto found = store.find_number(1001);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].id, new_id);
    EXPECT_EQ(found[0].total_due, 999);
    EXPECT_EQ(store.count(), 1);
    EXPECT_TRUE(store.entry(old_id)) << "the earlier print is still in the file";

    // The pages of a run and the same number of another kind are documents of their own.
    JournalEntry page1 = invoice(1002, "2026-12-20 10:00:00");
    page1.page = 1;
    page1.page_count = 2;
    JournalEntry page2 = page1;
    page2.page = 2;
    page2.printed_at = "2026-12-20 10:01:00";
    JournalEntry po = invoice(1002, "2026-12-20 10:02:00");
    po.kind = JournalKind::purchase_order;
    store.record(page1);
    store.record(page2);
    store.record(po);
    EXPECT_EQ(store.find_number(1002).size(), 3u);

    // A reprint is not a new document.
    auto r = store.record_reprint(new_id, "2026-12-21 08:00:00", "pdf:/tmp", 1);
    store.set_reprint_outcome(r, PrintOutcome::printed);
    EXPECT_EQ(store.count(), 4);
    EXPECT_EQ(store.entry(new_id)->reprints, 1);

    store.set_outcome(new_id, PrintOutcome::stopped);
    EXPECT_EQ(store.entry(new_id)->outcome, PrintOutcome::stopped);
}

TEST(JournalStore, ListsNewestFirstInPagesWithFilters) {
    TempDir dir;
    JournalStore store(dir.path());
    const char* codes[] = {"ACME01", "BOLT02", "acme01"};
    for (int i = 0; i < 45; ++i) {
        char when[32];
        std::snprintf(when, sizeof when, "2026-%02d-%02d 12:00:00", 1 + i / 28, 1 + i % 28);
        JournalEntry e = invoice(1000 + i, when, codes[i % 3]);
        if (i % 5 == 0) e.kind = JournalKind::statement, e.number.reset();
        store.record(e);
    }
    auto page1 = store.list({}, 0, 20);
    auto page3 = store.list({}, 40, 20);
    ASSERT_EQ(page1.size(), 20u);
    ASSERT_EQ(page3.size(), 5u);
    EXPECT_EQ(page1[0].printed_at, "2026-02-17 12:00:00");
    EXPECT_EQ(page3.back().printed_at, "2026-01-01 12:00:00");
    for (std::size_t i = 1; i < page1.size(); ++i) {
        EXPECT_GT(page1[i - 1].printed_at, page1[i].printed_at);
    }

    struct Case {
        JournalFilter filter;
        long expected;
    };
    const Case cases[] = {
        {{"2026-02-01", "", std::nullopt, ""}, 17},
        {{"", "2026-01-10", std::nullopt, ""}, 10},  // the whole last day counts
        {{"2026-01-05", "2026-01-05", std::nullopt, ""}, 1},
        {{"", "", JournalKind::statement, ""}, 9},
        {{"", "", JournalKind::invoice, ""}, 36},
        {{"", "", JournalKind::purchase_order, ""}, 0},
        {{"", "", std::nullopt, "Acme01"}, 30},  // letter case aside
        {{"", "", std::nullopt, "ACME0"}, 0},    // the whole code
        {{"2026-01-01", "2026-01-31", JournalKind::invoice, "BOLT02"}, 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.filter.from + ".." + c.filter.to + " " + c.filter.customer_code);
        EXPECT_EQ(store.count(c.filter), c.expected);
        EXPECT_EQ(static_cast<long>(store.list(c.filter, 0, 100).size()), c.expected);
        long seen = 0;
        store.for_each(c.filter, [&](const JournalEntry& e) {
            ++seen;
            EXPECT_EQ(e.lines.size(), 2u);
        });
        EXPECT_EQ(seen, c.expected);
    }
}

TEST(JournalStore, FindsByNumberAndByTheStartOfACodeOrName) {
    TempDir dir;
    JournalStore store(dir.path());
    store.record(invoice(1001, "2026-01-01 10:00:00", "ACME01", "Acme Tools"));
    store.record(invoice(1002, "2026-01-02 10:00:00", "ZED", "acme_ltd"));
    store.record(invoice(1003, "2026-01-03 10:00:00", "ACXE", "Other"));
    store.record(invoice(1004, "2026-01-04 10:00:00", "50%OFF", "Sale"));
    EXPECT_EQ(store.find_number(1003).size(), 1u);
    EXPECT_TRUE(store.find_number(999).empty());
    struct Case {
        const char* start;
        std::vector<long> numbers;  // newest first
    };
    const Case cases[] = {
        {"acme", {1002, 1001}}, {"AC", {1003, 1002, 1001}},
        {"acme_", {1002}},      {"a_me", {}},
        {"50%", {1004}},        {"5%", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.start);
        std::vector<long> got;
        for (const auto& s : store.find_customer(c.start, 0, 20)) got.push_back(*s.number);
        EXPECT_EQ(got, c.numbers);
        EXPECT_EQ(store.count_customer(c.start), static_cast<long>(c.numbers.size()));
    }
}

TEST(JournalStore, TaxSummaryPerRate) {
    TempDir dir;
    JournalStore store(dir.path());
    auto doc = [&](JournalKind kind, double rate, std::int64_t taxable, std::int64_t tax,
                   std::int64_t total) {
        static long n = 1;
        JournalEntry e = invoice(n++, "2026-03-01 10:00:00");
        e.kind = kind;
        e.tax_rate = rate;
        e.taxable_total = taxable;
        e.sales_tax = tax;
        e.total_due = total;
        store.record(e);
    };
    doc(JournalKind::invoice, 0.06, 1000, 60, 1560);
    doc(JournalKind::statement, 0.06, 500, 30, 530);
    doc(JournalKind::invoice, 0.0725, 2000, 145, 2145);
    doc(JournalKind::purchase_order, 0, 0, 0, 9999);
    auto rows = store.tax_summary({});
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_DOUBLE_EQ(rows[0].tax_rate, 0.06);
    EXPECT_EQ(rows[0].documents, 2);
    EXPECT_EQ(rows[0].taxable_total, 1500);
    EXPECT_EQ(rows[0].sales_tax, 90);
    EXPECT_EQ(rows[0].total_due, 2090);
    EXPECT_EQ(rows[1].sales_tax, 145);
    EXPECT_EQ(store.tax_summary({"", "", JournalKind::purchase_order, ""}).size(), 1u);
    EXPECT_TRUE(store.tax_summary({"2027-01-01", "", std::nullopt, ""}).empty());
}

// Runs `body` in a child process and returns the error number it reported (0: none).
template <typename Body>
int error_in_child(Body body) {
    pid_t pid = ::fork();
    if (pid == 0) {
        int number = 0;
        try {
            body();
        } catch (const BasicError& e) {
            number = e.number;
        } catch (...) {
            number = 255;
        }
        ::_exit(number);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(JournalStore, AFullDiskIsError61AndLeavesTheJournalAsItWas) {
    TempDir dir;
    JournalStore(dir.path()).record(invoice(1, "2026-01-01 10:00:00"));
    int number = error_in_child([&] {
        // No file may grow past its present size: every write that needs room fails.
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{4096, 4096};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        JournalEntry big = invoice(2, "2026-01-02 10:00:00");
        big.bytes.assign(200000, 'x');
        JournalStore(dir.path()).record(big);
    });
    EXPECT_EQ(number, error_number::disk_full);
    JournalStore store(dir.path());
    EXPECT_EQ(store.count(), 1);
    EXPECT_TRUE(store.find_number(2).empty());
}

TEST(JournalStore, AReadOnlyDirectoryIsError70) {
    TempDir dir;
    std::filesystem::create_directory(dir.path() / "data");
    testing::ReadOnlyDirectory read_only(dir.path() / "data");
    if (!read_only.ok()) GTEST_SKIP() << "no read-only directory can be made here";
    JournalStore store(dir.path() / "data");
    try {
        store.record(invoice(1, "2026-01-01 10:00:00"));
        ADD_FAILURE() << "written to a read-only directory";
    } catch (const BasicError& e) {
        EXPECT_EQ(e.number, error_number::permission_denied) << e.detail;
    }
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "data" / "JOURNAL.DB"));
    EXPECT_EQ(store.count(), 0);
}

}  // namespace
}  // namespace quirva
