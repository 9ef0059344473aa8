/*
 * Builds CSV rows in a fixed sequence: choose the cell's text by its kind, guard it if it counts
 * as text, then quote it for the separator. row() sends the result of row_text() to the stream, so
 * gathered and streamed rows are alike. The guard and its removal share starts_formula(), which is
 * what makes them exact opposites.
 */
#include "csv/csv_writer.hpp"

#include <ostream>

namespace quirva {

namespace {

// Leading apostrophes are skipped, so '=x counts too; a text of nothing but apostrophes does not.
bool starts_formula(std::string_view text) {
    std::size_t k = text.find_first_not_of('\'');
    return k != std::string_view::npos &&
           std::string_view("=+-@\t\r").find(text[k]) != std::string_view::npos;
}

// An optional minus, digits, and at most one decimal point between digits.
bool reads_as_number(std::string_view text) {
    // A lone minus, ".5", "5." and "+5" all fail, and row_text() then treats the field as text.
    if (!text.empty() && text.front() == '-') text.remove_prefix(1);
    if (text.empty()) return false;
    bool point = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '.' && !point && i > 0 && i + 1 < text.size()) {
            point = true;
        } else if (c < '0' || c > '9') {
            return false;
        }
    }
    return true;
}

}  // namespace

// Matches are exact: "Tab" gives nullopt.
std::optional<char> csv_separator_named(std::string_view name) {
    if (name == "," || name == ";" || name == "\t") return name[0];
    if (name == "tab" || name == "TAB") return '\t';
    return std::nullopt;
}

std::string csv_field(std::string_view text, char separator) {
    bool quote = text.find_first_of("\"\r\n") != std::string_view::npos ||
                 text.find(separator) != std::string_view::npos ||
                 (!text.empty() && (text.front() == ' ' || text.back() == ' '));
    if (!quote) return std::string(text);
    std::string out = "\"";
    for (char c : text) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

std::string guarded_cell(std::string_view text) {
    return starts_formula(text) ? "'" + std::string(text) : std::string(text);
}

std::string unguarded_cell(std::string_view cell) {
    // Removes one apostrophe, and only where the guard could have put it: ''=x becomes '=x, while
    // 'hello stays whole.
    if (!cell.empty() && cell.front() == '\'' && starts_formula(cell)) cell.remove_prefix(1);
    return std::string(cell);
}

CsvWriter::CsvWriter(std::ostream& out, CsvOptions options) : out_(out), options_(options) {}

std::string CsvWriter::row_text(const std::vector<CsvField>& fields) const {
    std::string line;
    bool first = true;
    for (const CsvField& f : fields) {
        if (!first) line += options_.separator;
        first = false;
        std::string cell;
        // A number or an amount that does not read as one is outside text after all.
        if (f.kind == CsvField::Kind::text || !reads_as_number(f.text)) {
            cell = guarded_cell(f.text);
        } else {
            cell = f.text;
            if (f.kind == CsvField::Kind::money && options_.decimal_comma) {
                // Must come before csv_field(), which then sees the new comma and quotes 1234,50
                // when the separator is a comma too.
                for (char& c : cell) {
                    if (c == '.') c = ',';
                }
            }
        }
        line += csv_field(cell, options_.separator);
    }
    return line + "\r\n";
}

void CsvWriter::row(const std::vector<CsvField>& fields) {
    out_ << row_text(fields);
}

void CsvWriter::row(std::initializer_list<CsvField> fields) {
    row(std::vector<CsvField>(fields));
}

}  // namespace quirva
