/*
 * Turns a stream of bytes into CSV rows through a sliding buffer. The constructor loads enough to
 * see the first line, passes a byte order mark and settles the separator; after that next() walks
 * the bytes with peek() and take(), and peek() calls fill() when the buffer runs short. The header
 * is not consumed by the separator search, so next() returns it as the first row. Buffer, position
 * and line number carry over from call to call, so rows can only be read forwards.
 */
#include "csv/csv_reader.hpp"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace quirva {

namespace {

// Bytes asked of the source at a time, and also how many used bytes may pile up in the buffer
// before fill() drops them.
constexpr std::size_t read_size = 65536;

// The separator of a first row: the one of comma, semicolon and tab that splits it into the
// most known column names. A spreadsheet in a European locale saves semicolons, since the
// comma is its decimal mark.
char find_separator(std::string_view line, const CsvReader::ColumnTest& is_column_name) {
    char best = ',';
    // Only a higher count replaces the comma, so a tie goes to the earlier candidate: comma, then
    // semicolon, then tab.
    int best_known = 0;
    for (char separator : {',', ';', '\t'}) {
        int known = 0;
        std::string field;
        bool quoted = false;
        for (char c : line) {
            if (c == '"') {
                // A doubled quote flips this twice and so leaves the state as it was; separators
                // inside quotes do not split the line.
                quoted = !quoted;
            } else if (c == separator && !quoted) {
                known += is_column_name && is_column_name(field);
                field.clear();
            } else if (c != '\r') {
                field += c;
            }
        }
        // The last name has no separator after it and is tested here. An empty test function
        // counts as no match.
        known += is_column_name && is_column_name(field);
        if (known > best_known) {
            best = separator;
            best_known = known;
        }
    }
    return best;
}

}  // namespace

// Only spaces are trimmed and only A to Z lowered; tabs and bytes above 127 stay as they are.
std::string lower_trimmed(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    }
    return out;
}

std::string row_text(long row) {
    return "row " + std::to_string(row);
}

// Only the header text is normalised, so the known names must be given in lower case and without
// outer spaces. The list is copied into the function, which may outlive the caller's vector.
CsvReader::ColumnTest CsvReader::one_of(const std::vector<std::string>& known_columns) {
    return [known_columns](std::string_view text) {
        return std::find(known_columns.begin(), known_columns.end(), lower_trimmed(text)) !=
               known_columns.end();
    };
}

CsvReader::CsvReader(Source source, const std::vector<std::string>& known_columns)
    : CsvReader(std::move(source), one_of(known_columns)) {}

CsvReader::CsvReader(std::string_view text, const std::vector<std::string>& known_columns)
    : CsvReader(text, one_of(known_columns)) {}

CsvReader::CsvReader(Source source, const ColumnTest& is_column_name) : source_(std::move(source)) {
    // Room for a byte order mark and a row of the greatest length, so the first line is normally
    // whole in the buffer when its separator is sought.
    fill(max_row_bytes + 3);
    if (buffer_.compare(0, 3, "\xEF\xBB\xBF") == 0) {
        pos_ = 3;
        byte_order_mark_ = true;
    }
    std::string_view start = std::string_view(buffer_).substr(pos_);
    std::size_t line_end = std::min(start.find('\n'), start.size());
    std::string_view first = start.substr(0, line_end);
    if (!first.empty() && first.back() == '\r') first.remove_suffix(1);
    // Excel may write its separator on a line of its own before the header: "sep=;".
    if (first.size() == 5 && first.substr(0, 4) == "sep=" &&
        std::string_view(",;\t").find(first[4]) != std::string_view::npos) {
        separator_ = first[4];
        // Steps over the line end too: for "sep=;" with CR LF, line_end is 6 and the position
        // moves by 7. The line still counts, so the header after it is row 2.
        pos_ += std::min(line_end + 1, start.size());
        ++line_;
        return;
    }
    separator_ = find_separator(first, is_column_name);
}

// The function keeps its own offset into the text and returns 0 once all of it is copied, which is
// how fill() learns of the end.
CsvReader::CsvReader(std::string_view text, const ColumnTest& is_column_name)
    : CsvReader(
          [text, at = std::size_t{0}](char* buffer, std::size_t n) mutable {
              std::size_t k = std::min(n, text.size() - at);
              std::memcpy(buffer, text.data() + at, k);
              at += k;
              return k;
          },
          is_column_name) {}

