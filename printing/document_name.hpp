#pragma once
// The name of a printed document, for the PDF file it goes into, the CUPS job title, the
// journal and the after-print line: "INVOICE-1001-ACME01", "PURCHASE-ORDER-1002-ACME01",
// "STATEMENT-ACME01-2026-12-20"; without a customer code "INVOICE-1001" and "STATEMENT".
#include <optional>
#include <string>
#include <string_view>

#include "journal/journal_store.hpp"

namespace quirva {

// `code` is the customer code as stored (code page 437, padded with spaces); `printed_day`
// the day of printing as "YYYY-MM-DD", used for statements, which carry no number.
std::string document_name(JournalKind kind, std::optional<long> number, std::string_view code,
                          std::string_view printed_day);

// A customer code made fit for a file name: letters, digits, '-' and '_' kept, every other
// run of characters one '_', none at either end. Empty when nothing is left.
std::string file_name_code(std::string_view code);

// The after-print line, "Printed INVOICE-1001-ACME01 to PDF INVOICE-1001-ACME01.pdf", in at
// most `width` characters. Where the whole line does not fit, the destination matters more
// (the file's name already carries the document's): "Printed to PDF INVOICE-1001-...pdf";
// a destination longer than that keeps its end, where the file's name is, after "...".
std::string printed_note(std::string_view name, std::string_view destination,
                         std::size_t width);

}  // namespace quirva
