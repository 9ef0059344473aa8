#include "addrcd/record_csv.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <map>
#include <ostream>
#include <stdexcept>

#include "addrcd/column_names.hpp"
#include "addrcd/field_rules.hpp"
#include "addrcd/spreadsheet_zip.hpp"
#include "addrcd/transliteration.hpp"
#include "basic/cp437.hpp"
#include "platform/error.hpp"
#include "platform/files.hpp"

namespace quirva::addrcd {

namespace {

constexpr const char* column_names[] = {"number", "code", "name", "addr", "city", "opt", "zip"};
constexpr std::size_t most_problems = 100;
constexpr std::size_t read_size = 65536;

std::string lower_trimmed(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    }
    return out;
}

bool is_column_name(std::string_view text) {
    return import_column_named(text).has_value();
}

// The separator of a first row: the one of comma, semicolon and tab that splits it into the
// most known column names. A spreadsheet in a European locale saves semicolons, since the
// comma is its decimal mark.
char find_separator(std::string_view line) {
    char best = ',';
    int best_known = 0;
    for (char separator : {',', ';', '\t'}) {
        int known = 0;
        std::string field;
        bool quoted = false;
        for (char c : line) {
            if (c == '"') {
                quoted = !quoted;
            } else if (c == separator && !quoted) {
                known += is_column_name(field);
                field.clear();
            } else if (c != '\r') {
                field += c;
            }
        }
        known += is_column_name(field);
        if (known > best_known) {
            best = separator;
            best_known = known;
        }
    }
    return best;
}

std::string row_text(long row) {
    return "row " + std::to_string(row);
}

}  // namespace

CsvReader::CsvReader(Source source) : source_(std::move(source)) {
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
        pos_ += std::min(line_end + 1, start.size());
        ++line_;
        return;
    }
    separator_ = find_separator(first);
}

