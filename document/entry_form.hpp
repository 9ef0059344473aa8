#pragma once
// Small helpers shared by the entry-form screens.
#include <cstddef>
#include <string>

namespace quirva {

struct Program;

// The line-item view's column heading, printed at row 2, column 3.
inline constexpr const char* column_header =
    "   Qty   Description                           Unit Price   Tax   Extension";

// Reads a whole line at (row, col). When something is typed over a longer text that was
// shown there, the rest of the old text (up to last_col) is blanked, so the screen shows
// what was taken.
std::string read_over(Program& program, int row, int col, std::size_t shown_length, int last_col);
// Writes text at (row, col), blanking what is left of an old text of shown_length
// (up to last_col).
void write_over(Program& program, int row, int col, const std::string& text,
                std::size_t shown_length, int last_col);

}  // namespace quirva
