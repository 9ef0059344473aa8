#pragma once
// Typed answers: read at the cursor with the cursor shown, each character echoed; Backspace
// or cursor left deletes the last character, Esc everything typed so far, Enter ends the
// answer; at most 255 characters are taken.
#include <string>
#include <string_view>

#include "platform/keyboard.hpp"
#include "platform/screen.hpp"

namespace quirva {

inline constexpr std::size_t max_answer_length = 255;

// The whole-line question: the whole typed line, commas and quotes included.
std::string read_line(Screen& screen, KeySource& keys);
// read_line after writing `prompt` at the cursor (no "? ").
std::string ask_line(Screen& screen, KeySource& keys, std::string_view prompt);

// What a text question keeps of a typed line: leading spaces dropped; a line that starts
// with a double quote gives the text up to the next one; otherwise the text up to the first
// comma.
std::string text_answer_of(std::string_view typed);
// The text question: `prompt`, then "? " (unless question_mark is false), then the answer.
std::string ask_text(Screen& screen, KeySource& keys, std::string_view prompt,
                     bool question_mark = true);

// The number question: the numeric value of the typed line.
double ask_number(Screen& screen, KeySource& keys, std::string_view prompt,
                  bool question_mark = true);

}  // namespace quirva
