// The journal of a busy shop over years: 100,000 documents. Listing a page, finding a number
// and a reprint stay within a few milliseconds; the CSV of all of them within seconds.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <fstream>
#include <sstream>

#include "app/journal_commands.hpp"
#include "platform/database/journal_store.hpp"
#include "platform/printer.hpp"
#include "tests/test_support.hpp"

namespace quirva {
namespace {

using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Fills the journal with `count` invoices, copies of one printed document, spread over
// three years and a thousand customers (one transaction: filling is not what is measured).
void fill(const std::filesystem::path& dir, long count) {
    JournalStore store(dir);
    JournalEntry e;
    e.number = 1;
    e.date_text = "12-20-2026";
    e.printed_at = "2024-01-01 09:00:00";
    e.customer_code = "C0000";
    e.customer_name = "Customer 0000";
    e.address_lines = {"Customer", "1 Main St", "Springfield 12345"};
    for (int k = 1; k <= 5; ++k) {
        e.lines.push_back({k, "2", "Widget, size " + std::to_string(k), "12.50", "Tx", " 25"});
    }
    e.sub_total = 12500;
    e.total_due = 13250;
    e.printer = "file:PRINTER.OUT";
    e.outcome = PrintOutcome::printed;
    e.bytes = std::string(3200, 'x');
    store.record(e);
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((dir / "JOURNAL.DB").c_str(), &db), SQLITE_OK);
    std::string n = std::to_string(count);
    std::string sql =
        "BEGIN;"
        "WITH RECURSIVE k(i) AS (SELECT 2 UNION ALL SELECT i + 1 FROM k WHERE i < " +
        n +
        ")"
        " INSERT INTO entries (kind, number, date_text, printed_at, record_file, record_number,"
        " customer_code, customer_name, address, ship_to, terms, sub_total, discount_percent,"
        " discount, tax_rate, taxable_total, sales_tax, ship_hand, amount_paid, total_due,"
        " message, page, page_count, copies, printer, outcome, error_number)"
        " SELECT kind, i, date_text, datetime('2024-01-01 09:00:00', '+' || (i * 900) || ' "
        "seconds'),"
        " record_file, record_number, printf('C%04d', i % 1000), printf('Customer %04d', i % 1000),"
        " address, ship_to, terms, sub_total, discount_percent, discount, tax_rate,"
        " taxable_total, sales_tax, ship_hand, amount_paid, total_due + i, message, page,"
        " page_count, copies, printer, outcome, error_number FROM entries, k WHERE id = 1;"
        "INSERT INTO lines SELECT e.id, l.slot, l.qty, l.description, l.unit_price, l.tax_flag,"
        " l.extension FROM entries e, lines l WHERE e.id > 1 AND l.entry_id = 1;"
        "INSERT INTO printed_copies SELECT e.id, c.bytes FROM entries e, printed_copies c"
        " WHERE e.id > 1 AND c.entry_id = 1;"
        "COMMIT;";
    char* error = nullptr;
    ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << error;
    sqlite3_close(db);
}

// The fastest of a few tries, in milliseconds.
template <typename Body>
double best_of(int tries, Body body) {
    double best = 1e9;
    for (int i = 0; i < tries; ++i) {
        auto t = Clock::now();
        body();
        best = std::min(best, ms_since(t));
    }
    return best;
}

TEST(JournalScale, AHundredThousandDocuments) {
    testing::TempDir dir;
    const long count = 100000;
    fill(dir.path(), count);
    // Each measurement opens the journal as a fresh run of the program would.
    double list = best_of(5, [&] {
        JournalStore store(dir.path());
        EXPECT_EQ(store.list({}, 0, 20).size(), 20u);
    });
    double list_filtered = best_of(5, [&] {
        JournalStore store(dir.path());
        EXPECT_EQ(store.list({"2025-06-01", "2025-06-30", JournalKind::invoice, ""}, 0, 20).size(),
                  20u);
    });
    double customer = best_of(5, [&] {
        JournalStore store(dir.path());
        EXPECT_EQ(store.find_customer("C0777", 0, 20).size(), 20u);
    });
    double find = best_of(5, [&] {
        JournalStore store(dir.path());
        EXPECT_EQ(store.find_number(77777).size(), 1u);
    });
    double reprint = best_of(5, [&] {
        std::ostringstream out, err;
        JournalOptions o;
        o.reprint = "77777";
        EXPECT_EQ(journal_command(dir.path(), o, "file:" + (dir.path() / "OUT").string(), out, err),
                  0)
            << err.str();
    });
    double csv = best_of(1, [&] {
        std::ofstream file(dir.path() / "all.csv", std::ios::binary);
        JournalOptions o;
        o.journal = o.csv = true;
        std::ostringstream err;
        EXPECT_EQ(journal_command(dir.path(), o, "file:/dev/null", file, err), 0);
    });
    double listing = best_of(1, [&] {
        std::ostringstream out, err;
        JournalOptions o;
        o.journal = true;
        EXPECT_EQ(journal_command(dir.path(), o, "file:/dev/null", out, err), 0);
    });
    double lines_csv = best_of(1, [&] {
        std::ofstream file(dir.path() / "lines.csv", std::ios::binary);
        JournalOptions o;
        o.journal = o.csv = o.lines = true;
        std::ostringstream err;
        EXPECT_EQ(journal_command(dir.path(), o, "file:/dev/null", file, err), 0);
    });
    std::cout << "[ figures  ] " << count << " documents: list page " << list
              << " ms, filtered page " << list_filtered << " ms, customer page " << customer
              << " ms, find number " << find << " ms, reprint " << reprint << " ms, whole listing "
              << listing << " ms, CSV " << csv << " ms, lines CSV " << lines_csv
              << " ms, JOURNAL.DB "
              << std::filesystem::file_size(dir.path() / "JOURNAL.DB") / 1000000 << " MB\n";
    // Generous bounds (a loaded machine, a sanitizer build): an index that is not used takes
    // a whole pass over the file, some hundred times longer.
    EXPECT_LT(list, 50);
    EXPECT_LT(find, 50);
    EXPECT_LT(customer, 50);
    EXPECT_LT(reprint, 100);
}

}  // namespace
}  // namespace quirva
