#pragma once
// How a code page 437 byte is shown on the terminal: its Unicode glyph in UTF-8, or a
// readable ASCII stand-in where the terminal's character set is not UTF-8.
#include <cstdint>
#include <string_view>

namespace quirva {

enum class Charset { utf8, ascii };

// The bytes that show `ch` (always one screen column wide, never a control character).
std::string_view glyph_bytes(std::uint8_t ch, Charset charset);

// The VT100 line-drawing name ('q' horizontal line, 'l' top-left corner, 'a' shade, ...)
// of the glyph of `ch` as terminfo's acsc names it, double lines as single ones; 0 for a
// glyph the set has no form of.
char acs_name_of(std::uint8_t ch);

// True when the locale's character set (LC_CTYPE, as set at the moment) is UTF-8.
bool locale_is_utf8();

}  // namespace quirva
