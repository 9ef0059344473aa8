#pragma once
// A journal the size of a busy shop's over years, made quickly for the scale test and the
// bench: one invoice recorded by the store, then copied by SQLite itself in one transaction
// (filling is not what is measured): numbers 1 to `count`, printed a quarter of an hour
// apart over three years, for a thousand customers.
#include <sqlite3.h>

#include <filesystem>
#include <string>

#include "journal/journal_store.hpp"

namespace quirva::testing {

// An invoice of five lines as the journal keeps it, with `copy_bytes` bytes of print.
inline JournalEntry scale_sample_entry(std::size_t copy_bytes = 2400) {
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
    e.bytes = std::string(copy_bytes, 'x');
    return e;
}

// Fills the journal of `dir` with copies of `first`; the empty text, or SQLite's message
// when it failed.
inline std::string fill_journal_with(const std::filesystem::path& dir, long count,
                                     const JournalEntry& first) {
    std::filesystem::create_directories(dir);
    JournalStore(dir).record(first);
    if (count <= 1) return {};
    sqlite3* db = nullptr;
    if (sqlite3_open((dir / journal_file_name).c_str(), &db) != SQLITE_OK) {
        sqlite3_close(db);
        return "cannot open the journal";
    }
    const std::string sql =
        "BEGIN;"
        "WITH RECURSIVE k(i) AS (SELECT 2 UNION ALL SELECT i + 1 FROM k WHERE i < " +
        std::to_string(count) +
        ")"
        " INSERT INTO entries (kind, number, date_text, printed_at, record_file, record_number,"
        " customer_code, customer_name, address, ship_to, terms, sub_total, discount_percent,"
        " discount, tax_rate, taxable_total, sales_tax, ship_hand, amount_paid, total_due,"
        " message, page, page_count, copies, printer, outcome, error_number, document_date,"
        " effective_date)"
        " SELECT kind, i, date_text,"
        " datetime('2024-01-01 09:00:00', '+' || (i * 900) || ' seconds'), record_file,"
        " record_number, printf('C%04d', i % 1000), printf('Customer %04d', i % 1000), address,"
        " ship_to, terms, sub_total, discount_percent, discount, tax_rate, taxable_total,"
        " sales_tax, ship_hand, amount_paid, total_due + i, message, page, page_count, copies,"
        " printer, outcome, error_number, document_date,"
        " coalesce(document_date, date(datetime('2024-01-01 09:00:00', '+' || (i * 900) ||"
        " ' seconds'))) FROM entries, k WHERE id = 1;"
        "INSERT INTO lines SELECT e.id, l.slot, l.qty, l.description, l.unit_price, l.tax_flag,"
        " l.extension FROM entries e, lines l WHERE e.id > 1 AND l.entry_id = 1;"
        "INSERT INTO printed_copies SELECT e.id, c.bytes, c.copy_format, c.copy_length,"
        " c.copy_sha256 FROM entries e, printed_copies c"
        " WHERE e.id > 1 AND c.entry_id = 1;"
        "COMMIT;";
    char* error = nullptr;
    std::string failure;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
        failure = error ? error : "the journal could not be filled";
    }
    sqlite3_free(error);
    sqlite3_close(db);
    return failure;
}

// Fills the journal of `dir`; the empty text, or SQLite's message when it failed.
inline std::string fill_journal(const std::filesystem::path& dir, long count,
                                std::size_t copy_bytes = 2400) {
    return fill_journal_with(dir, count, scale_sample_entry(copy_bytes));
}

}  // namespace quirva::testing
