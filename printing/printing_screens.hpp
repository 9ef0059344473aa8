#pragma once
// Totals, the copies and pages questions and printing a document.
#include "core/next.hpp"

namespace quirva {

struct Program;

Next run_totals(Program& program);       // totals_pass, then the totals menu
Next run_totals_menu(Program& program);  // the menu alone
Next run_copies_and_pages(Program& program);
Next run_print_document(Program& program);

// The after-print "   New Address  ": the message may be changed before the new address.
Next run_change_message(Program& program);
void ask_change_message(Program& program);
// After each copy of a document: a form feed on a laser printer, otherwise as many empty
// lines as the setup's line feeds between documents (up to the next form of a continuous
// feed).
void print_copy_separator(Program& program);
// Prints all copies of the document for the current record of a series (the series print
// of the record screens calls it for each record).
void print_series_record(Program& program);
// Reads the record a document prints (see read_document_record) and, unless it was picked
// on a list, prints its address block.
void read_record_for_print(Program& program);
// Prints the current record's address block (name, addr, city, opt, ZIP).
void print_record_address(Program& program);

}  // namespace quirva
