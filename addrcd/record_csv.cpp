/*
 * Writes a record book out as CSV and takes CSV back into one, with a command for each direction.
 * An import first reads the rows, then settles the text encoding of the whole file, decodes and
 * checks each row, gives the rows their record numbers, and only then builds the changed book. The
 * steps share one list of problems and one map from record number to the row that claims it. A
 * single problem leaves the caller's book as it was, and import_command saves only a book that
 * came through without one. Notes, unlike problems, never stop an import.
 */
#include "addrcd/record_csv.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <map>
#include <ostream>
#include <sstream>
#include <stdexcept>

#include "addrcd/column_names.hpp"
#include "addrcd/field_rules.hpp"
#include "csv/csv_writer.hpp"
#include "csv/encoding.hpp"
#include "csv/spreadsheet_zip.hpp"
#include "basic/cp437.hpp"
#include "platform/error.hpp"
#include "platform/files.hpp"

namespace quirva::addrcd {

namespace {

// The order counts: export writes its fields in it, and map_header relies on number standing first
// with the six fields after it, in the order of all_fields.
constexpr const char* column_names[] = {"number", "code", "name", "addr", "city", "opt", "zip"};
// Limits three things: rows of the wrong width while reading, problems while decoding, and
// problems while matching codes.
constexpr std::size_t most_problems = 100;

std::string header_line(char separator) {
    std::string line;
    for (const char* name : column_names) {
        if (!line.empty()) line += separator;
        line += name;
    }
    return line + "\r\n";
}

// The padding goes first, so only zero bytes inside the text become spaces.
std::string exported_text(const std::string& stored) {
    return cp437_to_utf8(shown_text(trim_padding(stored)));
}

}  // namespace

// The record number goes out with each row, so an import of the same file puts the rows back in
// their places even where records were skipped.
std::string export_csv(const RecordBook& book, char separator) {
    std::ostringstream out;
    CsvWriter csv(out, {.separator = separator});
    csv.row(std::vector<CsvField>(std::begin(column_names), std::end(column_names)));
    for (long n = 1; n <= book.record_count(); ++n) {
        AddressRecord r = book.record(n);
        // A blank code marks an empty record, so the numbers written may have gaps, such as 1, 2,
        // 4.
        if (is_blank(r.code)) continue;
        std::vector<CsvField> fields{CsvField::number(std::to_string(n))};
        for (Field f : all_fields) {
            const std::string& stored = field_of(r, f);
            fields.emplace_back(f == Field::zip ? cp437_to_utf8(shown_zip(stored))
                                                : exported_text(stored));
        }
        csv.row(fields);
    }
    return out.str();
}

namespace {

// Also true of a row with no fields at all. read_rows drops such rows before it counts records or
// checks the width.
bool all_empty(const CsvRow& row) {
    return std::all_of(row.fields.begin(), row.fields.end(),
                       [](const std::string& f) { return is_blank(f); });
}

// Where each column of the file goes: a field, or the record number.
struct Columns {
    // Positions count from 0 within a row; nullopt means the file has no such column.
    std::optional<std::size_t> number;
    // In the order of all_fields, so index 0 is the code.
    std::array<std::optional<std::size_t>, 6> field;
    // The width of the header, which each later row must match.
    std::size_t count = 0;
    std::vector<std::size_t> unknown;  // columns left out
    std::vector<std::size_t> aliased;  // columns known by another name than the program's
};

// The header line without its final CR LF, for use inside a sentence.
std::string column_list(char separator) {
    std::string list = header_line(separator);
    return list.substr(0, list.size() - 2);
}

// Step 2: where each column of the header goes, by its own name or a common one; a column
// of another name is left out (and named in the summary).
std::optional<Columns> map_header(const CsvRow& header, char separator,
                                  std::vector<std::string>& problems) {
    Columns columns;
    columns.count = header.fields.size();
    std::string where = row_text(header.row) + ": ";
    // One pointer for each ImportColumn, whose value is used as the index below: number at 0, then
    // the fields from 1. A change in the order of that enum has to be made here too.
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
            // The encoding is not decided yet at this point, so the names are quoted with the
            // Windows-1252 flag off. The first column keeps the slot, and the loop goes on so that
            // further doubles are reported as well.
            problems.push_back(where + "The columns \"" + one_line(header.fields[*slot], false) +
                               "\" and \"" + one_line(header.fields[c], false) +
                               "\" both name the column " + own_column_name(*column) + ".");
        } else {
            slot = c;
            // Compared by key, so a heading that differs from the program's own name only in ways
            // column_key levels out is not reported as an alias.
            if (column_key(header.fields[c]) != own_column_name(*column)) {
                columns.aliased.push_back(c);
            }
        }
    }
    // Only the code is required. Other columns may be absent, and decode_row then reads their
    // fields as empty.
    if (!any_known || !columns.field[0]) {
        problems.push_back(where + "The first row must name the columns, code among them: " +
                           column_list(separator) +
                           " (number may be left out; Customer No, Company, Street, Town, "
                           "Zip Code and other common names are understood).");
        return std::nullopt;
    }
    // The list belongs to the caller, but read_rows calls this before anything else can add to it,
    // so what it holds here comes from the header.
    if (!problems.empty()) return std::nullopt;
    return columns;
}