CsvReader::CsvReader(std::string_view text)
    : CsvReader([text, at = std::size_t{0}](char* buffer, std::size_t n) mutable {
          std::size_t k = std::min(n, text.size() - at);
          std::memcpy(buffer, text.data() + at, k);
          at += k;
          return k;
      }) {}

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
            buffer_.resize(had);
            throw;
        }
        buffer_.resize(had + got);
        if (got == 0) ended_ = true;
    }
}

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
        if (++bytes > max_row_bytes) {
            throw std::invalid_argument(row_text(row.row) + ": The row is longer than " +
                                        std::to_string(max_row_bytes) +
                                        " bytes; no record takes so much.");
        }
        return static_cast<char>(buffer_[pos_++]);
    };
    auto end_field = [&] {
        row.fields.push_back(std::move(field));
        field.clear();
    };
    for (;;) {
        int c = peek();
        if (c < 0) {
            if (!has_text) return std::nullopt;
            end_field();
            return row;
        }
        if (!has_text) row.row = line_;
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
            if (after >= 0 && after != separator_ && after != '\r' && after != '\n') {
                throw std::invalid_argument(row_text(row.row) +
                                            ": There is text after the closing quote of a field.");
            }
            continue;
        }
        if (c == separator_) {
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

long CsvReader::count_rest() {
    long rows = 0;
    try {
        while (next()) ++rows;
    } catch (const std::invalid_argument&) {
    }
    return rows;
}

std::vector<CsvRow> parse_csv(std::string_view text) {
    CsvReader reader(text);
    std::vector<CsvRow> rows;
    while (std::optional<CsvRow> row = reader.next()) rows.push_back(std::move(*row));
    return rows;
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

namespace {

bool starts_formula(std::string_view text) {
    std::size_t k = text.find_first_not_of('\'');
    return k != std::string_view::npos &&
           std::string_view("=+-@\t\r").find(text[k]) != std::string_view::npos;
}

}  // namespace

std::string guarded_cell(std::string_view text) {
    return starts_formula(text) ? "'" + std::string(text) : std::string(text);
}

std::string unguarded_cell(std::string_view cell) {
    if (!cell.empty() && cell.front() == '\'' && starts_formula(cell)) cell.remove_prefix(1);
    return std::string(cell);
}

namespace {

std::string header_line(char separator) {
    std::string line;
    for (const char* name : column_names) {
        if (!line.empty()) line += separator;
        line += name;
    }
    return line + "\r\n";
}

std::string exported_text(const std::string& stored) {
    return cp437_to_utf8(shown_text(trim_padding(stored)));
}

}  // namespace

std::string export_csv(const RecordBook& book, char separator) {
    std::string out = header_line(separator);
    for (long n = 1; n <= book.record_count(); ++n) {
        AddressRecord r = book.record(n);
        if (is_blank(r.code)) continue;
        out += std::to_string(n);
        for (Field f : all_fields) {
            out += separator;
            const std::string& stored = field_of(r, f);
            std::string text =
                f == Field::zip ? cp437_to_utf8(shown_zip(stored)) : exported_text(stored);
            out += csv_field(guarded_cell(text), separator);
        }
        out += "\r\n";
    }
    return out;
}

namespace {

// How a UTF-8 sequence at the start of a text stands.
enum class Utf8 { character, overlong, no_character, malformed };
struct Sequence {
    Utf8 kind = Utf8::malformed;
    std::size_t length = 1;
    char32_t code_point = 0;
};

Sequence utf8_sequence(std::string_view text) {
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    unsigned char lead = byte(0);
    if (lead < 0x80) return {Utf8::character, 1, lead};
    std::size_t length = (lead & 0xE0) == 0xC0   ? 2
                         : (lead & 0xF0) == 0xE0 ? 3
                         : (lead & 0xF8) == 0xF0 ? 4
                                                 : 0;
    if (length == 0 || text.size() < length) return {};
    char32_t code_point = lead & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k) {
        if ((byte(k) & 0xC0) != 0x80) return {};
        code_point = (code_point << 6) | (byte(k) & 0x3F);
    }
    static constexpr char32_t lowest[] = {0, 0, 0x80, 0x800, 0x10000};
    // A character written in more bytes than it needs (C0 AF for "/") is the classic way
    // past a check that looks at the bytes; it is never taken for the character.
    if (code_point < lowest[length]) return {Utf8::overlong, length, code_point};
    if ((code_point >= 0xD800 && code_point <= 0xDFFF) || code_point > 0x10FFFF) {
        return {Utf8::no_character, length, code_point};
    }
    return {Utf8::character, length, code_point};
}

// The characters of Windows-1252 from 0x80 to 0x9F; 0 where it has none. From 0xA0 it is
// Latin-1, the first 256 code points.
constexpr char32_t windows_1252_high[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

std::string hex_bytes(std::string_view bytes) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (char c : bytes) {
        auto b = static_cast<unsigned char>(c);
        if (!out.empty()) out += ' ';
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

// A letter taken in its plain form: the letter as UTF-8, and the plain form.
struct PlainLetter {
    std::string letter;
    std::string_view plain;
};

// A CSV field in code page 437, or the reason it has none. With `plain_letters`, a
// character without a code page 437 form that has a plain one is taken so, and noted there.
std::optional<std::string> to_cp437(std::string_view text, bool windows_1252, std::string& problem,
                                    std::vector<PlainLetter>* plain_letters = nullptr) {
    std::string out;
    while (!text.empty()) {
        char32_t code_point = 0;
        std::size_t length = 1;
        if (windows_1252) {
            auto b = static_cast<unsigned char>(text[0]);
            code_point = b >= 0x80 && b < 0xA0 ? windows_1252_high[b - 0x80] : b;
            if (code_point == 0) {
                problem = "The byte " + hex_bytes(text.substr(0, 1)) +
                          " is no character of Windows-1252.";
                return std::nullopt;
            }
        } else {
            Sequence s = utf8_sequence(text);
            length = s.length;
            std::string bytes = hex_bytes(text.substr(0, length));
            switch (s.kind) {
                case Utf8::malformed:
                    problem = "It is not UTF-8 text: the byte " + bytes + " starts no character.";
                    return std::nullopt;
                case Utf8::overlong:
                    problem = "It is not UTF-8 text: the bytes " + bytes +
                              " are an overlong form, which is never taken.";
                    return std::nullopt;
                case Utf8::no_character:
                    problem = "It is not UTF-8 text: the bytes " + bytes + " are no character.";
                    return std::nullopt;
                case Utf8::character:
                    break;
            }
            code_point = s.code_point;
        }
        if (code_point < 32 || code_point == 127) {
            problem = code_point == '\n' || code_point == '\r'
                          ? "A record field cannot hold a line break."
                          : "A record field cannot hold a control character.";
            return std::nullopt;
        }
        int byte = unicode_to_cp437(code_point);
        if (byte < 0) {
            std::string shown;
            append_utf8(shown, code_point);
            std::optional<std::string_view> plain = plain_form(code_point);
            if (plain && plain_letters) {
                plain_letters->push_back({shown, *plain});
                out += *plain;
                text.remove_prefix(length);
                continue;
            }
            problem = "The character \"" + shown + "\" has no code page 437 form";
            if (plain) {
                problem += "; --transliterate stores it as \"" + std::string(*plain) + "\".";
            } else {
                problem += plain_letters ? ", nor a plain one." : ".";
            }
            return std::nullopt;
        }
        out += static_cast<char>(byte);
        text.remove_prefix(length);
    }
    return out;
}

// A field of the file as it shows in a message: UTF-8, its line ends as spaces.
std::string one_line(std::string_view text, bool windows_1252) {
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        char32_t code_point = U'\uFFFD';
        std::size_t length = 1;
        if (windows_1252) {
            auto b = static_cast<unsigned char>(text[i]);
            code_point = b >= 0x80 && b < 0xA0 ? windows_1252_high[b - 0x80] : b;
        } else {
            Sequence s = utf8_sequence(text.substr(i));
            length = s.length;
            if (s.kind == Utf8::character) code_point = s.code_point;
        }
        if (code_point == '\n' || code_point == '\r') code_point = ' ';
        if (code_point == 0 && windows_1252) code_point = U'\uFFFD';
        append_utf8(out, code_point);
        i += length;
    }
    return out;
}

bool all_empty(const CsvRow& row) {
    return std::all_of(row.fields.begin(), row.fields.end(),
                       [](const std::string& f) { return is_blank(f); });
}

// Where each column of the file goes: a field, or the record number.
struct Columns {
    std::optional<std::size_t> number;
    std::array<std::optional<std::size_t>, 6> field;
    std::size_t count = 0;
    std::vector<std::size_t> unknown;  // columns left out
    std::vector<std::size_t> aliased;  // columns known by another name than the program's
};

std::string column_list(char separator) {
    std::string list = header_line(separator);
    return list.substr(0, list.size() - 2);
}

std::optional<Columns> read_header(const CsvRow& header, char separator,
                                   std::vector<std::string>& problems) {
    Columns columns;
    columns.count = header.fields.size();
    std::string where = row_text(header.row) + ": ";
    std::array<std::optional<std::size_t>*, 7> slots = {&columns.number};
    for (std::size_t f = 0; f < 6; ++f) slots[f + 1] = &columns.field[f];
    bool any_known = false;
    for (std::size_t c = 0; c < header.fields.size(); ++c) {
        std::optional<ImportColumn> column = import_column_named(header.fields[c]);
        if (!column) {
            columns.unknown.push_back(c);
            continue;
        }
        any_known = true;
        std::optional<std::size_t>& slot = *slots[static_cast<std::size_t>(*column)];
        if (slot) {
            problems.push_back(where + "The columns \"" + one_line(header.fields[*slot], false) +
                               "\" and \"" + one_line(header.fields[c], false) +
                               "\" both name the column " + own_column_name(*column) + ".");
        } else {
            slot = c;
            if (column_key(header.fields[c]) != own_column_name(*column)) {
                columns.aliased.push_back(c);
            }
        }
    }
    if (!any_known || !columns.field[0]) {
        problems.push_back(where + "The first row must name the columns, code among them: " +
                           column_list(separator) +
                           " (number may be left out; Customer No, Company, Street, Town, "
                           "Zip Code and other common names are understood).");
        return std::nullopt;
    }
    if (!problems.empty()) return std::nullopt;
    return columns;
}

// A code as rows and records are matched by it: without surrounding spaces, the letters
// A to Z in lower case, as the journal compares customer codes.
std::string code_key(std::string_view code) {
    return lower_trimmed(code);
}

std::vector<long> numbers_with_code_key(const RecordBook& book, const std::string& key,
                                        long except = 0) {
    std::vector<long> numbers;
    if (key.empty()) return numbers;
    for (long n = 1; n <= book.record_count(); ++n) {
        if (n != except && code_key(book.record(n).code) == key) numbers.push_back(n);
    }
    return numbers;
}

struct Entry {
    long row = 0;
    std::optional<long> number;
    AddressRecord record;
};

std::string numbers_text(const std::vector<long>& numbers) {
    std::string text;
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        if (i > 0) text += i + 1 == numbers.size() ? " and " : ", ";
        text += std::to_string(numbers[i]);
    }
    return text;
}

std::string rows_text(long n) {
    return std::to_string(n) + (n == 1 ? " row" : " rows");
}

}  // namespace

ImportResult import_csv(CsvReader& reader, RecordBook& book, const ImportOptions& options) {
    ImportResult result;
    result.separator = reader.separator();
    std::vector<std::string>& problems = result.problems;

    // The rows are read first, as far as a record file reaches; the text of their fields
    // is known only when all are in, since the file as a whole is UTF-8 or Windows-1252.
    std::optional<Columns> columns;
    std::vector<CsvRow> rows;
    long rest = 0;         // rows not read after so many problems
    long rest_from = 0;    // the row they follow
    std::string too_many;  // the problem of a file longer than a record file, said last
    ReadingChooser chooser;
    auto decide_reading = [&] {
        result.reading = chooser.decide(options.encoding, reader.had_byte_order_mark());
        result.windows_1252 = result.reading.encoding == TextEncoding::windows_1252;
    };
    CsvRow header_row;
    try {
        std::optional<CsvRow> header = reader.next();
        if (!header) {
            problems.push_back("the file is empty: its first row must name the columns " +
                               column_list(result.separator));
            return result;
        }
        header_row = *header;
        for (const std::string& field : header->fields) chooser.add(header->row, field);
        columns = read_header(*header, result.separator, problems);
        if (!columns) {
            // The reading is still told, from as much of the file as a record file holds.
            long records = 0;
            try {
                while (std::optional<CsvRow> row = reader.next()) {
                    if (++records > highest_record_number) break;
                    for (const std::string& field : row->fields) chooser.add(row->row, field);
                }
            } catch (const std::invalid_argument&) {
            }
            decide_reading();
            return result;
        }
        long records = 0;
        std::size_t misshapen = 0;
        while (std::optional<CsvRow> row = reader.next()) {
            if (all_empty(*row)) continue;
            if (records == highest_record_number) {
                long after = reader.count_rest();
                too_many = row_text(row->row) + ": A record file holds at most " +
                           std::to_string(highest_record_number) + " records; this row and the " +
                           rows_text(after) + " after it are not read.";
                break;
            }
            ++records;
            // Rows that cannot be records are reported in their place below; so many of
            // them say this is no file of records, and the rest is not read.
            if (row->fields.size() != columns->count && ++misshapen == most_problems) {
                rest = reader.count_rest();
                rest_from = row->row;
                rows.push_back(std::move(*row));
                break;
            }
            rows.push_back(std::move(*row));
        }
    } catch (const std::invalid_argument& e) {
        problems.push_back(e.what());
    }
    for (const CsvRow& row : rows) {
        for (const std::string& field : row.fields) chooser.add(row.row, field);
    }
    decide_reading();
    if (!columns) return result;
    for (std::size_t c : columns->aliased) {
        std::optional<ImportColumn> column = import_column_named(header_row.fields[c]);
        result.notes.push_back(row_text(header_row.row) + ": The column \"" +
                               one_line(header_row.fields[c], result.windows_1252) +
                               "\" is read as " + own_column_name(*column) + ".");
    }
    for (std::size_t c : columns->unknown) {
        const std::string& name = header_row.fields[c];
        result.notes.push_back(row_text(header_row.row) + ": " +
                               (is_blank(name)
                                    ? "Column " + std::to_string(c + 1) + " has no name"
                                    : "The column \"" + one_line(name, result.windows_1252) +
                                          "\" is not one this program knows") +
                               "; it is left out.");
    }

    std::vector<Entry> entries;
    std::map<long, long> row_of_number;  // record number -> row that names it
    for (std::size_t r = 0; r < rows.size(); ++r) {
        if (problems.size() >= most_problems) {
            problems.push_back("Checking stopped after " + std::to_string(problems.size()) +
                               " problems; the " +
                               rows_text(static_cast<long>(rows.size() - r) + rest) + " from row " +
                               std::to_string(rows[r].row) + " on are not read.");
            rest = 0;
            break;
        }
        const CsvRow& row = rows[r];
        std::string at = row_text(row.row);
        if (row.fields.size() != columns->count) {
            problems.push_back(at + ": It has " + std::to_string(row.fields.size()) +
                               " fields; the first row names " + std::to_string(columns->count) +
                               " columns.");
            continue;
        }
        Entry entry;
        entry.row = row.row;
        entry.record = empty_record();
        bool good = true;
        if (columns->number) {
            const std::string& typed = row.fields[*columns->number];
            if (!is_blank(typed)) {
                entry.number = parse_record_number(typed);
                if (!entry.number) {
                    problems.push_back(at + ", number \"" + one_line(typed, result.windows_1252) +
                                       "\": A record number is a whole number from 1 to " +
                                       std::to_string(highest_record_number) + ".");
                    good = false;
                } else if (auto [it, added] = row_of_number.emplace(*entry.number, row.row);
                           !added) {
                    problems.push_back(at + ": Record " + std::to_string(*entry.number) +
                                       " is given on row " + std::to_string(it->second) +
                                       " already.");
                    good = false;
                }
            }
        }
        for (std::size_t f = 0; f < 6; ++f) {
            Field field = all_fields[f];
            std::string typed =
                columns->field[f] ? unguarded_cell(row.fields[*columns->field[f]]) : "";
            std::string about = at + ", " + field_column(field) + " \"" +
                                one_line(typed, result.windows_1252) + "\": ";
            // A spreadsheet that took the ZIP code for a number dropped its leading zeros.
            if (field == Field::zip) {
                if (std::optional<std::string> padded = zip_with_leading_zeros(typed)) {
                    typed = *padded;
                    result.zip_rows.push_back(row.row);
                }
            }
            std::string problem;
            std::vector<PlainLetter> plain_letters;
            std::optional<std::string> text =
                to_cp437(typed, result.windows_1252, problem,
                         options.transliterate ? &plain_letters : nullptr);
            if (!text) {
                problems.push_back(about + problem);
                good = false;
                continue;
            }
            if (!plain_letters.empty()) {
                std::string changes;
                for (const PlainLetter& p : plain_letters) {
                    std::string change = "\"" + p.letter + "\" as \"" + std::string(p.plain) + "\"";
                    if (changes.find(change) != std::string::npos) continue;
                    changes += (changes.empty() ? "" : ", ") + change;
                }
                result.notes.push_back(about + "Stored as \"" + cp437_to_utf8(*text) + "\" (" +
                                       changes + ").");
            }
            Checked checked = check_field(field, *text);
            if (!checked.value) {
                problems.push_back(about + checked.problem);
                good = false;
                continue;
            }
            field_of(entry.record, field) = *checked.value;
        }
        if (good) entries.push_back(std::move(entry));
    }

    if (rest > 0) {
        problems.push_back("Checking stopped after " + std::to_string(problems.size()) +
                           " problems; the " + rows_text(rest) + " after row " +
                           std::to_string(rest_from) + " are not read.");
    }

    // Rows without a number name the record that has their code, or none.
    std::map<std::string, long> row_of_code;  // for those rows only
    for (Entry& entry : entries) {
        if (entry.number) continue;
        if (problems.size() >= most_problems) {
            problems.push_back("Checking stopped after " + std::to_string(problems.size()) +
                               " problems.");
            break;
        }
        std::string code = trim_padding(entry.record.code);
        std::string key = code_key(code);
        std::string at = row_text(entry.row) + ", code \"" + cp437_to_utf8(code) + "\": ";
        if (auto [it, added] = row_of_code.emplace(key, entry.row); !added) {
            problems.push_back(at + "Row " + std::to_string(it->second) +
                               " has this code too; a row without a record number is matched "
                               "by its code, so each such code may come only once.");
            continue;
        }
        std::vector<long> matches = numbers_with_code_key(book, key);
        if (matches.size() > 1) {
            problems.push_back(at + "Records " + numbers_text(matches) +
                               " have this code: give the record number of the one to replace.");
        } else if (matches.size() == 1) {
            if (auto it = row_of_number.find(matches[0]); it != row_of_number.end()) {
                problems.push_back(at + "It is the code of record " + std::to_string(matches[0]) +
                                   ", which row " + std::to_string(it->second) + " gives already.");
            } else {
                entry.number = matches[0];
                row_of_number.emplace(matches[0], entry.row);
                // Matched without regard to case or spaces: the record keeps its code.
                const std::string& kept = book.record(matches[0]).code;
                if (kept != entry.record.code) {
                    result.notes.push_back(at + "Matched record " + std::to_string(matches[0]) +
                                           ", code \"" + cp437_to_utf8(trim_padding(kept)) +
                                           "\", without regard to case and spaces; the record "
                                           "keeps its code.");
                    entry.record.code = kept;
                }
            }
        }
    }

    // The others take the free records in turn, past those that rows name.
    long next = 1;
    for (Entry& entry : entries) {
        if (entry.number) continue;
        while (next <= highest_record_number &&
               (row_of_number.count(next) || !book.is_free(next))) {
            ++next;
        }
        if (next > highest_record_number) {
            problems.push_back(row_text(entry.row) + ": No free record number from 1 to " +
                               std::to_string(highest_record_number) + " is left for it.");
            continue;
        }
        entry.number = next++;
    }
    if (!too_many.empty()) problems.push_back(too_many);
    if (!problems.empty()) return result;

    RecordBook changed = book;
    for (const Entry& entry : entries) {
        long n = *entry.number;
        if (book.is_free(n)) {
            ++result.added;
        } else if (book.record(n).to_bytes() == entry.record.to_bytes()) {
            ++result.unchanged;
            continue;
        } else {
            ++result.replaced;
        }
        changed.put(n, entry.record);
    }
    for (long n = 1; n <= book.record_count(); ++n) {
        if (!book.is_free(n) && !row_of_number.count(n)) ++result.kept;
    }
    for (const Entry& entry : entries) {
        long n = *entry.number;
        if (book.record(n).to_bytes() == entry.record.to_bytes()) continue;
        std::vector<long> others = numbers_with_code_key(changed, code_key(entry.record.code), n);
        if (others.empty()) continue;
        result.notes.push_back(row_text(entry.row) + ": Its code \"" +
                               cp437_to_utf8(trim_padding(entry.record.code)) + "\" is also " +
                               (others.size() == 1 ? "record " : "records ") +
                               numbers_text(others) + " (record " + std::to_string(n) + ").");
    }
    book = std::move(changed);
    return result;
}

ImportResult import_csv(std::string_view csv, RecordBook& book, const ImportOptions& options) {
    CsvReader reader(csv);
    return import_csv(reader, book, options);
}

namespace {

const char* separator_name(char separator) {
    return separator == ';' ? "semicolons" : separator == '\t' ? "tabs" : "commas";
}

std::string records_text(long n) {
    return std::to_string(n) + (n == 1 ? " record" : " records");
}

}  // namespace

int export_command(const std::filesystem::path& dir, const std::string& file, char separator,
                   std::ostream& out, std::ostream& err) {
    std::optional<int> number = record_file_number(file);
    if (!number) {
        err << "quirva: --export needs a record file CUST1 to CUST5, not '" << file << "'\n";
        return 2;
    }
    std::string name = record_file_for(*number);
    std::string path = (dir / name).string();
    std::string csv;
    bool whole = true;
    try {
        DataDirectory data(dir);
        RecordBook book = RecordBook::load(data, name);
        whole = !book.cut_short();
        std::error_code ec;
        if (!std::filesystem::exists(data.path(name), ec)) {
            err << "quirva: " << path << " does not exist yet: no records\n";
        }
        if (!whole) {
            err << "quirva: " << path << " is " << book.file_size()
                << " bytes, longer than 1000 records of 127 bytes: only records 1 to 1000 are "
                   "exported\n";
        }
        csv = export_csv(book, separator);
    } catch (const BasicError& e) {
        err << "quirva: cannot read " << e.detail << " (error " << e.number << ")\n";
        return 1;
    }
    errno = 0;
    out << csv;
    out.flush();
    if (!out) {
        int reason = errno;
        err << "quirva: the records of " << path << " could not be written out";
        if (reason != 0) err << ": " << std::strerror(reason);
        err << "\n";
        return 1;
    }
    return whole ? 0 : 1;  // a part of the file is not the file
}

int import_command(const std::filesystem::path& dir, const std::optional<std::string>& csv_path,
                   const std::optional<std::string>& file, bool dry_run,
                   const ImportOptions& options, std::ostream& out, std::ostream& err) {
    if (!csv_path || !file) {
        err << "quirva: --import CSV needs --into CUSTn, and --into needs --import CSV\n";
        return 2;
    }
    std::optional<int> number = record_file_number(*file);
    if (!number) {
        err << "quirva: --into needs a record file CUST1 to CUST5, not '" << *file << "'\n";
        return 2;
    }
    std::string name = record_file_for(*number);
    std::string path = (dir / name).string();
    if (!std::filesystem::is_directory(dir)) {
        err << "quirva: " << dir.string() << " is not a directory\n";
        return 1;
    }
    DataDirectory data(dir);
    RecordBook book;
    try {
        book = RecordBook::load(data, name);
    } catch (const BasicError& e) {
        err << "quirva: cannot read " << e.detail << " (error " << e.number << ")\n";
        return 1;
    }
    if (book.cut_short()) {
        err << "quirva: " << path << " is " << book.file_size()
            << " bytes, longer than the 1000 records of 127 bytes a record file holds; nothing "
               "was written to it (see quirva --check)\n";
        return 1;
    }

    ImportResult result;
    try {
        InputFile in(*csv_path);
        CsvReader reader([&in](char* buffer, std::size_t n) { return in.read(buffer, n); });
        result = import_csv(reader, book, options);
    } catch (const BasicError& e) {
        err << "quirva: cannot read " << e.detail << "\n";
        return 1;
    }
    // Every message quotes the file as it was read: the reading comes first, and a refusal
    // names it again.
    const char* encoding = encoding_name(result.reading.encoding);
    out << *csv_path << ": read as " << encoding << " text"
        << (result.reading.why.empty() ? "" : " (" + result.reading.why + ")")
        << ", fields separated by " << separator_name(result.separator) << ".\n";
    for (const std::string& note : result.notes) out << *csv_path << ": " << note << "\n";
    if (!result.zip_rows.empty()) {
        std::size_t n = result.zip_rows.size();
        out << *csv_path << ": " << n << (n == 1 ? " ZIP code" : " ZIP codes")
            << " of fewer than 5 digits " << (n == 1 ? "was given its" : "were given their")
            << " leading zeros, as a spreadsheet drops them (" << (n == 1 ? "row " : "rows ")
            << numbers_text(result.zip_rows) << ").\n";
    }
    if (!result.problems.empty()) {
        for (const std::string& problem : result.problems)
            err << *csv_path << ": " << problem << "\n";
        err << "quirva: nothing was written to " << path << " (the file read as " << encoding
            << ")\n";
        return 1;
    }
    if (result.written() > 0 && !dry_run) {
        try {
            book.save(data, name);
        } catch (const BasicError& e) {
            err << "quirva: cannot write " << e.detail << " (error " << e.number << ")\n";
            return 1;
        }
    }
    std::string counts = records_text(result.replaced) + " replaced, " +
                         std::to_string(result.added) + " added, " +
                         std::to_string(result.unchanged) + " left as they were";
    std::string kept = result.kept == 0
                           ? ""
                           : "; " + records_text(result.kept) + " not named in the CSV " +
                                 (dry_run ? "would stay" : "stayed") + " as " +
                                 (result.kept == 1 ? "it was" : "they were");
    if (dry_run) {
        out << "Dry run, nothing written. " << path << ": " << counts << kept << ". It would hold "
            << records_text(book.record_count()) << ".\n";
    } else {
        out << path << ": " << counts << kept << ". It holds " << records_text(book.record_count())
            << ".\n";
    }
    return 0;
}

}  // namespace quirva::addrcd
