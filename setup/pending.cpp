/*
 * Returns to the main menu at once, leaving the program untouched.
 */
#include "app/program.hpp"
#include "setup/setup_screen.hpp"

namespace quirva {
Next run_setup_screen(Program&) { return Next::main_menu; }
}  // namespace quirva