// What the header says of the columns, once the file's reading is known: those taken by
// another name, and those left out.
void note_columns(const CsvRow& header, const Columns& columns, bool windows_1252,
                  std::vector<std::string>& notes) {
    std::string where = row_text(header.row) + ": ";
    for (std::size_t c : columns.aliased) {
        std::optional<ImportColumn> column = import_column_named(header.fields[c]);
        notes.push_back(where + "The column \"" + one_line(header.fields[c], windows_1252) +
                        "\" is read as " + own_column_name(*column) + ".");
    }
    // Positions are kept from 0 and told from 1, so index 2 without a name is "Column 3".
    for (std::size_t c : columns.unknown) {
        const std::string& name = header.fields[c];
        notes.push_back(where +
                        (is_blank(name) ? "Column " + std::to_string(c + 1) + " has no name"
                                        : "The column \"" + one_line(name, windows_1252) +
                                              "\" is not one this program knows") +
                        "; it is left out.");
    }
}

// A code as rows and records are matched by it: without surrounding spaces, the letters
// A to Z in lower case, as the journal compares customer codes.
std::string code_key(std::string_view code) {
    return lower_trimmed(code);
}

// Looser than RecordBook::numbers_with_code, which takes letter case into account. An empty key
// matches nothing, so records without a code never count as sharing one.
std::vector<long> numbers_with_code_key(const RecordBook& book, const std::string& key,
                                        long except = 0) {
    std::vector<long> numbers;
    if (key.empty()) return numbers;
    for (long n = 1; n <= book.record_count(); ++n) {
        if (n != except && code_key(book.record(n).code) == key) numbers.push_back(n);
    }
    return numbers;
}

// One row that passed decoding. The number stays empty when the row gives none, until
// check_against finds or assigns one; plan_changes needs it set.
struct Entry {
    long row = 0;
    std::optional<long> number;
    AddressRecord record;
};

// Three numbers read "1, 2 and 3", two "1 and 2"; the word "and" comes only before the last one.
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

// What the reading step hands on: the header's columns and the rows as far as a record
// file reaches.
struct ReadRows {
    // Kept for note_columns, which quotes the headings once the encoding is known.
    CsvRow header;
    // nullopt when there is no usable header; import_csv then stops before decoding.
    std::optional<Columns> columns;
    std::vector<CsvRow> rows;
    long rest = 0;         // rows not read after so many problems
    long rest_from = 0;    // the row they follow
    std::string too_many;  // the problem of a file longer than a record file, said last
    ReadingChooser reading;  // every field read, header included, to decide how to read them
};

