#pragma once
// The document workflow: starting a document, its six menus, the entry form, the header,
// the line items and the address panel.
#include <optional>
#include <string>

#include "app/next.hpp"

namespace quirva {

struct Program;

// Places.
Next run_start_document(Program& program, const char* kind);
Next run_document_menu(Program& program, bool flush);
Next run_number_menu(Program& program);
Next run_line_entry(Program& program);
Next run_revisit_lines(Program& program);
Next run_address_menu(Program& program);
Next run_address_panel_then_menu(Program& program);
Next run_address_entry(Program& program);
Next run_confirmation_menu(Program& program);
Next run_print_menu(Program& program, bool flush);
Next run_after_print_menu(Program& program);

// The document number. Each change is written to SETUP2.DAT at once.
// After a print: moves the number on by one (nothing for a statement or a document without
// a number; inside a multi-page run it counts the pages down instead).
void advance_document_number(Program& program);
// Before printing the same document again: moves the number back by one.
void step_back_document_number(Program& program);

// The entry form.
void draw_entry_form(Program& program);
void draw_form_header(Program& program);
void show_header_values(Program& program);
// Rows 2 and 3 as the line-item view (column header, document number kept visible).
void draw_column_header(Program& program);
void show_header_help(Program& program);
// Date, number and terms; SETUP2.DAT is written at the end.
void enter_header(Program& program);

// The address panel. show_address_panel returns false when the operator abandoned the
// document at the ship-to prompt (the caller then goes to the main menu).
bool show_address_panel(Program& program);
void show_address_rows(Program& program);
void show_record_in_panel(Program& program);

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

}  // namespace quirva
