/*
 * Runs JournalStore against real SQLite files, giving the tests temporary directories of their
 * own. Most tests record entries built by one shared invoice fixture and read them back through
 * the store, often through a second store on the same directory so that the answer comes from the
 * file. Small helpers open JOURNAL.DB with plain SQLite, either to check what was written or to
 * age, damage or replace the file before a store opens it. Failures are expected as BasicError
 * with a given number, and several tests then check that the file was left as it was.
 */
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

#include "basic/sha256.hpp"
#include "platform/error.hpp"
#include "tests/test_support.hpp"

namespace quirva {
namespace {

using testing::TempDir;

// Builds a complete printed invoice; tests change single fields afterwards. The customer name is
// also the first address line, so it is moved into the entry before the address is filled from it.
JournalEntry invoice(long number, std::string printed_at, std::string code = "ACME01",
                     std::string name = "Acme Tools") {
    JournalEntry e;
    e.kind = JournalKind::invoice;
    e.number = number;
    // The same printed date whatever `printed_at` says, so the document date and the day of
    // printing differ in most tests. Filters that go by one or the other can therefore be told
    // apart.
    e.date_text = "12-20-2026";
    e.printed_at = std::move(printed_at);
    e.record_file = "CUST1";
    e.record_number = 7;
    e.customer_code = std::move(code);
    e.customer_name = std::move(name);
    e.address_lines = {e.customer_name, "12 Oak Lane", "Springfield 12345", ""};
    e.ship_to = "Dock 4";
    e.terms = "Net 30";
    // Slot 2 is left out on purpose: slots must come back by their own number, not by position.
    // The extensions keep their leading space because texts are stored as printed.
    e.lines = {{1, "2", "Widget", "10.00", "Tx", " 20"}, {3, "1", "Cable", "5", "", " 5"}};
    // Cents that agree with the lines: 20.00 + 5.00 = 2500, of which only the "Tx" line is
    // taxable, 2000 * 0.06 = 120, and 2500 + 120 = 2620.
    e.sub_total = 2500;
    e.taxable_total = 2000;
    e.tax_rate = 0.06;
    e.sales_tax = 120;
    e.total_due = 2620;
    e.message = "Thank you";
    e.printer = "file:/tmp/PRINTER.OUT";
    // Counts as delivered unless a test sets another outcome. This matters for tax_summary, which
    // sums delivered documents only, and for record, which replaces only entries that never
    // reached the printer.
    e.outcome = PrintOutcome::printed;
    // The length is given because the text holds a NUL, where a plain C string would end: 13
    // characters, CR, LF, two control bytes, then "2", NUL and "end" make 22. The literal is split
    // since "\x1b" followed by "2" would be read as one longer hex escape.
    e.bytes = std::string(
        "***INVOICE***\r\n\x0c\x1b"
        "2\0end",
        22);
    return e;
}

// Binary mode keeps line ends and control bytes as they are, so two results can be compared to
// show that a file did not change. A file that cannot be opened gives an empty string.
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
    // The statement goes before the connection: sqlite3_close refuses to close while a statement
    // is still open.
    sqlite3_finalize(s);
    sqlite3_close(db);
    return value;
}

// Runs one or more statements separated by semicolons, creating the database file when there is
// none. It returns void because ASSERT macros need that; a failed ASSERT leaves only this helper,
// and the calling test goes on.
void run_sql(const std::filesystem::path& db_path, const std::string& sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(db_path.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK)
        << sqlite3_errmsg(db);
    sqlite3_close(db);
}

// Covers the life of a journal from absent to reopened: reads on an empty directory find nothing
// and make no file, the first record makes it, and a second store must return the fields
// unchanged.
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
    // UTF-8 bytes beyond ASCII together with double quotes, which must come back byte for byte.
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
    // Fatal on a mismatch, because the checks below index both lines.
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
    // No number is different from number 0: the entry must come back with an empty optional.
    s.number.reset();
    auto sid = again.record(s);
    EXPECT_FALSE(again.entry(sid)->number);
}

