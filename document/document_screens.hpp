#pragma once
// The document workflow: starting a document, its six menus, the entry form, the header,
// the line items and the address panel.
#include "core/document.hpp"
#include "core/next.hpp"

namespace quirva {

struct Program;

// Places.
Next run_start_document(Program& program, DocumentKind kind);
Next run_start_invoice(Program& program);
Next run_start_statement(Program& program);
Next run_start_purchase_order(Program& program);
Next run_document_menu(Program& program, bool flush);
Next run_document_menu(Program& program);
Next run_document_menu_flush(Program& program);
Next run_number_menu(Program& program);
Next run_line_entry(Program& program);
Next run_revisit_lines(Program& program);
Next run_address_menu(Program& program);
Next run_address_panel_then_menu(Program& program);
Next run_address_entry(Program& program);
Next run_confirmation_menu(Program& program);
Next run_print_menu(Program& program, bool flush);
Next run_print_menu(Program& program);
Next run_print_menu_flush(Program& program);
Next run_after_print_menu(Program& program);

// Date, number and terms; SETUP2.DAT is written at the end.
void enter_header(Program& program);

// The record file of a document: the setup's home file, or the one the operator names.
void select_home_record_file(Program& program);
void choose_record_file(Program& program);
// The record whose number is typed on the first address line, shown in the panel.
void fetch_record_to_panel(Program& program);

// The address panel. show_address_panel returns false when the operator abandoned the
// document at the ship-to prompt (the caller then goes to the main menu).
bool show_address_panel(Program& program);
void show_address_rows(Program& program);

}  // namespace quirva
