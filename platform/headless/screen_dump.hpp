#pragma once
#include <string>

#include "platform/screen.hpp"

namespace quirva {

// The screen as 25 lines of 80 characters in UTF-8, each ending with a line feed.
std::string screen_dump(const Screen& screen);
// One row (1 to 25) as UTF-8.
std::string screen_row_utf8(const Screen& screen, int row);

}  // namespace quirva
