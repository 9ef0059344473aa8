#pragma once
// What the terminal sends, as curses reports it, turned into the program's Keys.
#include <cstdint>

#include "platform/keyboard.hpp"

namespace quirva {

// `function_key` is true when curses reported a key code (KEY_UP and the like), false for
// a typed character (a Unicode code point, control characters included). Returns Key{}
// for what the program has no key for.
Key translate_key(bool function_key, std::uint32_t code);

}  // namespace quirva
