#pragma once
// The command-line jobs on the document journal: lists and CSV for a spreadsheet or the
// accountant, the tax summary, and reprints byte for byte.
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "core/option_table.hpp"
#include "platform/path.hpp"

namespace quirva {

struct JournalOptions {
    bool journal = false;      // --journal
    bool csv = false;          // --csv
    bool lines = false;        // --lines
    bool tax_summary = false;  // --tax-summary
    std::optional<std::string> from, to, kind, customer;
    std::optional<std::string> by;       // --by printed|document: the date of --from and --to
    bool decimal_comma = false;          // --decimal-comma
    std::optional<char> separator;       // --separator, shared with --export
    std::optional<std::string> reprint;  // --reprint N
    std::optional<std::string> entry;    // --entry ID
    bool any() const {
        return journal || csv || lines || tax_summary || from || to || kind || customer || by ||
               decimal_comma || reprint || entry;
    }
};

// The journal's options as rows of the program's option table, setting `options`; their
// help comes with them.
std::vector<OptionRow> journal_option_rows(JournalOptions& options);

// Runs the job the options ask for. `printer_address` is where reprints go. Returns the exit
// status: 0 done, 1 failed or nothing found (nothing written then), 2 wrong use.
int journal_command(const Path& dir, const JournalOptions& options,
                    const std::string& printer_address, std::ostream& out, std::ostream& err);

// "YYYY-MM-DD" naming a real day.
bool is_iso_date(const std::string& text);

}  // namespace quirva
