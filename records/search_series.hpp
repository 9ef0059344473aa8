#pragma once
// The record search and the series print.
#include <functional>
#include <optional>
#include <string>

#include "core/next.hpp"

namespace quirva {

struct Program;

// The search-line choice of the record search: the answer typed, or nullopt when the
// operator cancelled with "\" (lines and totals are then cleared; go to the main menu).
std::optional<std::string> ask_search_line(Program& program);
// The field of the current record that a search-line answer selects and its width; an
// answer other than 1 to 6 keeps the previous choice.
struct SearchField {
    int line = 0;   // 1 to 6, 0 before any valid choice
    int width = 0;  // 18, 25 or 9
};
std::string pick_search_field(const Program& program, const std::string& answer, SearchField& field,
                              std::string& search_text);

// Whether the selected field of a record matches the search text: the first L characters of
// the field equal the search text, both with a to z made capitals, where L is the length of
// the search text when that is 1 to the field width minus 1, and the field width otherwise.
// With no field chosen (width 0) nothing matches.
bool search_matches(const std::string& field_text, const SearchField& field,
                    const std::string& search_text);

// The series print, with the routine that prints all copies of the document for the current
// record (print_series_record of the print run; the driver passes it in, tests a recorder).
using SeriesRecordPrinter = std::function<void(Program&)>;
Next print_series(Program& program, const SeriesRecordPrinter& print_record);
// "How Many Copies of Each ? ", then the series print.
Next run_series(Program& program, const SeriesRecordPrinter& print_record);
void ask_copies_of_each(Program& program);

}  // namespace quirva
