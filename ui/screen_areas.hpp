#pragma once
// Routines that blank fixed areas of the screen, and the hint line above a bar menu.
#include <string_view>

namespace quirva {

struct Program;

void clear_message_area(Program& program);            // rows 21-23, columns 1-79, text colours
void clear_form_area(Program& program);               // rows 2-19, columns 2-79, highlight
void clear_form_area_text_colours(Program& program);  // as above, text colours afterwards
void clear_address_panel(Program& program);           // rows 10-14, columns 22-59, highlight
void clear_search_legend(Program& program);           // rows 7-12, columns 2-14, highlight
void clear_lower_screen(Program& program);            // rows 17-23, columns 1-78, as selected

// A hint line: the text colours, then the hint foreground on the text background, the text
// at (row, col), then the text colours again.
void show_hint(Program& program, int row, int col, std::string_view text);
// The hint every document menu shows on row 23 from column 16.
inline constexpr std::string_view cursor_hint =
    "Use cursur keys to select. Then press <enter> key.";

}  // namespace quirva