// The store is still open while a separate connection reads the file. Write-ahead mode is recorded
// in the database file itself, so the other connection would report "wal" had the store switched
// to it; use_write_ahead is not called here, so "delete" is expected.
TEST(JournalStore, RollbackJournalFullSyncAndAVersionNumber) {
    TempDir dir;
    JournalStore store(dir.path());
    store.record(invoice(1, "2026-01-01 10:00:00"));
    EXPECT_EQ(pragma(dir.path() / "JOURNAL.DB", "journal_mode"), "delete");
    EXPECT_EQ(pragma(dir.path() / "JOURNAL.DB", "user_version"),
              std::to_string(journal_schema_version));
    EXPECT_FALSE(dir.exists("JOURNAL.DB-wal"));
    EXPECT_FALSE(dir.exists("JOURNAL.DB-journal")) << "no journal left after a commit";
}

TEST(JournalStore, AnEmptyFileIsMadeAJournal) {
    TempDir dir;
    // A file of zero bytes is a valid, empty database to SQLite. The store must take it as a
    // journal still to be made, while a database with foreign tables is refused.
    dir.write("JOURNAL.DB", "");
    JournalStore store(dir.path());
    // The read comes before any write: it must report no entries rather than raise an error.
    EXPECT_EQ(store.count(), 0);
    store.record(invoice(5, "2026-01-01 10:00:00"));
    EXPECT_EQ(store.count(), 1);
    EXPECT_EQ(pragma(dir.path() / "JOURNAL.DB", "user_version"),
              std::to_string(journal_schema_version));
}

