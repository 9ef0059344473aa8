#pragma once
// CSV (RFC 4180) read one row at a time from a source of bytes.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quirva {

// One CSV row: its fields unquoted, with the line (from 1) it starts on.
struct CsvRow {
    long row = 0;
    std::vector<std::string> fields;
};

// CSV rows read one at a time, so that a file of any length costs the memory of one row.
// The field separator (comma, semicolon or tab) is the one that splits the first row into
// the most of `known_columns` (names compared without case and surrounding spaces); a comma
// when none does. An Excel "sep=;" line before the header decides it instead. A UTF-8 byte
// order mark at the start is passed over; blank lines are left out.
class CsvReader {
public:
    // Fills a buffer with up to n bytes, 0 at the end.
    using Source = std::function<std::size_t(char* buffer, std::size_t n)>;
    // No row of the files this program reads comes near this.
    static constexpr std::size_t max_row_bytes = 8192;

    explicit CsvReader(Source source, const std::vector<std::string>& known_columns = {});
    // Over a text that outlives the reader.
    explicit CsvReader(std::string_view text, const std::vector<std::string>& known_columns = {});
    // Whether a header field names a column, for readers whose names are not a plain list
    // (names with other spellings).
    using ColumnTest = std::function<bool(std::string_view name)>;
    CsvReader(Source source, const ColumnTest& is_column_name);
    CsvReader(std::string_view text, const ColumnTest& is_column_name);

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
    static ColumnTest one_of(const std::vector<std::string>& known_columns);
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
std::vector<CsvRow> parse_csv(std::string_view text,
                              const std::vector<std::string>& known_columns = {});

// A header name as it is compared: without case and surrounding spaces.
std::string lower_trimmed(std::string_view text);

// "row N", as messages name a row.
std::string row_text(long row);

}  // namespace quirva