// Step 1: the rows are read first, as far as a record file reaches; the text of their
// fields is known only when all are in, since the file as a whole is UTF-8 or Windows-1252.
ReadRows read_rows(CsvReader& reader, std::vector<std::string>& problems) {
    // Filled step by step, so when the reader throws, the rows read until then are still returned.
    // import_csv goes on to check them, and their problems are told along with the reader's.
    ReadRows read;
    try {
        std::optional<CsvRow> header = reader.next();
        if (!header) {
            problems.push_back("the file is empty: its first row must name the columns " +
                               column_list(reader.separator()));
            return read;
        }
        read.header = *header;
        // The headings count as evidence for the encoding too, since they may hold letters outside
        // ASCII.
        for (const std::string& field : header->fields) read.reading.add(header->row, field);
        read.columns = map_header(*header, reader.separator(), problems);
        if (!read.columns) {
            // The reading is told all the same, from as much as a record file holds.
            long records = 0;
            // The rows are not kept here, only shown to the chooser, and no more than the first
            // 1000 of them.
            while (std::optional<CsvRow> row = reader.next()) {
                if (++records > highest_record_number) break;
                for (const std::string& field : row->fields) read.reading.add(row->row, field);
            }
            return read;
        }
        long records = 0;
        std::size_t misshapen = 0;
        while (std::optional<CsvRow> row = reader.next()) {
            // Comes before the count, so blank rows between records use up none of the 1000
            // places.
            if (all_empty(*row)) continue;
            // Reached by the row after the thousandth record that was kept. The message is held
            // back in too_many, so it neither counts towards the limit of problems nor comes
            // before the messages about earlier rows.
            if (records == highest_record_number) {
                long after = reader.count_rest();
                read.too_many = row_text(row->row) + ": A record file holds at most " +
                                std::to_string(highest_record_number) +
                                " records; this row and the " + rows_text(after) +
                                " after it are not read.";
                break;
            }
            ++records;
            for (const std::string& field : row->fields) read.reading.add(row->row, field);
            // Rows that cannot be records are reported in their place below; so many of
            // them say this is no file of records, and the rest is not read.
            if (row->fields.size() != read.columns->count && ++misshapen == most_problems) {
                // The counter goes up only for rows of the wrong width, as the left side of the
                // test guards it. The hundredth such row is still kept below, so that decode_row
                // reports it; the rows after it are only counted.
                read.rest = reader.count_rest();
                read.rest_from = row->row;
                read.rows.push_back(std::move(*row));
                break;
            }
            read.rows.push_back(std::move(*row));
        }
    } catch (const std::invalid_argument& e) {
        problems.push_back(e.what());
    }
    return read;
}

// How the rows are decoded, and what decoding them noted beside the problems.
struct Decoding {
    // Set once for the whole file, so that all rows are read by the same encoding.
    bool windows_1252 = false;
    bool transliterate = false;
    // This and zip_rows refer to lists inside the ImportResult, so a Decoding must not outlive it.
    std::vector<std::string>& notes;
    std::vector<long>& zip_rows;
};

