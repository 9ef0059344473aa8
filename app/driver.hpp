#pragma once
#include "core/next.hpp"

namespace quirva {

struct Program;

// Runs one place and returns the next.
Next dispatch(Program& program, Next place);

// Start-up, then the places one after the other until the program quits or hands over.
// Every BasicError goes to the error handler, which says where to continue. EndOfInput
// (scripted keys ran out) passes through to the caller. Returns the exit status.
int run_program(Program& program, Next first = Next::opening_screen);

// The driver's loop without the start-up: the places from `first` until one leads to quit
// or the program hands over, every BasicError through the error handler. `current` is the
// place running at each moment, so a caller whose keys ran out (EndOfInput passes through)
// knows where the program was waiting.
int run_places(Program& program, Next first, Next& current);

}  // namespace quirva
