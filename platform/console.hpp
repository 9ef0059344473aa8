#pragma once
// The program's standard output and standard error: the one writer of the command-line jobs
// and of the messages before and after a screen.
#include <ostream>
#include <string>

namespace quirva {

std::ostream& standard_output();
std::ostream& standard_error();

// All of standard input, to its end (what could be read of it when reading fails).
std::string read_standard_input();

}  // namespace quirva
