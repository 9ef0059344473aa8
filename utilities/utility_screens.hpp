/*
 * Declares four screen functions that each return a Next.
 */
#pragma once
#include "core/next.hpp"

namespace quirva {
// Incomplete type suffices here, since it is only passed by reference.
struct Program;
Next run_printer_commands_screen(Program& program);
Next run_read_manual(Program& program);
Next run_print_manual(Program& program);
Next run_order_form(Program& program);
}  // namespace quirva
