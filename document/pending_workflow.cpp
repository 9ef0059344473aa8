// Document workflow places still to be built show the main menu again.
#include "app/program.hpp"
#include "document/document_screens.hpp"

namespace quirva {

// Each menu, start or entry step returns Next::main_menu without reading a key or touching the
// program, so a caller that follows the returned Next lands on the main menu; the three drawing
// routines leave screen and document alone.
Next run_start_document(Program&, const char*) { return Next::main_menu; }
Next run_document_menu(Program&, bool) { return Next::main_menu; }
Next run_number_menu(Program&) { return Next::main_menu; }
Next run_line_entry(Program&) { return Next::main_menu; }
Next run_revisit_lines(Program&) { return Next::main_menu; }
Next run_address_menu(Program&) { return Next::main_menu; }
Next run_confirmation_menu(Program&) { return Next::main_menu; }
Next run_print_menu(Program&, bool) { return Next::main_menu; }
Next run_after_print_menu(Program&) { return Next::main_menu; }
void draw_entry_form(Program&) {}
void draw_form_header(Program&) {}
void show_header_values(Program&) {}

}  // namespace quirva
