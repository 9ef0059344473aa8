#pragma once
// The printed form of a statement of account, through the printer channel as every document
// is printed: 80 columns, code page 437, CR LF line ends, and the end of the sheet as the
// setup asks (a form feed for a laser printer, else the document line feeds).
#include <string>

#include "journal/account_statement.hpp"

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

}  // namespace quirva
