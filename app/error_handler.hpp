#pragma once
// Recovery from a failure of the printer, the screen, the keyboard or a data file.
#include "core/next.hpp"

namespace quirva {

struct Program;
struct BasicError;

// Tells the operator about a failure, waits for a key and says where to go on: the address
// menu when the document's address was chosen, otherwise the main menu.
Next error_handler(Program& program, const BasicError& error);

}  // namespace quirva
