#pragma once
// What the journal's command-line jobs show: the listing of documents, the fields of the CSV
// rows (a document a row, or a line item a row), and the tax summary. The command glue
// writes them out through the CSV writer: each field marked as text from outside (guarded
// against formulas), a number, or a decimal (amounts and rates, which take a decimal comma).
#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "csv/csv_writer.hpp"
#include "journal/journal_store.hpp"

namespace quirva {

// Whole cents as a plain decimal: -1234.5 dollars is "-1234.50".
std::string cents_text(std::int64_t cents);
// The same with commas between groups of three, for the listings.
std::string money_text(std::int64_t cents);
// The text without the blanks around it.
std::string trimmed(std::string_view text);

// The columns and fields of a document's CSV row and of a line item's.
const std::vector<std::string>& document_columns();
// One-page documents are page 1 of 1 (the journal keeps 0 and 0 for them).
std::vector<CsvField> document_fields(const JournalEntry& entry);
const std::vector<std::string>& line_columns();
std::vector<CsvField> line_fields(const JournalEntry& entry, const JournalLine& line);

// What a document amounts to: the total due, but for a purchase order (which prints no
// total due) its sub total.
std::int64_t document_amount(JournalKind kind, std::int64_t sub_total, std::int64_t total_due);

// "" when the filter asks for nothing in particular, else " of kind ... from ... to ... by
// document date for customer ...". Without `with_kind`, the kind is left to the heading.
std::string filter_words(const JournalFilter& filter, bool with_kind = true);
// The heading's line that says which date the listing or the sums go by.
std::string date_basis_line(const JournalFilter& filter);
// The listing of --journal: a heading, a row a delivered document, newest first, and the
// count; then, apart, the prints that were not delivered with how they ended. A value wider
// than its column widens the column.
void list_documents(const JournalStore& store, const JournalFilter& filter, std::ostream& out);

// The sums of every rate together.
TaxSummaryRow tax_summary_total(const std::vector<TaxSummaryRow>& rows);
// The tax summary's CSV: its columns (the amount columns named after the kind: sales of
// invoices, purchases of purchase orders), and a row a rate and the total row "all".
std::vector<std::string> tax_summary_columns(JournalKind kind = JournalKind::invoice);
std::vector<std::vector<CsvField>> tax_summary_table(const std::vector<TaxSummaryRow>& rows);
// "Left out: ..." naming how many entries the sums leave out and why.
std::string left_out_line(const LeftOut& left_out);
// The tax summary for people: heading, a row a rate, the total row, what the columns mean
// and what was left out.
void write_tax_summary(const std::vector<TaxSummaryRow>& rows, const LeftOut& left_out,
                       const JournalFilter& filter, std::ostream& out);

}  // namespace quirva