// Reads until `wanted` unread bytes are held or the source ends, so fewer may be there afterwards.
// It can move the buffer's contents, so no view into the buffer may be kept across a call.
void CsvReader::fill(std::size_t wanted) {
    while (!ended_ && buffer_.size() - pos_ < wanted) {
        if (pos_ >= read_size) {
            buffer_.erase(0, pos_);
            pos_ = 0;
        }
        std::size_t had = buffer_.size();
        buffer_.resize(had + read_size);
        std::size_t got = 0;
        try {
            got = source_(buffer_.data() + had, read_size);
        } catch (...) {
            // Takes back the room added for the read; otherwise its zero bytes would later be read
            // as data.
            buffer_.resize(had);
            throw;
        }
        buffer_.resize(had + got);
        if (got == 0) ended_ = true;
    }
}

// The byte `ahead` places on, without consuming it, or -1 at the end. The unsigned cast keeps a
// byte 0xFF apart from that -1.
int CsvReader::peek(std::size_t ahead) {
    if (buffer_.size() - pos_ <= ahead) fill(ahead + 1);
    if (buffer_.size() - pos_ <= ahead) return -1;
    return static_cast<unsigned char>(buffer_[pos_ + ahead]);
}

std::optional<CsvRow> CsvReader::next() {
    CsvRow row;
    std::string field;
    bool has_text = false;  // anything at all on the row, so that blank lines drop out
    std::size_t bytes = 0;
    auto take = [&] {
        // Quotes and separators count towards the limit as well: 8192 bytes pass, the next one
        // raises before it is consumed.
        if (++bytes > max_row_bytes) {
            throw std::invalid_argument(row_text(row.row) + ": The row is longer than " +
                                        std::to_string(max_row_bytes) +
                                        " bytes; no record takes so much.");
        }
        return static_cast<char>(buffer_[pos_++]);
    };
    auto end_field = [&] {
        row.fields.push_back(std::move(field));
        // A moved-from string has no certain content, and the next field must start empty.
        field.clear();
    };
    for (;;) {
        int c = peek();
        if (c < 0) {
            // A last row without a line end is still returned; a file that ends right after a line
            // end yields no extra row.
            if (!has_text) return std::nullopt;
            end_field();
            return row;
        }
        if (!has_text) row.row = line_;
        // Only a quote at the start of a field opens quoting; in ab"c it is an ordinary character.
        if (c == '"' && field.empty()) {
            // A quoted field: up to the closing quote, "" standing for one quote.
            long opened = line_;
            has_text = true;
            take();
            for (;;) {
                int q = peek();
                if (q < 0) {
                    throw std::invalid_argument(row_text(opened) +
                                                ": A quoted field is not closed.");
                }
                if (q == '"') {
                    // Looks one byte past the quote before consuming either: "a""b" gives a"b,
                    // while a single quote closes the field.
                    if (peek(1) == '"') {
                        take();
                        field += take();
                        continue;
                    }
                    take();
                    break;
                }
                char k = take();
                // A line end inside the quotes is kept; CR LF counts as one line.
                if (k == '\n' || (k == '\r' && peek() != '\n')) ++line_;
                field += k;
            }
            int after = peek();
            // Only a separator, a line end or the end of the text may follow, so the main loop's
            // next step ends this field.
            if (after >= 0 && after != separator_ && after != '\r' && after != '\n') {
                throw std::invalid_argument(row_text(row.row) +
                                            ": There is text after the closing quote of a field.");
            }
            continue;
        }
        if (c == separator_) {
            // A separator alone makes a row: with commas, the line "," gives two empty fields and
            // is not blank.
            has_text = true;
            take();
            end_field();
        } else if (c == '\r' || c == '\n') {
            ++pos_;
            if (c == '\r' && peek() == '\n') ++pos_;
            ++line_;
            if (has_text) {
                end_field();
                return row;
            }
            row.fields.clear();
            field.clear();
            bytes = 0;
        } else {
            has_text = true;
            field += take();
        }
    }
}

// Stops at the first row that cannot be read and returns the count up to there; rows after it are
// not counted.
long CsvReader::count_rest() {
    long rows = 0;
    try {
        while (next()) ++rows;
    } catch (const std::invalid_argument&) {
    }
    return rows;
}

std::vector<CsvRow> parse_csv(std::string_view text,
                              const std::vector<std::string>& known_columns) {
    CsvReader reader(text, known_columns);
    std::vector<CsvRow> rows;
    while (std::optional<CsvRow> row = reader.next()) rows.push_back(std::move(*row));
    return rows;
}

}  // namespace quirva
