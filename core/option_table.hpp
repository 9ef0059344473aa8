#pragma once
// One parser for the command line: a table of options, each row its name, its argument (if
// any, and whether it may be left out), its help line and what it sets. The help text is
// printed from the same table, so that the two never differ.
//
// Adding an option is one row, and its use where the job reads what the row set:
//   {"--as-of", "DATE", take::value, "the day the balances are taken on", set(o.as_of)},
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/error.hpp"

namespace quirva {

enum class take {
    nothing,   // --repair
    value,     // --dir DIR: the next argument, whatever it is
    optional,  // --check [DIR]: the next argument that does not start with '-', if any
};

struct OptionRow {
    std::string name;      // "--dir"; empty for a line of help alone
    std::string argument;  // "DIR", shown in the help; empty when it takes nothing
    take takes = take::nothing;
    // The help: its first line beside the option, more lines under it. Empty: not shown.
    std::string help;
    // What the option sets, given its value ("" for an option that takes nothing or an
    // optional argument not given). May throw UsageError for a value it does not take.
    std::function<void(const std::string& value)> set;
    // What the help shows in place of the name and argument, such as "--import CSV --into
    // CUSTn"; empty for the name and argument themselves.
    std::string shown = {};
};

// The usual "what it sets": a flag turned on, a value kept.
inline std::function<void(const std::string&)> set(bool& flag) {
    return [&flag](const std::string&) { flag = true; };
}
inline std::function<void(const std::string&)> set(std::string& text) {
    return [&text](const std::string& v) { text = v; };
}
inline std::function<void(const std::string&)> set(std::optional<std::string>& text) {
    return [&text](const std::string& v) { text = v; };
}

class OptionTable {
public:
    OptionTable() = default;
    explicit OptionTable(std::vector<OptionRow> rows) : rows_(std::move(rows)) {}
    // The rows of another table after these (the journal's options in the program's).
    void add(const std::vector<OptionRow>& rows);
    const std::vector<OptionRow>& rows() const { return rows_; }

    // Every argument taken in any order, each option by its row. A word that is no option
    // is the argument of the last option before it whose argument may be left out and was
    // (so "--check --repair DIR" reads as "--check DIR --repair"). Throws UsageError for an
    // unknown option, a missing value, or a word that belongs to no option.
    void parse(const std::vector<std::string>& arguments) const;
    void parse(int argc, char** argv) const;  // argv[0] is the program's name

    // The help of every row, options in a column of 19 with their help beside them.
    std::string help() const;

private:
    const OptionRow* find(const std::string& name) const;
    std::vector<OptionRow> rows_;
};

}  // namespace quirva
