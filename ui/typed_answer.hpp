#pragma once
// Typed answers: read at the cursor with the cursor shown, each character echoed; Backspace
// or cursor left deletes the last character, Esc everything typed so far, Enter ends the
// answer; at most 255 characters are taken.
//
// The echo stays on the row the answer starts on, within its field: an answer longer than
// the field shows its last characters and the cursor after them, and is kept whole. When a
// non-empty answer is ended the field shows it from its start, and what is left of a longer
// old value typed over is blanked; Enter alone leaves the field as it was shown.
#include <string>
#include <string_view>

#include "platform/keyboard.hpp"
#include "platform/screen.hpp"

namespace quirva {

inline constexpr std::size_t max_answer_length = 255;

// Column 80 is the entry form's frame, and the message rows are cleared up to column 79:
// an answer's echo stays left of it unless its screen gives it the whole row.
inline constexpr int answer_last_col = 79;

// Where an answer is typed: from (row, col) up to last_col of the same row, over an old
// value of shown_length characters that stands there (0 when nothing is typed over).
struct AnswerField {
    int row = 1;
    int col = 1;
    int last_col = answer_last_col;
    std::size_t shown_length = 0;
};

// The whole-line question in `field`.
std::string read_over(Screen& screen, KeySource& keys, const AnswerField& field);
// Writes `text` at (row, col) in place of an old text of shown_length characters: what is
// left of the old one, up to last_col, is blanked.
void write_over(Screen& screen, int row, int col, std::string_view text, std::size_t shown_length,
                int last_col);

// The whole-line question at the cursor, the whole typed line, commas and quotes included;
// its field runs to `last_col`.
std::string read_line(Screen& screen, KeySource& keys, int last_col = answer_last_col);
// read_line after writing `prompt` at the cursor (no "? ").
std::string ask_line(Screen& screen, KeySource& keys, std::string_view prompt,
                     int last_col = answer_last_col);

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
