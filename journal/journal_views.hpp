#pragma once
// The SQL views of JOURNAL.DB, for the user's own reports with any SQLite tool: the books as
// an accountant reads them, in decimal dollars, one row per delivered, current document.
// Each view is one entry of a list; the store (re)creates every view of the list whose
// definition differs from the file's when it opens the journal for writing, so a journal
// written by this version always carries the views of this version.
#include <string>
#include <vector>

namespace quirva {

class Database;

struct JournalView {
    const char* name;
    std::string select;  // the view's SELECT
};

// Every view, in the order they are made (a view may read the ones before it).
const std::vector<JournalView>& journal_views();

// The condition of a delivered entry of the table `entries` (or its alias): its print ended
// as printed, or a later print of the same copy ("Prt Same One") did.
std::string delivered_condition(const std::string& entries = "entries");

// What the journal counts as one document: the delivered (printed) current entries, the
// pages of a multi-page document together. `where` adds conditions on the entries (the
// table is `entries`); `money` turns a sum of whole cents into a column: "{}" stands for the
// sum. Columns: kind, number, document_date, date_as_printed, printed_at, customer_code,
// customer_name, record_file, record_number, pages, tax_rate, then the money (sub_total,
// discount, taxable_total, sales_tax, ship_hand, amount_paid, total_due), then entry_id.
std::string delivered_documents_select(const std::string& where, const std::string& money);
// The same documents with only their tax rate and sums (cents): what the tax summary adds up,
// without the texts a listing needs. `where` stands in it twice: its values are bound twice,
// one after the other.
std::string delivered_sums_select(const std::string& where);

// Makes the views of the list that the file lacks or holds in another form; writes nothing
// when they are all as they should be.
void ensure_journal_views(Database& db);

}  // namespace quirva
