// Totals places still to be built show the main menu again.
#include "app/program.hpp"
#include "printing/printing_screens.hpp"

namespace quirva {

Next run_totals(Program&) { return Next::main_menu; }
Next run_totals_menu(Program&) { return Next::main_menu; }
void ask_change_message(Program&) {}

}  // namespace quirva
