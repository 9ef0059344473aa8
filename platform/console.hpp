#pragma once
// The program's standard output and standard error: the one writer of the command-line jobs
// and of the messages before and after a screen.
#include <ostream>

namespace quirva {

std::ostream& standard_output();
std::ostream& standard_error();

}  // namespace quirva
