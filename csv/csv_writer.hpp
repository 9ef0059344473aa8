#pragma once
// The one writer of every CSV the program makes: rows of fields, each field marked as text
// (guarded against spreadsheet formulas), a number, or an amount of money.
//
//   CsvWriter csv(out, {.separator = ';', .decimal_comma = true});
//   csv.row({"number", "customer", "total_due"});           // a header: texts
//   csv.row({CsvField::number("1001"), "BAKER01", CsvField::money("1234.50")});
//   // 1001;BAKER01;1234,50
#include <initializer_list>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quirva {

// The separator a user names: ",", ";", "tab" (or a tab itself); nullopt for anything else.
std::optional<char> csv_separator_named(std::string_view name);

struct CsvOptions {
    char separator = ',';        // ',' ';' or '\t'
    bool decimal_comma = false;  // money written 1234,50 instead of 1234.50
};

struct CsvField {
    enum class Kind { text, number, money };
    // Texts from outside (names, addresses, notes): written with the formula guard.
    CsvField(std::string_view text_) : text(text_) {}
    CsvField(const std::string& text_) : text(text_) {}
    CsvField(const char* text_) : text(text_) {}
    // A number the program made (an id, a count, a rate): written as it is, so that a
    // spreadsheet takes it as a number, as long as it reads as one; otherwise as a text.
    static CsvField number(std::string_view digits) { return {digits, Kind::number}; }
    // An amount of money as the program writes it, "-1234.50": its decimal point becomes a
    // comma when the writer is asked for decimal commas.
    static CsvField money(std::string_view amount) { return {amount, Kind::money}; }

    std::string text;
    Kind kind = Kind::text;

private:
    CsvField(std::string_view text_, Kind kind_) : text(text_), kind(kind_) {}
};

class CsvWriter {
public:
    explicit CsvWriter(std::ostream& out, CsvOptions options = {});

    const CsvOptions& options() const { return options_; }
    // One row, its fields in order, ended by CR LF.
    void row(const std::vector<CsvField>& fields);
    void row(std::initializer_list<CsvField> fields);
    // A row as it would be written, for callers that gather the output first.
    std::string row_text(const std::vector<CsvField>& fields) const;

private:
    std::ostream& out_;
    CsvOptions options_;
};

// One field as written: in double quotes (inner quotes doubled) when it holds the
// separator, a quote, a line end, or a space at either end.
std::string csv_field(std::string_view text, char separator = ',');
// A spreadsheet takes a cell that starts with = + - @ tab or CR for a formula: such a text
// is written with an apostrophe before it, which the import takes off again. A text that
// starts with apostrophes before one of those gets one more, so that it comes back whole.
std::string guarded_cell(std::string_view text);
std::string unguarded_cell(std::string_view cell);

}  // namespace quirva
