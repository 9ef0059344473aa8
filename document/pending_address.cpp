// Address panel routines still to be built.
#include "app/program.hpp"
#include "document/document_screens.hpp"

namespace quirva {

// Steps hand control straight back to the main menu, drawing routines leave the screen untouched,
// and the search helpers return no text, so nothing in the program changes here.
Next run_address_panel_then_menu(Program&) { return Next::main_menu; }
Next run_address_entry(Program&) { return Next::main_menu; }
bool show_address_panel(Program&) { return true; }
void show_address_rows(Program&) {}
void show_record_in_panel(Program&) {}
std::optional<std::string> ask_search_line(Program&) { return std::nullopt; }
std::string pick_search_field(const Program&, const std::string&, SearchField&, std::string&) {
    return {};
}

}  // namespace quirva
