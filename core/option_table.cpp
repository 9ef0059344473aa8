/*
 * Matches command-line words to rows and builds the help from the same rows. Parsing runs left to
 * right and calls a row's set as soon as its option is met, so settings made before a UsageError
 * stay made. Parsing and help leave the table unchanged; row order decides the order of the help.
 */
#include "core/option_table.hpp"

namespace quirva {

namespace {

constexpr std::size_t help_column = 21;

}  // namespace

void OptionTable::add(const std::vector<OptionRow>& rows) {
    rows_.insert(rows_.end(), rows.begin(), rows.end());
}

const OptionRow* OptionTable::find(const std::string& name) const {
    for (const OptionRow& row : rows_) {
        // Nameless rows are help lines and never match; of two rows with one name, the first wins.
        if (!row.name.empty() && row.name == name) return &row;
    }
    return nullptr;
}

void OptionTable::parse(const std::vector<std::string>& arguments) const {
    // The option whose argument may still come, as the next word that is no option.
    const OptionRow* waiting = nullptr;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& a = arguments[i];
        // A lone "-" is too short for an option and is handled as a plain word.
        const OptionRow* row = a.size() > 1 && a[0] == '-' ? find(a) : nullptr;
        if (row == nullptr) {
            if (a.size() > 1 && a[0] == '-') throw UsageError{"unknown option '" + a + "'"};
            if (waiting == nullptr) throw UsageError{"unexpected argument '" + a + "'"};
            // This row's set already ran with "" when its option was met, so it must bear a second
            // call that replaces the first.
            waiting->set(a);
            waiting = nullptr;
            continue;
        }
        switch (row->takes) {
            case take::nothing:
                row->set("");
                break;
            case take::value:
                if (i + 1 >= arguments.size()) throw UsageError{a + " needs a value"};
                // Stepping i keeps the value from being read again as an option: "--dir --repair"
                // makes "--repair" the value.
                row->set(arguments[++i]);
                break;
            case take::optional:
                if (i + 1 < arguments.size() && !arguments[i + 1].starts_with('-')) {
                    row->set(arguments[++i]);
                    // This also ends the wait of an earlier option that was still without its
                    // argument.
                    waiting = nullptr;
                } else {
                    row->set("");
                    waiting = row;
                }
                break;
        }
    }
}

void OptionTable::parse(int argc, char** argv) const {
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
    parse(arguments);
}

std::string OptionTable::help() const {
    std::string out;
    for (const OptionRow& row : rows_) {
        if (row.help.empty()) continue;
        if (row.name.empty()) {
            out += row.help + "\n";
            continue;
        }
        std::string left;
        left = row.shown;
        if (left.empty()) {
            left = row.name;
            if (row.takes == take::value) left += " " + row.argument;
            if (row.takes == take::optional) left += " [" + row.argument + "]";
        }
        left = "  " + left;
        std::string_view help = row.help;
        std::size_t end = help.find('\n');
        std::string_view first = help.substr(0, end);
        // Two spaces at least must separate the columns: "  --dir DIR" is 11 long and gets 10
        // spaces, while anything over 19 puts its help on the next line.
        if (left.size() + 2 <= help_column || first.empty()) {
            out += left;
            if (!first.empty()) out += std::string(help_column - left.size(), ' ');
            out += first;
        } else {
            out += left + "\n" + std::string(help_column, ' ') + std::string(first);
        }
        out += "\n";
        while (end != std::string_view::npos) {
            // end counts from the start of what remains, so the finished line and its newline are
            // cut off before the next search.
            help.remove_prefix(end + 1);
            end = help.find('\n');
            std::string_view line = help.substr(0, end);
            out += (line.empty() ? "" : std::string(help_column, ' ')) + std::string(line) + "\n";
        }
    }
    return out;
}

}  // namespace quirva
