#pragma once
// The rows every screen of the address-records program shares: a list or page above, the
// status row with its questions, the cursor hint, the bar menu and the message row.
#include <optional>
#include <string>
#include <string_view>

namespace quirva {

struct Program;
struct BasicError;

namespace addrcd {

inline constexpr int heading_row = 1;
inline constexpr int first_list_row = 2;  // 20 rows: 2 to 21
inline constexpr int status_row = 22;     // the file's state, and the questions of the menu
inline constexpr int hint_row = 23;
inline constexpr int menu_row = 24;
inline constexpr int message_row = 25;  // what the last action did, or why it did nothing
inline constexpr int message_width = 78;

std::string in_quotes(std::string_view text);

// `text` on `row` in the hint colour, the rest of the row blank.
void write_message(Program& program, int row, std::string_view text);

// A question of a menu item on the status row, with `shown` as the answer Enter takes
// (typed over, as the billing program shows its defaults), `help` on the message row.
// nullopt for "\" (cancel).
std::optional<std::string> ask_on_status_row(Program& program, std::string_view question,
                                             std::string_view shown, std::string_view help);

// A failed file operation, told as the billing program tells one: the error number on
// row 21 and a key to go on. This program drives no printer, so every number is a file's.
void report_error(Program& program, const BasicError& error);

}  // namespace addrcd
}  // namespace quirva
