#pragma once
#include "app/next.hpp"

namespace quirva {

struct Program;

// Runs one place and returns the next.
Next dispatch(Program& program, Next place);

// Start-up, then the places one after the other until the program quits or hands over.
// Every BasicError goes to the error handler, which says where to continue. EndOfInput
// (scripted keys ran out) passes through to the caller. Returns the exit status.
int run_program(Program& program, Next first = Next::opening_screen);

}  // namespace quirva