// Step 3, for one row: its record number and fields in code page 437, each field checked
// by the rules of its screen; nullopt when anything is wrong, with the problems said. A ZIP
// code that a spreadsheet took for a number gets its leading zeros back, and with
// --transliterate a letter code page 437 lacks is stored as its plain form; both are noted.
std::optional<Entry> decode_row(const CsvRow& row, const Columns& columns, Decoding& how,
                                std::map<long, long>& row_of_number,
                                std::vector<std::string>& problems) {
    const bool windows_1252 = how.windows_1252;
    std::string at = row_text(row.row);
    // Without the right width the positions in columns cannot be relied on, so nothing else in the
    // row is looked at.
    if (row.fields.size() != columns.count) {
        problems.push_back(at + ": It has " + std::to_string(row.fields.size()) +
                           " fields; the first row names " + std::to_string(columns.count) +
                           " columns.");
        return std::nullopt;
    }
    Entry entry;
    entry.row = row.row;
    entry.record = empty_record();
    // A bad field clears this and the work goes on, so the operator hears of the row's other
    // problems in the same run.
    bool good = true;
    if (columns.number) {
        const std::string& typed = row.fields[*columns.number];
        // A blank number is no error: it leaves the row to be matched by its code.
        if (!is_blank(typed)) {
            entry.number = parse_record_number(typed);
            if (!entry.number) {
                problems.push_back(at + ", number \"" + one_line(typed, windows_1252) +
                                   "\": A record number is a whole number from 1 to " +
                                   std::to_string(highest_record_number) + ".");
                good = false;
            } else if (auto [it, added] = row_of_number.emplace(*entry.number, row.row);
                       !added) {
                // emplace leaves an existing entry alone, so it->second is still the first row
                // that claimed the number.
                problems.push_back(at + ": Record " + std::to_string(*entry.number) +
                                   " is given on row " + std::to_string(it->second) +
                                   " already.");
                good = false;
            }
        }
    }
    for (std::size_t f = 0; f < 6; ++f) {
        Field field = all_fields[f];
        // A column the file lacks gives an empty text, which is stored as a blank field. Since the
        // record is later written whole, a replaced record loses what it had in that field.
        std::string typed = columns.field[f] ? unguarded_cell(row.fields[*columns.field[f]]) : "";
        // Built before the leading zeros are put back, so that messages quote the cell and not the
        // corrected ZIP code.
        std::string about =
            at + ", " + field_column(field) + " \"" + one_line(typed, windows_1252) + "\": ";
        if (field == Field::zip) {
            // Has to come before check_field, which accepts no ZIP code shorter than five digits:
            // a cell of 501 must be 00501 by then.
            if (std::optional<std::string> padded = zip_with_leading_zeros(typed)) {
                typed = *padded;
                how.zip_rows.push_back(row.row);
            }
        }
        std::string problem;
        // Handed to to_cp437 only when transliteration was asked for; otherwise it stays empty and
        // no note is made.
        std::vector<PlainLetter> plain_letters;
        std::optional<std::string> text =
            to_cp437(typed, windows_1252, problem, how.transliterate ? &plain_letters : nullptr);
        if (!text) {
            problems.push_back(about + problem);
            good = false;
            continue;
        }
        if (!plain_letters.empty()) {
            std::string changes;
            for (const PlainLetter& p : plain_letters) {
                std::string change = "\"" + p.letter + "\" as \"" + std::string(p.plain) + "\"";
                // A letter that occurs several times in the cell is named once.
                if (changes.find(change) != std::string::npos) continue;
                changes += (changes.empty() ? "" : ", ") + change;
            }
            how.notes.push_back(about + "Stored as \"" + cp437_to_utf8(*text) + "\" (" + changes +
                                ").");
        }
        // The check runs on the converted text, because the width is counted in bytes of code page
        // 437: a u with two dots takes one byte there but two in UTF-8.
        Checked checked = check_field(field, *text);
        if (!checked.value) {
            problems.push_back(about + checked.problem);
            good = false;
            continue;
        }
        field_of(entry.record, field) = *checked.value;
    }
    // Even when the row is refused, its record number stays in row_of_number, so a later row with
    // the same number is reported too.
    if (!good) return std::nullopt;
    return entry;
}

