/*
 * Turns script text into a queue of keys and hands them out from the front. Parsing goes left to
 * right and throws at the first bad name, so no partial queue is ever returned. Waiting takes the
 * front key whether marked or not, while reading without waiting checks the mark first and then
 * takes the key through the same path, which keeps the count of taken keys right.
 */
#include "platform/headless/key_script.hpp"

#include "platform/error.hpp"

namespace quirva {

std::deque<ScriptedKey> parse_key_script(std::string_view script) {
    std::deque<ScriptedKey> keys;
    // Held until the next key is added, across line ends too: "<Now>ab" marks a but not b.
    bool now = false;
    auto add = [&](Key key) {
        keys.push_back(ScriptedKey{key, now});
        now = false;
    };
    std::size_t i = 0;
    while (i < script.size()) {
        char c = script[i];
        if (c == '\r' || c == '\n') {
            ++i;
            continue;
        }
        if (c != '<') {
            add(Key::character(static_cast<std::uint8_t>(c)));
            ++i;
            continue;
        }
        // Must come before the search for '>': "<<Up>" gives the four characters <, U, p and >,
        // not an arrow key.
        if (i + 1 < script.size() && script[i + 1] == '<') {
            add(Key::character('<'));
            i += 2;
            continue;
        }
        auto close = script.find('>', i);
        if (close == std::string_view::npos) {
            throw std::invalid_argument("key script: '<' without '>' at position " +
                                        std::to_string(i + 1) + " (write << for a <)");
        }
        // For "<Up>" at i = 0, close is 3 and the name is the 2 characters from index 1. Names are
        // case-sensitive.
        std::string_view name = script.substr(i + 1, close - i - 1);
        if (name == "Enter") {
            add(Key::character(keys::enter));
        } else if (name == "Esc") {
            add(Key::character(keys::escape));
        } else if (name == "BS") {
            add(Key::character(keys::backspace));
        } else if (name == "Up") {
            add(keys::up);
        } else if (name == "Down") {
            add(keys::down);
        } else if (name == "Left") {
            add(keys::left);
        } else if (name == "Right") {
            add(keys::right);
        } else if (name == "Now") {
            now = true;
        } else {
            throw std::invalid_argument("key script: unknown key <" + std::string(name) +
                                        "> at position " + std::to_string(i + 1));
        }
        i = close + 1;
    }
    return keys;
}

Key ScriptedKeys::wait_key() {
    if (keys_.empty()) throw EndOfInput{};
    Key key = keys_.front().key;
    keys_.pop_front();
    ++taken_;
    return key;
}

Key ScriptedKeys::read_key_now() {
    // An unmarked key at the front stays queued and hides marked keys behind it.
    if (keys_.empty() || !keys_.front().now) return Key{};
    return wait_key();
}

}  // namespace quirva
