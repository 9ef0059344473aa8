#pragma once
// Scripted keys. Text is typed as it stands; <Enter>, <Esc>, <BS>, <Up>, <Down>, <Left> and
// <Right> name keys; << is a literal <; line ends are ignored; <Now> marks the next key as
// pressed while the program is busy, so a read without waiting finds it.
#include <deque>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/keyboard.hpp"

namespace quirva {

struct ScriptedKey {
    Key key;
    bool now = false;  // pressed during work: seen by a read without waiting
};

// Raises std::invalid_argument naming the position of a bad key name.
std::deque<ScriptedKey> parse_key_script(std::string_view script);

// Keys from a script, taken only when the program asks for one: flush() drops the <Now>
// keys next in line (typed ahead while the program was busy) and nothing else of the
// script, and a read without waiting finds a key only when it is marked <Now>. Pauses take
// no time. When the keys run out, waiting raises EndOfInput.
class ScriptedKeys : public KeySource {
public:
    explicit ScriptedKeys(std::deque<ScriptedKey> keys) : keys_(std::move(keys)) {}
    explicit ScriptedKeys(std::string_view script) : keys_(parse_key_script(script)) {}
    Key wait_key() override;
    Key read_key_now() override;
    void flush() override {
        while (!keys_.empty() && keys_.front().now) {
            keys_.pop_front();
            ++taken_;
        }
    }
    void pause(int) override {}
    std::size_t remaining() const { return keys_.size(); }
    std::size_t taken() const { return taken_; }

private:
    std::deque<ScriptedKey> keys_;
    std::size_t taken_ = 0;
};

}  // namespace quirva
