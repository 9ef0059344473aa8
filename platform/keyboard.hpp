#pragma once
// Keys as the program reads them: no key, one character, or an extended key (character 0
// followed by a scan code).
#include <cstdint>

namespace quirva {

struct Key {
    enum class Kind : std::uint8_t { none, character, extended };
    Kind kind = Kind::none;
    std::uint8_t code = 0;  // the character, or the scan code of an extended key

    static constexpr Key character(std::uint8_t c) { return Key{Kind::character, c}; }
    static constexpr Key extended(std::uint8_t scan) { return Key{Kind::extended, scan}; }

    bool is_none() const { return kind == Kind::none; }
    bool is_char(std::uint8_t c) const { return kind == Kind::character && code == c; }
    bool operator==(const Key&) const = default;
};

namespace keys {
inline constexpr std::uint8_t enter = 13;
inline constexpr std::uint8_t escape = 27;
inline constexpr std::uint8_t backspace = 8;
inline constexpr std::uint8_t scan_up = 72;
inline constexpr std::uint8_t scan_down = 80;
inline constexpr std::uint8_t scan_left = 75;
inline constexpr std::uint8_t scan_right = 77;
inline constexpr Key up = Key::extended(scan_up);
inline constexpr Key down = Key::extended(scan_down);
inline constexpr Key left = Key::extended(scan_left);
inline constexpr Key right = Key::extended(scan_right);
}  // namespace keys

// Where keys come from: the terminal, or a script.
class KeySource {
public:
    virtual ~KeySource() = default;
    // Wait for the next key (the screen is presented first).
    virtual Key wait_key() = 0;
    // Look for a key without waiting; Key{} when none has been typed.
    virtual Key read_key_now() = 0;
    // Drop every key typed ahead.
    virtual void flush() = 0;
    // A short pause the operator sees (under a second); scripted runs skip it.
    virtual void pause(int milliseconds) = 0;
};

}  // namespace quirva
