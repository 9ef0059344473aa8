/*
 * Declares the call that runs setup and returns where to go next.
 */
#pragma once
#include "core/next.hpp"

namespace quirva {
struct Program;
Next run_setup_screen(Program& program);
}  // namespace quirva
