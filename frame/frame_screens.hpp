#pragma once
// Start-up, the opening screen, the main menu, the hand-over to the address-records
// program, and the error recovery.
#include <array>
#include <string>

#include "app/next.hpp"

namespace quirva {

struct Program;
struct BasicError;

inline constexpr const char* address_records_program = "ADDRCD.XCH";

// The nine main-menu texts, 24 characters each.
extern const std::array<std::string, 9> main_menu_items;

Next run_opening_screen(Program& program);
Next run_main_menu(Program& program);
Next run_hand_over(Program& program);

// Tells the operator about a failure, waits for a key and says where to go on: the address
// menu when the document's address was chosen, otherwise the main menu.
Next error_handler(Program& program, const BasicError& error);

}  // namespace quirva
