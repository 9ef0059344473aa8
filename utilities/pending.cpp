/*
 * Gives each of the four utility screens a body that only names the screen to show next.
 */
#include "app/program.hpp"
#include "utilities/utility_screens.hpp"

namespace quirva {
Next run_printer_commands_screen(Program&) { return Next::main_menu; }
Next run_read_manual(Program&) { return Next::opening_screen; }
Next run_print_manual(Program&) { return Next::opening_screen; }
Next run_order_form(Program&) { return Next::opening_screen; }
}  // namespace quirva
