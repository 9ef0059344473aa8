#pragma once
// The manual, read on the screen a page at a time or printed, and the printed order form.
#include <string>

namespace quirva {

struct Program;

inline constexpr const char* manual_file_name = "MANUAL2.DAT";
inline constexpr const char* order_form_file_name = "ORDER2";

// Asked before the manual is printed: "Y" for a laser or ink-jet printer, "N" otherwise.
// Asked again until the answer is Y, y, N or n.
std::string ask_laser_printer(Program& program);

}  // namespace quirva
