#pragma once
// The entry form: the framed screen every document is typed on, which the document, the
// totals and the record screens draw and write into.
#include <cstddef>
#include <string>

namespace quirva {

struct Program;

// The line-item view's column heading, printed at row 2, column 3.
inline constexpr const char* column_header =
    "   Qty   Description                           Unit Price   Tax   Extension";

// The whole form: the frame, the title, the header and its values; only the frame once
// after `frame_only_once` was set, and the line-item heading when revisiting lines.
void draw_entry_form(Program& program);
void draw_form_header(Program& program);
void show_header_values(Program& program);
// Rows 2 and 3 as the line-item view (column header, document number kept visible).
void draw_column_header(Program& program);
void show_header_help(Program& program);
// The current record's lines in the address panel, the ZIP code as stored.
void show_record_in_panel(Program& program);

}  // namespace quirva
