/*
 * Blanks fixed rectangles of the screen by writing rows of spaces in chosen colours. The routines
 * share one row-by-row helper, and all but the lower-screen one also settle which colours stay
 * selected for the caller's next write.
 */
#include "ui/screen_areas.hpp"

#include <string>

#include "core/program.hpp"

namespace quirva {

namespace {
enum class Colours { text, highlight, as_selected };

void blank_rows(Program& program, int first_row, int last_row, int first_col, int last_col,
                Colours each_row) {
    // Both end columns count: 22 to 59 gives 38 spaces.
    std::string spaces(static_cast<std::size_t>(last_col - first_col + 1), ' ');
    for (int row = first_row; row <= last_row; ++row) {
        if (each_row == Colours::text) program.text_colours();
        if (each_row == Colours::highlight) program.highlight_colours();
        program.screen.write_at(row, first_col, spaces);
        program.screen.new_line();
    }
}
}  // namespace

void clear_message_area(Program& program) {
    blank_rows(program, 21, 23, 1, 79, Colours::text);
    program.text_colours();
}

void clear_form_area(Program& program) {
    blank_rows(program, 2, 19, 2, 79, Colours::highlight);
    program.highlight_colours();
}

void clear_form_area_text_colours(Program& program) {
    blank_rows(program, 2, 19, 2, 79, Colours::highlight);
    program.text_colours();
}

void clear_address_panel(Program& program) {
    blank_rows(program, 10, 14, 22, 59, Colours::highlight);
    program.highlight_colours();
}

void clear_search_legend(Program& program) {
    blank_rows(program, 7, 12, 2, 14, Colours::highlight);
    program.highlight_colours();
}

void clear_lower_screen(Program& program) {
    // The caller's colours stay in force here. Columns 1 to 78 of rows 17 to 20 take in part of
    // the entry form's frame, which is blanked too.
    blank_rows(program, 17, 23, 1, 78, Colours::as_selected);
}

void show_hint(Program& program, int row, int col, std::string_view text) {
    program.hint_colours();
    program.screen.write_at(row, col, text);
    program.text_colours();
}

}  // namespace quirva
