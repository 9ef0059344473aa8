#pragma once
// The command-line jobs on money owed: payments against printed invoices and their list,
// what is open, the aging, and the printed statement of account.
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "app/journal_commands.hpp"
#include "core/option_table.hpp"
#include "platform/clock.hpp"
#include "platform/path.hpp"

namespace quirva {

struct MoneyOptions {
    std::optional<std::string> payment;  // --payment N
    std::optional<std::string> amount, date, note;
    bool payments = false;                            // --payments
    std::optional<std::string> void_payment;          // --void-payment ID
    bool open_items = false;                          // --open-items
    bool aging = false;                               // --aging
    std::optional<std::string> as_of;                 // --as-of DATE
    std::optional<std::string> statement_of_account;  // --statement-of-account CODE
    bool decimal_comma = false;                       // --decimal-comma
    bool any() const {
        return payment || amount || date || note || payments || void_payment || open_items ||
               aging || as_of || statement_of_account;
    }
    // The jobs that write the journal, and so take the directory's lock.
    bool writes() const { return payment || void_payment || statement_of_account; }
};

std::vector<OptionRow> money_option_rows(MoneyOptions& options);

// What the jobs share with the journal's options: --customer, --from, --to, --csv, --entry,
// --decimal-comma; and the CSV separator and the printer.
struct MoneyContext {
    const JournalOptions& journal;
    std::optional<char> separator;
    std::string printer_spec;
    const Clock& clock;
};

// Runs the job the options ask for; exit status 0. Throws CommandFailure (nothing written)
// or UsageError.
int money_command(const Path& dir, const MoneyOptions& options, const MoneyContext& context,
                  std::ostream& out);

}  // namespace quirva
