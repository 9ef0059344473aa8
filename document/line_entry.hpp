#pragma once
// Line-item entry over the 17 slots of a page (rows 3 to 19 of the entry form).
#include <string>

#include "core/next.hpp"

namespace quirva {

struct Program;

// A pass over slots 1 to 17; ends in the document menu (with flush).
Next enter_line_items(Program& program);
// Prepares a pass over the existing lines (totals emptied, all lines and the revisit help
// shown), then runs enter_line_items.
Next revisit_lines(Program& program);
void show_all_lines(Program& program);
// The field help of a first pass, or the revisit help from the second pass on.
void show_line_help(Program& program);
void show_revisit_help(Program& program);
void show_tax_help(Program& program);
// The catalogue shown entry by entry on row 21 ("D" in a quantity typed on row `row`).
void view_descriptions(Program& program, int row);
// Replaces a catalogue number typed as the description of the slot on row `row` by the
// catalogue's text; sets catalogue_index (0 without a match).
void look_up_catalogue_description(Program& program, int slot);
std::string remove_commas(std::string text);

// The separator row printed at column 6 of an empty slot on a first pass.
inline constexpr const char* slot_separator =
    "|     |                                         |         |    |        ";

}  // namespace quirva
