#pragma once
// The record search and the series print.
#include <functional>
#include <string>

#include "app/next.hpp"

namespace quirva {

struct Program;
struct SearchField;

// Whether the selected field of a record matches the search text: the first L characters of
// the field equal the search text, both with a to z made capitals, where L is the length of
// the search text when that is 1 to the field width minus 1, and the field width otherwise.
// With no field chosen (width 0) nothing matches.
bool search_matches(const std::string& field_text, const SearchField& field,
                    const std::string& search_text);

// The series print, with the routine that prints all copies of the document for the current
// record (print_series_record in the program).
using SeriesRecordPrinter = std::function<void(Program&)>;
Next print_series(Program& program, const SeriesRecordPrinter& print_record);

}  // namespace quirva