// Step 3: every row decoded, until so many problems say this is no file of records.
std::vector<Entry> decode_rows(const ReadRows& read, Decoding& how,
                               std::map<long, long>& row_of_number,
                               std::vector<std::string>& problems) {
    std::vector<Entry> entries;
    // Rows that read_rows counted but did not keep; they are added to whichever closing message is
    // given.
    long rest = read.rest;
    for (std::size_t r = 0; r < read.rows.size(); ++r) {
        // Tested between rows, so the total can pass the limit: a row begun at 99 can add one
        // problem for its number and six for its fields, which makes 105 or more.
        if (problems.size() >= most_problems) {
            problems.push_back("Checking stopped after " + std::to_string(problems.size()) +
                               " problems; the " +
                               rows_text(static_cast<long>(read.rows.size() - r) + rest) +
                               " from row " + std::to_string(read.rows[r].row) +
                               " on are not read.");
            // Already included in the message above; without this the block after the loop would
            // report these rows a second time.
            rest = 0;
            break;
        }
        std::optional<Entry> entry =
            decode_row(read.rows[r], *read.columns, how, row_of_number, problems);
        if (entry) entries.push_back(std::move(*entry));
    }
    // Reached when the kept rows ran out before the test in the loop could stop it, as when the
    // hundredth row of the wrong width is the last one kept and brings the hundredth problem.
    if (rest > 0) {
        problems.push_back("Checking stopped after " + std::to_string(problems.size()) +
                           " problems; the " + rows_text(rest) + " after row " +
                           std::to_string(read.rest_from) + " are not read.");
    }
    return entries;
}

// Step 4: each row checked against the file. Rows without a number name the record that
// has their code, or none; those that name none take the free records in turn, past those
// that rows name.
void check_against(const RecordBook& book, std::vector<Entry>& entries,
                   std::map<long, long>& row_of_number, std::vector<std::string>& problems,
                   std::vector<std::string>& notes) {
    // Maps the code key to the first row that has it. Two such rows would otherwise aim at the
    // same record, or become two new records with one code.
    std::map<std::string, long> row_of_code;  // for the rows without a number only
    for (Entry& entry : entries) {
        // A row with a number is taken by that number alone; its code is not compared with the
        // record's, so such a row can change a code.
        if (entry.number) continue;
        if (problems.size() >= most_problems) {
            problems.push_back("Checking stopped after " + std::to_string(problems.size()) +
                               " problems.");
            break;
        }
        std::string code = trim_padding(entry.record.code);
        // Folded, so "abc" and "ABC" count as the same code here, while the message quotes the
        // code as the row spells it.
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
            // Choosing one of several records could overwrite the wrong customer, so the row is
            // refused.
            problems.push_back(at + "Records " + numbers_text(matches) +
                               " have this code: give the record number of the one to replace.");
        } else if (matches.size() == 1) {
            // Another row has already claimed the record by its number, and two rows cannot both
            // replace it.
            if (auto it = row_of_number.find(matches[0]); it != row_of_number.end()) {
                problems.push_back(at + "It is the code of record " + std::to_string(matches[0]) +
                                   ", which row " + std::to_string(it->second) + " gives already.");
            } else {
                entry.number = matches[0];
                // The claim is entered so that plan_changes does not count this record among those
                // the CSV leaves out.
                row_of_number.emplace(matches[0], entry.row);
                // Matched without regard to case or spaces: the record keeps its code.
                const std::string& kept = book.record(matches[0]).code;
                if (kept != entry.record.code) {
                    notes.push_back(at + "Matched record " + std::to_string(matches[0]) +
                                    ", code \"" + cp437_to_utf8(trim_padding(kept)) +
                                    "\", without regard to case and spaces; the record keeps its "
                                    "code.");
                    // Put into the entry before the changes are planned, so a row that differs
                    // from its record only in the spelling of the code counts as unchanged.
                    entry.record.code = kept;
                }
            }
        }
    }
    // A second pass, because the records claimed by number or by code must all be known before
    // free ones are handed out. With records 1 and 3 in use and 2 named by a row, the first new
    // row gets 4 and the next 5.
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
        // Moving on by one is what keeps two new rows apart, as these numbers are not entered in
        // row_of_number.
        entry.number = next++;
    }
}

