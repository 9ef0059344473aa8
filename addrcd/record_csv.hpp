#pragma once
// Address records as CSV (RFC 4180): the export of a record file and the all-or-nothing
// import of a CSV file into one. The record file is code page 437; the CSV is UTF-8, or
// Windows-1252 when a spreadsheet saved it so.
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "addrcd/record_book.hpp"
#include "addrcd/text_reading.hpp"

namespace quirva::addrcd {

// One CSV row: its fields unquoted, with the line (from 1) it starts on.
struct CsvRow {
    long row = 0;
    std::vector<std::string> fields;
};

// CSV rows read one at a time from a source of bytes, so that a file of any length costs
// the memory of one row. The field separator (comma, semicolon or tab) is the one that
// splits the first row into the most column names this program knows; a comma when none
// does. A UTF-8 byte order mark at the start is passed over; blank lines are left out.
class CsvReader {
public:
    // Fills a buffer with up to n bytes, 0 at the end.
    using Source = std::function<std::size_t(char* buffer, std::size_t n)>;
    // No record's row comes near this; a longer one is not a record file's CSV.
    static constexpr std::size_t max_row_bytes = 8192;

    explicit CsvReader(Source source);
    // Over a text that outlives the reader.
    explicit CsvReader(std::string_view text);

    char separator() const { return separator_; }
    bool had_byte_order_mark() const { return byte_order_mark_; }
    // The next row that is not blank; nullopt after the last. Raises std::invalid_argument
    // naming the row of a quoted field left open, of text after a closing quote, or of a row
    // longer than max_row_bytes.
    std::optional<CsvRow> next();
    // Passes over the rest, returning how many rows that are not blank it held (as far as
    // it can be read as CSV).
    long count_rest();

private:
    int peek(std::size_t ahead = 0);
    void fill(std::size_t wanted);
    Source source_;
    std::string buffer_;
    std::size_t pos_ = 0;
    bool ended_ = false;
    long line_ = 1;
    char separator_ = ',';
    bool byte_order_mark_ = false;
};

// Every row of a text.
std::vector<CsvRow> parse_csv(std::string_view text);
// One field as written: in double quotes (inner quotes doubled) when it holds the
// separator, a quote, a line end, or a space at either end.
std::string csv_field(std::string_view text, char separator = ',');
// A spreadsheet takes a cell that starts with = + - @ tab or CR for a formula: such a text
// is written with an apostrophe before it, which import_csv takes off again. A text that
// starts with apostrophes before one of those gets one more, so that it comes back whole.
std::string guarded_cell(std::string_view text);
std::string unguarded_cell(std::string_view cell);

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

// The command-line jobs. Both return the exit status: 0 done, 1 failed, 2 wrong use.
int export_command(const std::filesystem::path& dir, const std::string& file, char separator,
                   std::ostream& out, std::ostream& err);
// With `dry_run`, everything is read and checked and the summary shown, and nothing is
// written.
int import_command(const std::filesystem::path& dir, const std::optional<std::string>& csv_path,
                   const std::optional<std::string>& file, bool dry_run,
                   const ImportOptions& options, std::ostream& out, std::ostream& err);

}  // namespace quirva::addrcd