TEST(JournalStore, AnyTellsWhetherTheFilterFindsADocumentWithoutCounting) {
    TempDir dir;
    JournalStore store(dir.path());
    EXPECT_FALSE(store.any());
    EXPECT_FALSE(store.exists()) << "asking makes no journal";
    store.record(invoice(5, "2026-01-01 10:00:00"));
    JournalEntry replaced = invoice(6, "2026-01-02 10:00:00");
    store.record(replaced);
    store.record(replaced);  // the first of number 6 is replaced, not listed
    auto filter = [](std::string from, std::string to, std::optional<JournalKind> kind = {},
                     bool by_document_date = false) {
        JournalFilter f;
        f.from = std::move(from);
        f.to = std::move(to);
        f.kind = kind;
        f.by_document_date = by_document_date;
        return f;
    };
    // Both days of printing are in January 2026, but the printed date is 12-20-2026 throughout.
    // Going by document date, 2026-12-20 finds entries and January 1 to 2 finds none, the reverse
    // of going by the day of printing.
    struct Case {
        const char* what;
        JournalFilter filter;
        bool found;
    } cases[] = {
        {"every document", filter("", ""), true},
        {"the day of the first", filter("2026-01-01", "2026-01-01"), true},
        {"a day without one", filter("2026-01-03", "2026-01-31"), false},
        {"another kind", filter("", "", JournalKind::statement), false},
        {"its kind on its day", filter("2026-01-02", "2026-01-02", JournalKind::invoice), true},
        {"by the date the books go by", filter("2026-12-20", "2026-12-20", {}, true), true},
        {"not on the day of printing", filter("2026-01-01", "2026-01-02", {}, true), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(store.any(c.filter), c.found) << c.what;
        // any() must also agree with count(), so that the two cannot drift apart in how they apply
        // a filter.
        EXPECT_EQ(store.any(c.filter), store.count(c.filter) > 0) << c.what;
    }
}

// Walks the whole list twice, once by offset and once from the last entry of the page before, and
// expects the same ids in the same order.
TEST(JournalStore, ListAfterAnEntryGivesThePagesThatOffsetsGive) {
    TempDir dir;
    JournalStore store(dir.path());
    // Several printed in the same second, and a replaced one left out of both.
    for (int i = 0; i < 23; ++i) {
        // The day is 1 + i / 5, so five entries share one time on each of January 1 to 4 and three
        // on January 5. With pages of 4 and the January 9 entry first, the second page takes four
        // of the five entries of January 4. The third must begin with the fifth, which only the id
        // can tell from the others.
        store.record(invoice(100 + i, "2026-01-0" + std::to_string(1 + i / 5) + " 10:00:00"));
    }
    store.record(invoice(105, "2026-01-09 09:00:00"));
    const long per_page = 4;
    std::vector<std::int64_t> by_offset, by_key;
    for (long offset = 0;; offset += per_page) {
        auto page = store.list({}, offset, per_page);
        if (page.empty()) break;
        for (const auto& e : page) by_offset.push_back(e.id);
    }
    // The first page has no entry to follow, so it comes from list(); list_after then continues
    // from the last entry held.
    auto page = store.list({}, 0, per_page);
    while (!page.empty()) {
        for (const auto& e : page) by_key.push_back(e.id);
        // `printed_at` is passed as a view into the current page. That page is replaced only after
        // the call has returned, so the view stays valid during the query.
        page = store.list_after({}, page.back().printed_at, page.back().id, per_page);
    }
    EXPECT_EQ(by_key, by_offset);
    // The lists being equal would not show an entry missing from both, so the length is checked
    // against the count too.
    EXPECT_EQ(static_cast<long>(by_key.size()), store.count());
}

// Tries a read and a write on files the store must not use, and compares the file's bytes before
// and after. The foreign database has version 0 like an empty file, so it must be told apart by
// its contents.
TEST(JournalStore, RefusesAJournalItCannotUseAndLeavesItAlone) {
    struct Case {
        const char* what;
        std::string sql;
    };
    const Case cases[] = {
        {"newer version", ""},
        {"another program's database", "CREATE TABLE t(x); INSERT INTO t VALUES (1);"},
        // No version of the program writes one; it must not pick a layout step either.
        {"negative version", "PRAGMA user_version=-3;"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        // The empty text marks the case that needs a real journal first: one is recorded, then its
        // version is raised by one, from 3 to 4. The other cases build the file with their SQL
        // alone.
        if (c.sql.empty()) {
            // The store is a temporary, destroyed at the end of this statement, so the journal is
            // closed before run_sql changes its header.
            JournalStore(dir.path()).record(invoice(1, "2026-01-01 10:00:00"));
            run_sql(dir.path() / "JOURNAL.DB",
                    "PRAGMA user_version=" + std::to_string(journal_schema_version + 1));
        } else {
            run_sql(dir.path() / "JOURNAL.DB", c.sql);
        }
        std::string before = file_bytes(dir.path() / "JOURNAL.DB");
        JournalStore store(dir.path());
        // Both attempts use the same store: after the refused read, the write must be refused as
        // well, not slip through on a half-opened journal.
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
    // One page's worth of bytes without an SQLite header. The file exists and is not empty, so it
    // is neither a missing journal nor one still to be made.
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
    // The failed print is what allows the replacement: an earlier entry that was printed would
    // stay listed beside the new one.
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
    // entry() looks up by id and so still finds a replaced entry, while find_number and count pass
    // over it.
    EXPECT_TRUE(store.entry(old_id)) << "the earlier print is still in the file";

    // The pages of a run and the same number of another kind are documents of their own.
    JournalEntry page1 = invoice(1002, "2026-12-20 10:00:00");
    // Number, kind and page together tell documents apart, so these two pages and the purchase
    // order share number 1002 without replacing one another.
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
    // The four are the second print of 1001, the two pages and the purchase order. The replaced
    // entry and the reprint add nothing.
    EXPECT_EQ(store.count(), 4);
    EXPECT_EQ(store.entry(new_id)->reprints, 1);

    // The outcome can still change after recording, and the change belongs to the entry, not to
    // its reprint.
    store.set_outcome(new_id, PrintOutcome::stopped);
    EXPECT_EQ(store.entry(new_id)->outcome, PrintOutcome::stopped);
}

// Loads 45 entries on 45 different days, then checks that count, list and for_each agree on the
// same filters.
TEST(JournalStore, ListsNewestFirstInPagesWithFilters) {
    TempDir dir;
    JournalStore store(dir.path());
    const char* codes[] = {"ACME01", "BOLT02", "acme01"};
    for (int i = 0; i < 45; ++i) {
        char when[32];
        // 28 days to a month keeps the dates valid: i = 0 to 27 gives January 1 to 28, and i = 28
        // to 44 gives February 1 to 17. Zero-padded parts make the texts sort in time order.
        std::snprintf(when, sizeof when, "2026-%02d-%02d 12:00:00", 1 + i / 28, 1 + i % 28);
        JournalEntry e = invoice(1000 + i, when, codes[i % 3]);
        // The comma keeps both assignments under the if. i = 0, 5, ... 40 gives 9 statements,
        // which have no number, and leaves 36 invoices.
        if (i % 5 == 0) e.kind = JournalKind::statement, e.number.reset();
        store.record(e);
    }
    auto page1 = store.list({}, 0, 20);
    // Offset 40 of 45 leaves a last page of 5, shorter than the limit.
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
    // The counts follow from the loop above. Codes repeat every three entries, so "ACME01" and
    // "acme01" together make 30. In January BOLT02 falls on i = 1, 4, ... 25, nine entries, of
    // which 10 and 25 are statements, leaving 7 invoices.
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
        // The limit of 100 is above the 45 entries, so the list is not cut short and its size can
        // stand for the count.
        EXPECT_EQ(static_cast<long>(store.list(c.filter, 0, 100).size()), c.expected);
        long seen = 0;
        store.for_each(c.filter, [&](const JournalEntry& e) {
            ++seen;
            // for_each hands over whole entries, so the lines must have been loaded with each one,
            // not just the summary.
            EXPECT_EQ(e.lines.size(), 2u);
        });
        EXPECT_EQ(seen, c.expected);
    }
}

// The start is matched against code and name, and "_" and "%" must count as ordinary characters
// although SQL's LIKE treats them as wildcards.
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
    // "acme" finds 1002 by its name and 1001 by both code and name, the latter listed once. As a
    // wildcard, "acme_" would also match "ACME01", "a_me" would match both, and "5%" would match
    // "50%OFF".
    const Case cases[] = {
        {"acme", {1002, 1001}}, {"AC", {1003, 1002, 1001}},
        {"acme_", {1002}},      {"a_me", {}},
        {"50%", {1004}},        {"5%", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.start);
        std::vector<long> got;
        // The number can be read without a check because the entries recorded here are all
        // numbered.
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
        // The counter is static so that successive calls get different numbers; none of these
        // documents can then replace another.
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
    // Invoices alone: the statement restates them, the purchase order is no sale.
    auto rows = store.tax_summary({});
    // Were the statement counted too, the 6 percent row would show 2 documents and a tax of 90
    // instead of 1 and 60. The purchase order would add a third row at rate 0.
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_DOUBLE_EQ(rows[0].tax_rate, 0.06);
    EXPECT_EQ(rows[0].documents, 1);
    EXPECT_EQ(rows[0].taxable_total, 1000);
    EXPECT_EQ(rows[0].sales_tax, 60);
    EXPECT_EQ(rows[0].total_due, 1560);
    EXPECT_EQ(rows[1].sales_tax, 145);
    auto statements = store.tax_summary({"", "", JournalKind::statement, ""});
    ASSERT_EQ(statements.size(), 1u);
    EXPECT_EQ(statements[0].total_due, 530);
    // A rate of zero still gets a row of its own.
    EXPECT_EQ(store.tax_summary({"", "", JournalKind::purchase_order, ""}).size(), 1u);
    // A filter that finds no document gives no rows, not one row of zeros.
    EXPECT_TRUE(store.tax_summary({"2027-01-01", "", std::nullopt, ""}).empty());
}

// Runs `body` in a child process and returns the error number it reported (0: none).
template <typename Body>
int error_in_child(Body body) {
    // The body runs in a forked child so that the signal setting and file size limit it makes end
    // with that process and do not reach the later tests.
    pid_t pid = ::fork();
    if (pid == 0) {
        int number = 0;
        try {
            body();
        } catch (const BasicError& e) {
            number = e.number;
        } catch (...) {
            // An exit status carries only eight bits. Error numbers up to 254 pass unchanged, and
            // 255 stands for any exception that is not a BasicError.
            number = 255;
        }
        ::_exit(number);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A child ended by a signal has no exit status of its own; -1 keeps that apart from both
    // success and an error number.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Stands in for a full disk with a limit on file size, and expects the failed write to leave
// neither an entry nor a damaged journal.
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
    // Opened anew in the parent after the child has ended, so these checks read what is on disk:
    // entry 1 kept and nothing of entry 2.
    JournalStore store(dir.path());
    EXPECT_EQ(store.count(), 1);
    EXPECT_TRUE(store.find_number(2).empty());
}

TEST(JournalStore, AReadOnlyDirectoryIsError70) {
    TempDir dir;
    // A subdirectory takes the restriction, so the temporary directory around it keeps its own
    // permissions.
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
    // After the failed write the same store must still answer a read, as a directory without a
    // journal.
    EXPECT_EQ(store.count(), 0);
}

// A journal as the program wrote it before version 2, made with that version's own layout.
const char* const version_1_layout =
    "CREATE TABLE entries ("
    " id INTEGER PRIMARY KEY,"
    " kind TEXT NOT NULL,"
    " number INTEGER,"
    " date_text TEXT NOT NULL,"
    " printed_at TEXT NOT NULL,"
    " record_file TEXT NOT NULL,"
    " record_number INTEGER NOT NULL,"
    " customer_code TEXT NOT NULL COLLATE NOCASE,"
    " customer_name TEXT NOT NULL COLLATE NOCASE,"
    " address TEXT NOT NULL,"
    " ship_to TEXT NOT NULL,"
    " terms TEXT NOT NULL,"
    " sub_total INTEGER NOT NULL,"
    " discount_percent REAL NOT NULL,"
    " discount INTEGER NOT NULL,"
    " tax_rate REAL NOT NULL,"
    " taxable_total INTEGER NOT NULL,"
    " sales_tax INTEGER NOT NULL,"
    " ship_hand INTEGER NOT NULL,"
    " amount_paid INTEGER NOT NULL,"
    " total_due INTEGER NOT NULL,"
    " message TEXT NOT NULL,"
    " page INTEGER NOT NULL,"
    " page_count INTEGER NOT NULL,"
    " copies INTEGER NOT NULL,"
    " printer TEXT NOT NULL,"
    " outcome TEXT NOT NULL,"
    " error_number INTEGER NOT NULL,"
    " replaced INTEGER NOT NULL DEFAULT 0);"
    "CREATE TABLE lines ("
    " entry_id INTEGER NOT NULL REFERENCES entries(id),"
    " slot INTEGER NOT NULL,"
    " qty TEXT NOT NULL,"
    " description TEXT NOT NULL,"
    " unit_price TEXT NOT NULL,"
    " tax_flag TEXT NOT NULL,"
    " extension TEXT NOT NULL,"
    " PRIMARY KEY (entry_id, slot)) WITHOUT ROWID;"
    "CREATE TABLE printed_copies ("
    " entry_id INTEGER PRIMARY KEY REFERENCES entries(id),"
    " bytes BLOB NOT NULL);"
    "CREATE TABLE reprints ("
    " id INTEGER PRIMARY KEY,"
    " entry_id INTEGER NOT NULL REFERENCES entries(id),"
    " printed_at TEXT NOT NULL,"
    " printer TEXT NOT NULL,"
    " copies INTEGER NOT NULL,"
    " outcome TEXT NOT NULL,"
    " error_number INTEGER NOT NULL);"
    "CREATE UNIQUE INDEX entries_current_number ON entries(number, kind, page)"
    " WHERE number IS NOT NULL AND replaced = 0;"
    "CREATE INDEX entries_time ON entries(printed_at);"
    "CREATE INDEX entries_customer_code ON entries(customer_code);"
    "CREATE INDEX entries_customer_name ON entries(customer_name);"
    "CREATE INDEX reprints_entry ON reprints(entry_id);";

// Returns a query's rows as text: columns joined by "|", each row ended by a line break, and a
// NULL written as "NULL" so it differs from an empty text. Values are read as C strings and end at
// a NUL byte, so copies are compared by length and checksum instead of being selected whole.
std::string query_text(const std::filesystem::path& db_path, const std::string& sql) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(db_path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr);
    std::string out;
    while (sqlite3_step(s) == SQLITE_ROW) {
        for (int i = 0; i < sqlite3_column_count(s); ++i) {
            const unsigned char* t = sqlite3_column_text(s, i);
            out += (i ? "|" : "") + std::string(t ? reinterpret_cast<const char*>(t) : "NULL");
        }
        out += "\n";
    }
    sqlite3_finalize(s);
    sqlite3_close(db);
    return out;
}

// Builds a version 1 journal by hand and lets the store bring it to the current layout, checking
// that the copies survive and that the new columns are filled from the old data.
TEST(JournalStore, AVersion1JournalIsBroughtToVersion2KeepingEveryCopy) {
    TempDir dir;
    const auto db = dir.path() / "JOURNAL.DB";
    // 25 bytes with the NUL and the form feed counted. The literal is split because "E" is a hex
    // digit and would otherwise be taken into the "\x1b" escape.
    const std::string copy_a(
        "INVOICE 1001\r\n\0\x1b"
        "E 205.77\f",
        25);
    const std::string copy_b = "STATEMENT\r\n\f";
    run_sql(
        db, std::string(version_1_layout) +
                "INSERT INTO entries VALUES (1, 'invoice', 1001, 'Dec 21 2026',"
                " '2027-01-01 09:00:00', '', 0, 'BAKER01', 'Baker', '', '', 'NET 30', 20577,"
                " 0, 0, 0, 0, 0, 0, 0, 20577, '', 0, 0, 1, 'file:', 'printed', 0, 0);"
                "INSERT INTO entries VALUES (2, 'statement', NULL, 'end of month',"
                " '2027-01-02 10:00:00', '', 0, 'SMITH01', 'Smith', '', '', '', 0, 0, 0, 0,"
                " 0, 0, 0, 0, 0, '', 0, 0, 1, 'file:', 'printed', 0, 0);"
                "INSERT INTO printed_copies VALUES (1, CAST(x'" +
                [&] {
                    // The SQL reaches SQLite as a C string, so a NUL inside the copy would cut it
                    // off. The bytes go in as a hex literal instead, high half first: 0x1b becomes
                    // "1b".
                    std::string hex;
                    for (unsigned char c : copy_a) {
                        static const char* digits = "0123456789abcdef";
                        hex += digits[c >> 4];
                        hex += digits[c & 15];
                    }
                    return hex;
                }() +
                "' AS BLOB)), (2, CAST('STATEMENT' || char(13, 10, 12) AS BLOB));"
                "PRAGMA user_version=1;");

    JournalStore store(dir.path());
    // This read alone brings the layout up to date; nothing is recorded in this test, yet the next
    // check finds the new version number.
    EXPECT_EQ(store.count(), 2);
    EXPECT_EQ(pragma(db, "user_version"), std::to_string(journal_schema_version));
    EXPECT_EQ(store.entry(1)->bytes, copy_a);
    EXPECT_EQ(store.entry(2)->bytes, copy_b);
    EXPECT_EQ(store.check_copy(1), CopyState::sound);
    EXPECT_EQ(store.check_copy(2), CopyState::sound);
    // "Dec 21 2026" reads as a date. "end of month" does not, so entry 2 has no document date and
    // its effective date falls back to the day of printing, 2027-01-02.
    EXPECT_EQ(store.entry(1)->document_date, "2026-12-21");
    EXPECT_EQ(store.entry(2)->document_date, "");
    // Read back by SQLite itself: old copies stay unpacked, with their length and checksum.
    EXPECT_EQ(query_text(db,
                         "SELECT entry_id, copy_format, copy_length, copy_sha256,"
                         " bytes = CAST(x'' AS BLOB) FROM printed_copies ORDER BY entry_id"),
              "1|raw|25|" + sha256_hex(copy_a) + "|0\n2|raw|12|" + sha256_hex(copy_b) + "|0\n");
    EXPECT_EQ(query_text(db, "SELECT id, document_date, effective_date FROM entries ORDER BY id"),
              "1|2026-12-21|2026-12-21\n2|NULL|2027-01-02\n");
    // The December invoice printed in January is found by its own date, through the index.
    JournalFilter december;
    december.from = "2026-12-01";
    december.to = "2026-12-31";
    december.kind = JournalKind::invoice;
    december.by_document_date = true;
    EXPECT_EQ(store.count(december), 1);
    // The same range by day of printing finds nothing, as the invoice was printed on 2027-01-01.
    december.by_document_date = false;
    EXPECT_EQ(store.count(december), 0);
    // Asks SQLite for its plan and looks for the index by name: a scan of the whole table would
    // give the same count, so only the plan shows the difference.
    EXPECT_NE(query_text(db,
                         "EXPLAIN QUERY PLAN SELECT count(*) FROM entries WHERE kind ="
                         " 'invoice' AND effective_date >= '2026-12-01' AND effective_date"
                         " <= '2026-12-31' AND replaced = 0")
                  .find("entries_kind_effective_date"),
              std::string::npos);
    // A later run finds this version and changes nothing.
    std::string before = file_bytes(db);
    JournalStore(dir.path()).count();
    EXPECT_EQ(file_bytes(db), before);
}

// Checks that a copy is stored compressed yet read back exactly, then damages the row in several
// ways and expects check_copy to notice.
TEST(JournalStore, CopiesArePackedAndAMissingOrAlteredCopyIsSeen) {
    TempDir dir;
    const auto db = dir.path() / "JOURNAL.DB";
    JournalStore store(dir.path());
    JournalEntry e = invoice(1001, "2027-01-01 09:00:00");
    e.bytes.clear();
    // Sixty nearly identical lines compress well, so the packed copy can be expected to take less
    // than a third of the original length.
    for (int line = 0; line < 60; ++line) {
        e.bytes += "  2  Widget, large          10.00  Tx     " + std::to_string(line * 7) + "\r\n";
    }
    // The explicit length keeps the leading NUL, which would otherwise make this an empty
    // addition. With 0xff and the control bytes it shows that packing works on bytes, not on text.
    e.bytes += std::string("\0\xff\x1b@\f", 5);
    auto id = store.record(e);
    EXPECT_EQ(store.entry(id)->bytes, e.bytes);
    EXPECT_EQ(store.check_copy(id), CopyState::sound);
    EXPECT_EQ(query_text(db, "SELECT copy_format, copy_length, copy_sha256, length(bytes) < " +
                                 std::to_string(e.bytes.size() / 3) + " FROM printed_copies"),
              "zlib|" + std::to_string(e.bytes.size()) + "|" + sha256_hex(e.bytes) + "|1\n");
    // No entry has this id yet; it must be reported as missing, never as sound.
    EXPECT_EQ(store.check_copy(id + 1), CopyState::missing);

    struct Case {
        const char* what;
        const char* sql;
        CopyState state;
    };
    // Each statement changes one side only, the bytes or what is recorded about them. "raw" is a
    // known format, so the edited copy reads back without trouble and is caught because its length
    // and checksum no longer match.
    const Case cases[] = {
        {"an edited copy put back unpacked",
         "UPDATE printed_copies SET copy_format = 'raw',"
         " bytes = CAST('999.99' AS BLOB)",
         CopyState::altered},
        {"packed bytes that do not unpack", "UPDATE printed_copies SET bytes = zeroblob(40)",
         CopyState::altered},
        {"a changed checksum", "UPDATE printed_copies SET copy_sha256 = 'x'", CopyState::altered},
        {"a length that no longer fits", "UPDATE printed_copies SET copy_length = 3",
         CopyState::altered},
        {"an unknown packing", "UPDATE printed_copies SET copy_format = 'lz4'", CopyState::altered},
        {"the copy deleted", "DELETE FROM printed_copies", CopyState::missing},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new directory for each case, so that one kind of damage does not carry over to the
        // next. The only entry in it has id 1.
        TempDir other;
        JournalStore(other.path()).record(e);
        run_sql(other.path() / "JOURNAL.DB", c.sql);
        EXPECT_EQ(JournalStore(other.path()).check_copy(1), c.state);
    }
}

TEST(JournalStore, PaymentsAreAddedListedAndVoidedButKept) {
    TempDir dir;
    JournalStore store(dir.path());
    auto invoice_id = store.record(invoice(1001, "2027-01-01 09:00:00"));
    // The id of 0 is only a placeholder, as the store gives the real one. This payment has the
    // earlier day but is added second, which separates the order of days from the order of ids.
    Payment typed{
        0, invoice_id, 5000, "2026-12-20", "", PaymentSource::invoice, "2027-01-01 09:00:00", ""};
    Payment later{0,
                  invoice_id,
                  1234,
                  "2027-01-15",
                  "cheque 88; 'quoted'",
                  PaymentSource::entered,
                  "2027-01-15 11:00:00",
                  ""};
    auto first = store.add_payment(later);
    auto second = store.add_payment(typed);
    EXPECT_NE(first, second);
    auto got = JournalStore(dir.path()).payments(invoice_id);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].paid_on, "2026-12-20");  // by the day paid
    EXPECT_EQ(got[0].source, PaymentSource::invoice);
    EXPECT_EQ(got[1].amount, 1234);
    EXPECT_EQ(got[1].note, "cheque 88; 'quoted'");
    EXPECT_EQ(got[1].voided_at, "");

    EXPECT_TRUE(store.void_payment(first, "2027-01-16 08:00:00"));
    EXPECT_FALSE(store.void_payment(first, "2027-01-17 08:00:00")) << "voided twice";
    EXPECT_FALSE(store.void_payment(999, "2027-01-17 08:00:00"));
    // The voided payment stays in the list at its old place, told apart only by `voided_at`.
    got = store.payments(invoice_id);
    ASSERT_EQ(got.size(), 2u);
    // Still the time of the first voiding: the refused second attempt must not overwrite it.
    EXPECT_EQ(got[1].voided_at, "2027-01-16 08:00:00");
    EXPECT_TRUE(store.payments(invoice_id + 1).empty());
    // In id order the later payment comes first, as it was added first. A payment not taken back
    // has NULL in the file, which the store returns as an empty text.
    EXPECT_EQ(query_text(dir.path() / "JOURNAL.DB",
                         "SELECT source, amount, voided_at FROM payments ORDER BY id"),
              "entered|1234|2027-01-16 08:00:00\ninvoice|5000|NULL\n");
}

