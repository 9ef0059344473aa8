#pragma once
// Code page 437, the PC's character set, which every text inside the program uses.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quirva {

// The Unicode glyph of a byte as the PC screen shows it (0 to 31 as the screen's symbols).
char32_t cp437_to_unicode(std::uint8_t byte);
// The byte of a Unicode character, -1 when code page 437 has none (32 to 126 map to
// themselves; the screen symbols of 0 to 31 are not taken back).
int unicode_to_cp437(char32_t code_point);
void append_utf8(std::string& out, char32_t code_point);
std::string cp437_to_utf8(std::string_view bytes);
// UTF-8 to code page 437; nullopt for malformed UTF-8 or a character without a CP437 form.
std::optional<std::string> utf8_to_cp437(std::string_view text);
// UTF-8 to code page 437, character by character: one without a CP437 form, or a malformed
// sequence (as long as its lead byte says), becomes '?'. Control characters stay.
std::string utf8_to_cp437_marked(std::string_view text);

}  // namespace quirva
