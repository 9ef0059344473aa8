#pragma once
// The printed form of a statement of account, through the printer channel as every document
// is printed: 80 columns, code page 437, CR LF line ends, and the end of the sheet as the
// setup asks (a form feed for a laser printer, else the document line feeds).
#include <string>

#include "core/setup_record.hpp"
#include "journal/account_statement.hpp"
#include "platform/files.hpp"
#include "platform/printers/typeset_page.hpp"

namespace quirva {

class PrinterChannel;

struct AccountPrintSettings {
    bool laser = false;     // the setup's laser printer setting is "Y"
    double line_feeds = 0;  // the setup's document line feeds, for other printers
    int margin = 5;         // the column addresses start at
};

// Prints one copy of the statement.
void print_account_statement(PrinterChannel& printer, const AccountStatement& statement,
                             const AccountPrintSettings& settings);
// The bytes of one copy, as the printer gets them.
std::string account_statement_bytes(const AccountStatement& statement,
                                    const AccountPrintSettings& settings);

// The statement as the typeset style draws it, for the printers that lay documents out
// themselves: the letterhead and logo as on every typeset page, an item an open invoice (its
// amount as the price, its balance as the amount) and a payment of the last 30 days, and
// the aging and the balance due as the totals. `printed_at` is the time of printing.
TypesetPage account_typeset_page(const AccountStatement& statement, const SetupRecord& setup,
                                 const DataDirectory& dir, const std::string& printed_at);

}  // namespace quirva