// Step 5: the record file as it will be, with what changes counted and the codes that come
// twice after it noted.
RecordBook plan_changes(const RecordBook& book, const std::vector<Entry>& entries,
                        const std::map<long, long>& row_of_number, ImportResult& result) {
    // Changes go into a copy while the comparisons below read the old book, so no row is judged by
    // what an earlier row wrote.
    RecordBook changed = book;
    for (const Entry& entry : entries) {
        // Safe to read only because import_csv stops on any problem first: an entry that
        // check_against could not number has a problem to its name.
        long n = *entry.number;
        if (book.is_free(n)) {
            ++result.added;
        } else if (book.record(n).to_bytes() == entry.record.to_bytes()) {
            // Compared in stored form, so a row that would write the same bytes counts as no
            // change and is not put.
            ++result.unchanged;
            continue;
        } else {
            ++result.replaced;
        }
        changed.put(n, entry.record);
    }
    for (long n = 1; n <= book.record_count(); ++n) {
        // Records given to new rows are missing from row_of_number, but they were free in the old
        // book, so the first test already leaves them out.
        if (!book.is_free(n) && !row_of_number.count(n)) ++result.kept;
    }
    for (const Entry& entry : entries) {
        long n = *entry.number;
        // Rows that change nothing are passed over, so a shared code that was there before does
        // not bring a note on each import.
        if (book.record(n).to_bytes() == entry.record.to_bytes()) continue;
        // Looks in the changed book, so a code that another row has just replaced no longer
        // counts. The row's own record is excepted.
        std::vector<long> others = numbers_with_code_key(changed, code_key(entry.record.code), n);
        if (others.empty()) continue;
        result.notes.push_back(row_text(entry.row) + ": Its code \"" +
                               cp437_to_utf8(trim_padding(entry.record.code)) + "\" is also " +
                               (others.size() == 1 ? "record " : "records ") +
                               numbers_text(others) + " (record " + std::to_string(n) + ").");
    }
    return changed;
}

}  // namespace

const std::vector<std::string>& record_columns() {
    // Built on the first call and kept until the program ends, so callers may hold on to the
    // reference.
    static const std::vector<std::string> names(std::begin(column_names), std::end(column_names));
    return names;
}

namespace {

// Given to each reader made here, so that files and texts in memory are judged by the same set of
// column names.
bool is_import_column(std::string_view name) {
    return import_column_named(name).has_value();
}

}  // namespace

CsvReader record_csv_reader(CsvReader::Source source) {
    return CsvReader(std::move(source), is_import_column);
}

// Returns the header as an ordinary first row. An error the reader throws goes on to the caller,
// whereas import_csv turns std::invalid_argument into a problem.
std::vector<CsvRow> parse_csv(std::string_view text) {
    CsvReader reader(text, is_import_column);
    std::vector<CsvRow> rows;
    while (std::optional<CsvRow> row = reader.next()) rows.push_back(std::move(*row));
    return rows;
}

// Fills `book` only when the result holds no problems; otherwise the caller still has the book it
// passed in. Saving is left to the caller.
ImportResult import_csv(CsvReader& reader, RecordBook& book, const ImportOptions& options) {
    ImportResult result;
    result.separator = reader.separator();
    std::vector<std::string>& problems = result.problems;
    ReadRows read = read_rows(reader, problems);
    // Decided even when the header was refused, since import_command names the encoding in its
    // refusals as well.
    result.reading = read.reading.decide(options.encoding, reader.had_byte_order_mark());
    result.windows_1252 = result.reading.encoding == TextEncoding::windows_1252;
    if (!read.columns) return result;
    note_columns(read.header, *read.columns, result.windows_1252, result.notes);
    std::map<long, long> row_of_number;  // record number -> row that names it
    Decoding how{result.windows_1252, options.transliterate, result.notes, result.zip_rows};
    std::vector<Entry> entries = decode_rows(read, how, row_of_number, problems);
    check_against(book, entries, row_of_number, problems, result.notes);
    if (!read.too_many.empty()) problems.push_back(read.too_many);
    // Comes after all the checks, so that one run reports the problems of reading, decoding and
    // matching together.
    if (!problems.empty()) return result;
    // Step 6: the book takes the plan; the command writes it to the file.
    book = plan_changes(book, entries, row_of_number, result);
    return result;
}

