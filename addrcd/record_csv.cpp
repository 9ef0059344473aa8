#include "addrcd/record_csv.hpp"

#include <algorithm>
#include <array>
#include <iterator>
#include <map>
#include <ostream>
#include <stdexcept>

#include "addrcd/field_rules.hpp"
#include "basic/cp437.hpp"
#include "platform/error.hpp"
#include "platform/files.hpp"

namespace quirva::addrcd {

std::vector<CsvRow> parse_csv(std::string_view text) {
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    std::vector<CsvRow> rows;
    CsvRow row;
    std::string field;
    long line = 1;
    bool row_has_text = false;  // anything at all on the row, so that blank lines drop out
    std::size_t i = 0;
    auto end_field = [&] {
        row.fields.push_back(std::move(field));
        field.clear();
    };
    auto end_row = [&] {
        end_field();
        if (row_has_text) rows.push_back(std::move(row));
        row = CsvRow{};
        row_has_text = false;
    };
    auto skip_line_end = [&] {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        ++i;
        ++line;
    };
    while (i < text.size()) {
        if (!row_has_text) row.row = line;
        char c = text[i];
        if (c == '"' && field.empty()) {
            // A quoted field: up to the closing quote, "" standing for one quote.
            long opened = line;
            row_has_text = true;
            ++i;
            for (;;) {
                if (i >= text.size()) {
                    throw std::invalid_argument("row " + std::to_string(opened) +
                                                ": A quoted field is not closed.");
                }
                if (text[i] == '"') {
                    if (i + 1 < text.size() && text[i + 1] == '"') {
                        field += '"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                char q = text[i++];
                // A line end inside the quotes is kept; CR LF counts as one line.
                if (q == '\n' || (q == '\r' && (i >= text.size() || text[i] != '\n'))) ++line;
                field += q;
            }
            if (i < text.size() && text[i] != ',' && text[i] != '\r' && text[i] != '\n') {
                throw std::invalid_argument("row " + std::to_string(row.row) +
                                            ": There is text after the closing quote of a field.");
            }
            continue;
        }
        if (c == ',') {
            row_has_text = true;
            end_field();
            ++i;
        } else if (c == '\r' || c == '\n') {
            skip_line_end();
            end_row();
        } else {
            row_has_text = true;
            field += c;
            ++i;
        }
    }
    if (row_has_text) end_row();
    return rows;
}

std::string csv_field(std::string_view text) {
    bool quote = text.find_first_of(",\"\r\n") != std::string_view::npos ||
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

const char* const header_line = "number,code,name,addr,city,opt,zip\r\n";

std::string exported_text(const std::string& stored) {
    return cp437_to_utf8(shown_text(trim_padding(stored)));
}

}  // namespace

std::string export_csv(const RecordBook& book) {
    std::string out = header_line;
    for (long n = 1; n <= book.record_count(); ++n) {
        AddressRecord r = book.record(n);
        if (is_blank(r.code)) continue;
        out += std::to_string(n);
        for (Field f : all_fields) {
            out += ',';
            const std::string& stored = field_of(r, f);
            out += csv_field(f == Field::zip ? cp437_to_utf8(shown_zip(stored))
                                             : exported_text(stored));
        }
        out += "\r\n";
    }
    return out;
}

namespace {

// Splits UTF-8 into characters; the length of the one at `i`, 0 when it is malformed.
std::size_t utf8_length(std::string_view text, std::size_t i) {
    auto lead = static_cast<unsigned char>(text[i]);
    std::size_t n = lead < 0x80             ? 1
                    : (lead & 0xE0) == 0xC0 ? 2
                    : (lead & 0xF0) == 0xE0 ? 3
                    : (lead & 0xF8) == 0xF0 ? 4
                                            : 0;
    if (n == 0 || i + n > text.size()) return 0;
    for (std::size_t k = 1; k < n; ++k) {
        if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return 0;
    }
    return n;
}

// A CSV text in code page 437, or the reason it has none.
std::optional<std::string> to_cp437(std::string_view text, std::string& problem) {
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        std::size_t n = utf8_length(text, i);
        if (n == 0) {
            problem = "It is not UTF-8 text.";
            return std::nullopt;
        }
        std::string_view ch = text.substr(i, n);
        auto lead = static_cast<unsigned char>(ch[0]);
        if (n == 1 && (lead < 32 || lead == 127)) {
            problem = lead == '\n' || lead == '\r'
                          ? "A record field cannot hold a line break."
                          : "A record field cannot hold a control character.";
            return std::nullopt;
        }
        std::optional<std::string> byte = utf8_to_cp437(ch);
        if (!byte) {
            problem = "The character \"" + std::string(ch) + "\" has no code page 437 form.";
            return std::nullopt;
        }
        out += *byte;
        i += n;
    }
    return out;
}

std::string lower_trimmed(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    }
    return out;
}

// Where each column of the file goes: a field, or the record number.
struct Columns {
    std::optional<std::size_t> number;
    std::array<std::optional<std::size_t>, 6> field;
    std::size_t count = 0;
};

std::optional<Columns> read_header(const CsvRow& header, std::vector<std::string>& problems) {
    Columns columns;
    columns.count = header.fields.size();
    std::string where = "row " + std::to_string(header.row) + ": ";
    std::vector<std::string> unknown;
    bool any_known = false;
    for (std::size_t c = 0; c < header.fields.size(); ++c) {
        std::string name = lower_trimmed(header.fields[c]);
        std::optional<std::size_t>* slot = nullptr;
        if (name == "number") slot = &columns.number;
        for (std::size_t f = 0; f < 6; ++f) {
            if (name == field_column(all_fields[f])) slot = &columns.field[f];
        }
        if (slot == nullptr) {
            unknown.push_back(header.fields[c]);
            continue;
        }
        any_known = true;
        if (*slot) {
            problems.push_back(where + "The column \"" + name + "\" is named twice.");
        } else {
            *slot = c;
        }
    }
    if (!any_known || !columns.field[0]) {
        problems.push_back(where +
                           "The first row must name the columns, code among them: "
                           "number,code,name,addr,city,opt,zip (number may be left out).");
        return std::nullopt;
    }
    for (const std::string& name : unknown) {
        problems.push_back(where + "The column \"" + name +
                           "\" is not one of number, code, name, addr, city, opt, zip.");
    }
    if (!problems.empty()) return std::nullopt;
    return columns;
}

// A value quoted in a message, its line ends shown as spaces.
std::string one_line(std::string text) {
    std::replace(text.begin(), text.end(), '\n', ' ');
    std::replace(text.begin(), text.end(), '\r', ' ');
    return text;
}

struct Entry {
    long row = 0;
    std::optional<long> number;
    AddressRecord record;
};

bool all_empty(const CsvRow& row) {
    return std::all_of(row.fields.begin(), row.fields.end(),
                       [](const std::string& f) { return is_blank(f); });
}

}  // namespace

ImportResult import_csv(std::string_view csv, RecordBook& book) {
    ImportResult result;
    std::vector<CsvRow> rows;
    try {
        rows = parse_csv(csv);
    } catch (const std::invalid_argument& e) {
        result.problems.push_back(e.what());
        return result;
    }
    if (rows.empty()) {
        result.problems.push_back(
            "the file is empty: its first row must name the columns "
            "number,code,name,addr,city,opt,zip");
        return result;
    }
    std::optional<Columns> columns = read_header(rows.front(), result.problems);
    if (!columns) return result;

    std::vector<Entry> entries;
    std::map<long, long> row_of_number;  // record number given -> row that gave it
    for (std::size_t r = 1; r < rows.size(); ++r) {
        const CsvRow& row = rows[r];
        if (all_empty(row)) continue;
        std::string at = "row " + std::to_string(row.row);
        std::string where = at + ": ";
        if (row.fields.size() != columns->count) {
            result.problems.push_back(where + "It has " + std::to_string(row.fields.size()) +
                                      " fields; the first row names " +
                                      std::to_string(columns->count) + " columns.");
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
                    result.problems.push_back(at + ", number \"" + one_line(typed) +
                                              "\": A record number is a whole number from 1 "
                                              "to 1000.");
                    good = false;
                } else if (auto [it, added] = row_of_number.emplace(*entry.number, row.row);
                           !added) {
                    result.problems.push_back(where + "Record " + std::to_string(*entry.number) +
                                              " is given on row " + std::to_string(it->second) +
                                              " already.");
                    good = false;
                }
            }
        }
        for (std::size_t f = 0; f < 6; ++f) {
            Field field = all_fields[f];
            std::string typed = columns->field[f] ? row.fields[*columns->field[f]] : "";
            std::string about = at + ", " + field_column(field) + " \"" + one_line(typed) + "\": ";
            std::string text;
            if (columns->field[f]) {
                std::string problem;
                std::optional<std::string> converted = to_cp437(typed, problem);
                if (!converted) {
                    result.problems.push_back(about + problem);
                    good = false;
                    continue;
                }
                text = *converted;
            }
            Checked checked = check_field(field, text);
            if (!checked.value) {
                result.problems.push_back(about + checked.problem);
                good = false;
                continue;
            }
            field_of(entry.record, field) = *checked.value;
        }
        if (good) entries.push_back(std::move(entry));
    }

    // Rows without a number take the free records in turn, past those the others name.
    long next = 1;
    for (Entry& entry : entries) {
        if (entry.number) continue;
        while (next <= highest_record_number &&
               (row_of_number.count(next) || !book.is_free(next))) {
            ++next;
        }
        if (next > highest_record_number) {
            result.problems.push_back("row " + std::to_string(entry.row) +
                                      ": No free record number from 1 to 1000 is left for it.");
            continue;
        }
        entry.number = next++;
    }
    if (!result.problems.empty()) return result;

    RecordBook changed = book;
    for (const Entry& entry : entries) {
        if (!changed.is_free(*entry.number)) ++result.replaced;
        changed.put(*entry.number, entry.record);
        ++result.written;
    }
    book = std::move(changed);
    return result;
}

