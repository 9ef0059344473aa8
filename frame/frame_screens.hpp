#pragma once
// Start-up, the opening screen, the main menu, the hand-over to the address-records
// program.
#include <array>
#include <string>

#include "core/next.hpp"

namespace quirva {

struct Program;

inline constexpr const char* address_records_program = "ADDRCD.XCH";

// The nine main-menu texts, 24 characters each.
extern const std::array<std::string, 9> main_menu_items;

Next run_opening_screen(Program& program);
Next run_main_menu(Program& program);
Next run_hand_over(Program& program);
Next run_quit(Program& program);  // the end of the run: stays there

}  // namespace quirva
