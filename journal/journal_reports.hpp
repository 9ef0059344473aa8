#pragma once
// What the journal's command-line jobs show: the listing of documents, the fields of the CSV
// rows (a document a row, or a line item a row), and the tax summary. The command glue
// writes them out; CSV quoting is the writer's.
#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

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
std::vector<std::string> document_fields(const JournalEntry& entry);
const std::vector<std::string>& line_columns();
std::vector<std::string> line_fields(const JournalEntry& entry, const JournalLine& line);

// "" when the filter asks for nothing in particular, else " from ... of kind ...".
std::string filter_words(const JournalFilter& filter);
// The listing of --journal: a heading, a row a document, newest first, and the count.
void list_documents(const JournalStore& store, const JournalFilter& filter, std::ostream& out);

// The sums of every rate together.
TaxSummaryRow tax_summary_total(const std::vector<TaxSummaryRow>& rows);
// The tax summary's CSV: its columns, and a row a rate and the total row "all".
const std::vector<std::string>& tax_summary_columns();
std::vector<std::vector<std::string>> tax_summary_table(const std::vector<TaxSummaryRow>& rows);
// The tax summary for people: heading, a row a rate, the total row and what the columns mean.
void write_tax_summary(const std::vector<TaxSummaryRow>& rows, const JournalFilter& filter,
                       std::ostream& out);

}  // namespace quirva
