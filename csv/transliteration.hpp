#pragma once
// Letters that code page 437 has no form for, as their nearest plain letters: ø becomes o,
// Ø O, ł l, œ oe, š s, and curly quotes straight ones. A record file holds code page 437
// only, so an import takes such letters this way when asked (--transliterate) and lists
// each change.
#include <optional>
#include <string_view>

namespace quirva {

// The plain form (ASCII) of a character without a code page 437 form; nullopt when there
// is none (a letter of another alphabet, a sign with no plain look-alike).
std::optional<std::string_view> plain_form(char32_t code_point);

}  // namespace quirva
