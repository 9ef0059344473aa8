#pragma once
// Address records as CSV (RFC 4180): the export of a record file and the all-or-nothing
// import of a CSV file into one, in named steps: read the rows, map the header, decode each
// row, check the rows against the file, plan what changes, write. The record file is code page 437; the CSV is UTF-8, or
// Windows-1252 when a spreadsheet saved it so.
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "addrcd/record_book.hpp"
#include "platform/path.hpp"
#include "csv/csv_reader.hpp"
#include "csv/csv_writer.hpp"
#include "csv/text_reading.hpp"

namespace quirva::addrcd {

// The reader, the writer and the encodings are the csv/ library's; the names stay at hand.
using quirva::csv_field;
using quirva::CsvReader;
using quirva::CsvRow;
using quirva::guarded_cell;
using quirva::unguarded_cell;

// The column names of a record file's CSV, "number" first.
const std::vector<std::string>& record_columns();
// A reader of a record file's CSV, its separator found from these column names and the
// other names an import understands (column_names.hpp).
CsvReader record_csv_reader(CsvReader::Source source);
// Every row of a text, as the import reads it.
std::vector<CsvRow> parse_csv(std::string_view text);

// The header row and one row per record that is not empty (an empty record has a blank
// code), with the record number first, trailing spaces left out, lines ending in CR LF.
std::string export_csv(const RecordBook& book, char separator = ',');

struct ImportOptions {
    std::optional<TextEncoding> encoding;  // --encoding; found from the file when not given
    bool transliterate = false;            // letters without a code page 437 form as plain ones
};

struct ImportResult {
    std::vector<std::string> problems;  // "row 4: ...", nothing written when any
    std::vector<std::string> notes;     // worth knowing, but no reason to write nothing
    long replaced = 0;                  // records that held something else before
    long added = 0;                     // rows put at a record that was free
    long unchanged = 0;                 // rows the same as the record they name
    long kept = 0;                      // records in use that no row names, left as they were
    bool windows_1252 = false;          // read as Windows-1252 (reading.encoding)
    TextReading reading;                // how the bytes were read, and why
    std::vector<long> zip_rows;         // rows whose ZIP code was given its leading zeros
    char separator = ',';
    long written() const { return replaced + added; }
};
// Checks every row and, when all are good, puts them into `book`. A row names its record
// by its number when it gives one, else by its code (a code no record has makes a new
// record at the next free number). With a problem anywhere, `book` is left as it was. At
// most 1000 records and 100 problems are read; the rest of a longer file is counted.
// A row without a record number matches the record with its code without regard to case and
// surrounding spaces, as the journal compares codes; such a record keeps its code.
ImportResult import_csv(CsvReader& reader, RecordBook& book, const ImportOptions& options = {});
ImportResult import_csv(std::string_view csv, RecordBook& book, const ImportOptions& options = {});

// The command-line jobs. Both return the exit status: 0 done, 1 failed; a wrong record
// file name or a missing --into is a UsageError.
int export_command(const Path& dir, const std::string& file, char separator,
                   std::ostream& out, std::ostream& err);
// With `dry_run`, everything is read and checked and the summary shown, and nothing is
// written.
int import_command(const Path& dir, const std::optional<std::string>& csv_path,
                   const std::optional<std::string>& file, bool dry_run,
                   const ImportOptions& options, std::ostream& out, std::ostream& err);

}  // namespace quirva::addrcd
