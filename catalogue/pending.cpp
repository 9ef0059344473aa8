/*
 * Defines the catalogue screen as a direct return to the main menu and its load as doing nothing.
 */
#include "app/program.hpp"
#include "catalogue/catalogue_screen.hpp"

namespace quirva {
Next run_descriptions_screen(Program&) { return Next::main_menu; }
void load_catalogue(Program&) {}
}  // namespace quirva