int export_command(const std::filesystem::path& dir, const std::string& file, std::ostream& out,
                   std::ostream& err) {
    std::optional<int> number = record_file_number(file);
    if (!number) {
        err << "quirva: --export needs a record file CUST1 to CUST5, not '" << file << "'\n";
        return 2;
    }
    std::string name = record_file_for(*number);
    try {
        DataDirectory data(dir);
        if (!data.exists(name)) {
            err << "quirva: " << (dir / name).string() << " does not exist yet: no records\n";
        }
        out << export_csv(RecordBook::load(data, name));
        out.flush();
        return out ? 0 : 1;
    } catch (const BasicError& e) {
        err << "quirva: cannot read " << (dir / name).string() << ": error " << e.number << " "
            << e.detail << "\n";
        return 1;
    }
}

int import_command(const std::filesystem::path& dir, const std::optional<std::string>& csv_path,
                   const std::optional<std::string>& file, std::ostream& out, std::ostream& err) {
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
    std::string csv;
    try {
        csv = read_file(*csv_path);
    } catch (const BasicError&) {
        err << "quirva: cannot read " << *csv_path << "\n";
        return 1;
    }
    try {
        DataDirectory data(dir);
        if (!std::filesystem::is_directory(dir)) {
            err << "quirva: " << dir.string() << " is not a directory\n";
            return 1;
        }
        RecordBook book = RecordBook::load(data, name);
        ImportResult result = import_csv(csv, book);
        if (!result.problems.empty()) {
            for (const std::string& problem : result.problems) {
                err << *csv_path << ": " << problem << "\n";
            }
            err << "quirva: nothing was written to " << (dir / name).string() << "\n";
            return 1;
        }
        if (result.written > 0) book.save(data, name);
        out << result.written << (result.written == 1 ? " record" : " records") << " written to "
            << (dir / name).string() << " (" << result.replaced << " replaced, "
            << result.written - result.replaced << " new); it holds " << book.record_count()
            << (book.record_count() == 1 ? " record" : " records") << ".\n";
        return 0;
    } catch (const BasicError& e) {
        err << "quirva: cannot write " << (dir / name).string() << ": error " << e.number << " "
            << e.detail << "\n";
        return 1;
    }
}

}  // namespace quirva::addrcd
