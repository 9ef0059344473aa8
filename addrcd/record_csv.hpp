#pragma once
// Address records as CSV (RFC 4180): the export of a record file and the all-or-nothing
// import of a CSV file into one. The CSV is UTF-8; the record file is code page 437.
#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "addrcd/record_book.hpp"

namespace quirva::addrcd {

// The CSV rows of a text: fields unquoted, with the row (from 1) each starts on. Raises
// std::invalid_argument naming the row of a quoted field left open or of text after a
// closing quote. A UTF-8 byte order mark at the start is passed over; blank lines are
// left out.
struct CsvRow {
    long row = 0;
    std::vector<std::string> fields;
};
std::vector<CsvRow> parse_csv(std::string_view text);
// One field as written: in double quotes (inner quotes doubled) when it holds a comma, a
// quote, a line end, or a space at either end.
std::string csv_field(std::string_view text);

// The header row and one row per record that is not empty (an empty record has a blank
// code), with the record number first, trailing spaces left out, lines ending in CR LF.
std::string export_csv(const RecordBook& book);

struct ImportResult {
    std::vector<std::string> problems;  // "row 4: ...", nothing written when any
    long written = 0;                   // records taken from the CSV
    long replaced = 0;                  // of them, records that held something before
};
// Checks every row of `csv` and, when all are good, puts them into `book`: rows with a
// number replace that record, rows without one take the next free numbers. With a
// problem anywhere, `book` is left as it was.
ImportResult import_csv(std::string_view csv, RecordBook& book);

// The command-line jobs. Both return the exit status: 0 done, 1 failed, 2 wrong use.
int export_command(const std::filesystem::path& dir, const std::string& file, std::ostream& out,
                   std::ostream& err);
int import_command(const std::filesystem::path& dir, const std::optional<std::string>& csv_path,
                   const std::optional<std::string>& file, std::ostream& out, std::ostream& err);

}  // namespace quirva::addrcd