ImportResult import_csv(std::string_view csv, RecordBook& book, const ImportOptions& options) {
    CsvReader reader(csv, is_import_column);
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

// Returns 0 when the whole file was exported, 1 when reading or writing failed or the file was too
// long. A wrong file name is thrown as UsageError before anything is read.
int export_command(const Path& dir, const std::string& file, char separator,
                   std::ostream& out, std::ostream& err) {
    std::optional<int> number = record_file_number(file);
    if (!number) {
        throw UsageError{"--export needs a record file CUST1 to CUST5, not '" + file + "'"};
    }
    // Rebuilt from the number, so "cust2" opens and is reported as CUST2.
    std::string name = record_file_for(*number);
    std::string path = (dir / name).string();
    std::string csv;
    bool whole = true;
    try {
        DataDirectory data(dir);
        RecordBook book = RecordBook::load(data, name);
        whole = !book.cut_short();
        if (!data.exists(name)) {
            // Only a remark: the header row is still written and the command still succeeds.
            // Remarks go to `err`, which leaves `out` with nothing but CSV.
            err << "quirva: " << path << " does not exist yet: no records\n";
        }
        if (!whole) {
            err << "quirva: " << path << " is " << book.file_size()
                << " bytes, longer than 1000 records of 127 bytes: only records 1 to 1000 are "
                   "exported\n";
        }
        // The text is complete before the first byte goes out, so a read error leaves the output
        // empty.
        csv = export_csv(book, separator);
    } catch (const BasicError& e) {
        err << "quirva: cannot read " << e.detail << " (error " << e.number << ")\n";
        return 1;
    }
    // Cleared so that a value left from an earlier call is not given as the reason for a failed
    // write.
    errno = 0;
    out << csv;
    // Output may sit in a buffer, and a full disk may show only when it is flushed, so the stream
    // is tested after this.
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

// Returns 0 when the import, or its dry run, went through and 1 when it was refused or failed.
// Wrong or missing options are thrown as UsageError.
int import_command(const Path& dir, const std::optional<std::string>& csv_path,
                   const std::optional<std::string>& file, bool dry_run,
                   const ImportOptions& options, std::ostream& out, std::ostream& err) {
    if (!csv_path || !file) {
        throw UsageError{"--import CSV needs --into CUSTn, and --into needs --import CSV"};
    }
    std::optional<int> number = record_file_number(*file);
    if (!number) {
        throw UsageError{"--into needs a record file CUST1 to CUST5, not '" + *file + "'"};
    }
    std::string name = record_file_for(*number);
    std::string path = (dir / name).string();
    if (!directory_exists(dir)) {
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
    // Stops before the CSV is read, as save would refuse this book in the end anyway.
    if (book.cut_short()) {
        err << "quirva: " << path << " is " << book.file_size()
            << " bytes, longer than the 1000 records of 127 bytes a record file holds; nothing "
               "was written to it (see quirva --check)\n";
        return 1;
    }

    ImportResult result;
    try {
        // Must be declared before the reader, whose source holds a reference to it and reads from
        // it during import_csv.
        InputFile in(*csv_path);
        CsvReader reader = record_csv_reader(
            [&in](char* buffer, std::size_t n) { return in.read(buffer, n); });
        result = import_csv(reader, book, options);
    } catch (const BasicError& e) {
        err << "quirva: cannot read " << e.detail << "\n";
        return 1;
    }
    // Every message quotes the file as it was read: the reading comes first, and a refusal
    // names it again.
    const char* encoding = encoding_name(result.reading.encoding);
    // Printed for refused files too. A wrong guess at the encoding or separator is often what lies
    // behind the problems that follow.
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
    // A file that would not change is not rewritten.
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
        // The book in memory already has the changes, so its record count is the one the file
        // would have.
        out << "Dry run, nothing written. " << path << ": " << counts << kept << ". It would hold "
            << records_text(book.record_count()) << ".\n";
    } else {
        out << path << ": " << counts << kept << ". It holds " << records_text(book.record_count())
            << ".\n";
    }
    return 0;
}

}  // namespace quirva::addrcd