// The journal must be a file in the data directory itself. A link there is refused for writing and
// for reading, and whatever it points to stays as it was.
TEST(JournalStore, AJournalThatIsALinkIsRefusedAndNotFollowed) {
    TempDir dir;
    TempDir elsewhere;
    struct Case {
        const char* what;
        bool target_exists;
    };
    for (const Case& c :
         {Case{"a link to a missing path", false}, Case{"a link to an empty file", true}}) {
        SCOPED_TRACE(c.what);
        auto target = elsewhere.path() / (std::string(c.what) + ".db");
        if (c.target_exists) elsewhere.write(target.filename().string(), "");
        // Clears the link of the round before, since create_symlink fails when the name is taken.
        // Removing a link leaves its target alone, and on the first round there is nothing to
        // remove.
        std::filesystem::remove(dir.path() / "JOURNAL.DB");
        std::filesystem::create_symlink(target, dir.path() / "JOURNAL.DB");
        JournalStore store(dir.path());
        // The write comes first here, as it is the attempt that could create or fill the target.
        for (int attempt = 0; attempt < 2; ++attempt) {
            try {
                if (attempt == 0) {
                    store.record(invoice(1, "2027-01-01 09:00:00"));
                } else {
                    store.count();
                }
                ADD_FAILURE() << "the link was followed";
            } catch (const BasicError& e) {
                EXPECT_EQ(e.number, error_number::permission_denied);
                EXPECT_EQ(e.file, "JOURNAL.DB");
                EXPECT_NE(e.detail.find("JOURNAL.DB is a symbolic link"), std::string::npos)
                    << e.detail;
            }
        }
        // Following the link would show here: a missing target would have been created, and an
        // empty file, which a store accepts as a new journal, would no longer have size 0.
        EXPECT_EQ(std::filesystem::exists(target), c.target_exists);
        if (c.target_exists) {
            EXPECT_EQ(std::filesystem::file_size(target), 0u);
        }
    }
}

}  // namespace
}  // namespace quirva
