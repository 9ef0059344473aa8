#pragma once
// Totals, the copies and pages questions and printing a document.
#include "app/next.hpp"

namespace quirva {

struct Program;

Next run_totals(Program& program);       // totals_pass, then the totals menu
Next run_totals_menu(Program& program);  // the menu alone
Next run_copies_and_pages(Program& program);
Next run_print_document(Program& program);

// Called by the after-print "   New Address  ".
void ask_change_message(Program& program);
// Called by the address menu's "Prt Series" before the series print.
void ask_copies_of_each(Program& program);
// Prints all copies of the document for the current record of a series.
void print_series_record(Program& program);
// Prints the current record's address block (name, addr, city, opt, ZIP).
void print_record_address(Program& program);

}  // namespace quirva
