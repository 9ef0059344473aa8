// Printing places still to be built show the main menu again.
#include "app/program.hpp"
#include "printing/printing_screens.hpp"

namespace quirva {

Next run_copies_and_pages(Program&) { return Next::main_menu; }
Next run_print_document(Program&) { return Next::main_menu; }
void ask_copies_of_each(Program&) {}
void print_series_record(Program&) {}
void print_record_address(Program&) {}

}  // namespace quirva
