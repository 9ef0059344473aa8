#pragma once
// The printer commands screen: two sequences of nine codes kept in PRTC2.DAT and sent to
// the printer on demand.
#include <array>
#include <string>

#include "core/next.hpp"
#include "core/printer_command_set.hpp"

namespace quirva {

struct Program;

inline constexpr const char* printer_commands_file_name = "PRTC2.DAT";

// Which half of the set: the ON command (codes 1 to 9) or the OFF command (10 to 18).
enum class CommandHalf { on, off };

// Reads the 18 numbers of PRTC2.DAT into program.printer_commands (53 when the file is
// missing, 62 when it holds fewer than 18).
void load_printer_commands(Program& program);
// Sends the nine codes of one half, each as one byte (the code rounded to the nearest whole
// number), then ends the printer line. A code outside 0 to 255 raises 5 at that code.
void send_printer_commands(Program& program, CommandHalf half);
// "ON: " on row 8 or "OFF: " on row 10, then the nine codes.
void show_printer_commands(Program& program, CommandHalf half);
// Asks the 18 codes on rows 8 and 10 and writes PRTC2.DAT once all are typed.
void enter_printer_commands(Program& program);

// The text of PRTC2.DAT for a set: one number per line with its trailing space, CR LF.
std::string printer_commands_file_text(const PrinterCommandSet& set);

}  // namespace quirva
