/*
 * Turns one curses report into one Key. translate_key sends named keys to a table of PC scan
 * codes, and typed characters through a few control code cases and then the code page 437
 * conversion. On both paths, input without a match ends as Key{}.
 */
#include "platform/terminal/key_translation.hpp"

#include <curses.h>

#include "basic/cp437.hpp"

namespace quirva {

namespace {

// The PC's scan codes of the keys a terminal reports by name.
Key function_key_of(std::uint32_t code) {
    switch (code) {
        case KEY_UP:
            return keys::up;
        case KEY_DOWN:
            return keys::down;
        case KEY_LEFT:
            return keys::left;
        case KEY_RIGHT:
            return keys::right;
        case KEY_ENTER:
            return Key::character(keys::enter);
        case KEY_BACKSPACE:
            return Key::character(keys::backspace);
        case KEY_HOME:
            return Key::extended(71);
        case KEY_PPAGE:
            return Key::extended(73);
        case KEY_END:
            return Key::extended(79);
        case KEY_NPAGE:
            return Key::extended(81);
        case KEY_IC:
            return Key::extended(82);
        case KEY_DC:
            return Key::extended(83);
        default:
            break;
    }
    // F1 to F10 are scan codes 59 to 68.
    if (code >= static_cast<std::uint32_t>(KEY_F(1)) &&
        code <= static_cast<std::uint32_t>(KEY_F(10))) {
        // F10 gives 59 + 9 = 68; F11 and above fall through to the empty key.
        return Key::extended(static_cast<std::uint8_t>(59 + (code - KEY_F(1))));
    }
    return Key{};
}

}  // namespace

Key translate_key(bool function_key, std::uint32_t code) {
    // The flag has to decide first, because the two number ranges overlap: KEY_UP is 259, which is
    // also the code point of a typed letter.
    if (function_key) return function_key_of(code);
    // These cases must come before the test for codes below 32, which would pass line feed on as
    // character 10 and NUL as character 0.
    switch (code) {
        case '\r':
        case '\n':
            return Key::character(keys::enter);
        case 127:  // what most terminals send for Backspace
        case 8:
            return Key::character(keys::backspace);
        case 0:
            return Key{};
        default:
            break;
    }
    // Other control characters keep their number, so Escape stays 27 and Ctrl-C stays 3.
    if (code < 32) return Key::character(static_cast<std::uint8_t>(code));
    int byte = unicode_to_cp437(static_cast<char32_t>(code));
    if (byte < 0) return Key{};
    return Key::character(static_cast<std::uint8_t>(byte));
}

}  // namespace quirva
