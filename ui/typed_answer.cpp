#include "ui/typed_answer.hpp"

#include <algorithm>
#include <vector>

#include "basic/numbers.hpp"

namespace quirva {

namespace {

// The cells an answer's echo may cover, and what they showed before it started. A cell the
// echo has covered shows a blank once its character is deleted; the others keep what they
// showed, and Enter alone shows them all as they were.
class EchoField {
public:
    EchoField(Screen& screen, const AnswerField& field)
        : screen_(screen), row_(std::clamp(field.row, 1, Screen::rows)) {
        int col = std::max(field.col, 1);
        if (col > Screen::cols) {
            // A prompt that filled its row: the answer starts on the next one, if any.
            if (row_ < Screen::rows) {
                ++row_;
                col = 1;
            } else {
                col = Screen::cols;
            }
        }
        col_ = col;
        int last = std::clamp(field.last_col, col_, Screen::cols);
        width_ = static_cast<std::size_t>(last - col_ + 1);
        shown_length_ = field.shown_length;
        for (std::size_t i = 0; i < width_; ++i) before_.push_back(screen.cell(row_, column(i)));
    }

    // While typing: the end of the answer and the cursor after it.
    void show_typing(const std::string& typed) {
        std::size_t visible = typed.size() < width_ ? typed.size() : width_ - 1;
        if (visible == 0 && !typed.empty()) visible = 1;  // a one-column field
        std::string_view tail = std::string_view(typed).substr(typed.size() - visible);
        const bool fits = typed.size() < width_;
        std::size_t from = 0;
        std::size_t to = width_;
        if (fits && drawn_fits_) {
            // Only the end of the answer moved; the cells before it are drawn already.
            from = std::min(drawn_length_, tail.size());
            to = std::max(drawn_length_, tail.size());
        }
        for (std::size_t i = from; i < to; ++i) {
            if (i < tail.size()) {
                screen_.put(row_, column(i), static_cast<std::uint8_t>(tail[i]));
            } else if (i < covered_) {
                screen_.put(row_, column(i), ' ');
            } else {
                screen_.put_cell(row_, column(i), before_[i]);
            }
        }
        covered_ = std::max(covered_, tail.size());
        drawn_fits_ = fits;
        drawn_length_ = tail.size();
        screen_.locate(row_, std::min(column(visible), column(width_ - 1)));
        screen_.show_cursor(true);
    }

    // The answer ended: shown from its start, with nothing left of a longer old value.
    void show_ended(const std::string& typed) {
        if (typed.empty()) {
            // The old value is kept, so it is what the field shows.
            for (std::size_t i = 0; i < width_; ++i) screen_.put_cell(row_, column(i), before_[i]);
            screen_.locate(row_, col_);
            return;
        }
        for (std::size_t i = 0; i < width_; ++i) {
            if (i < typed.size()) {
                screen_.put(row_, column(i), static_cast<std::uint8_t>(typed[i]));
            } else if (i < shown_length_ || i < covered_) {
                screen_.put(row_, column(i), ' ');
            } else {
                screen_.put_cell(row_, column(i), before_[i]);
            }
        }
        screen_.locate(row_, column(std::min(typed.size(), width_ - 1)));
    }

private:
    int column(std::size_t i) const { return col_ + static_cast<int>(i); }

    Screen& screen_;
    int row_;
    int col_ = 1;
    std::size_t width_ = 1;
    std::size_t shown_length_ = 0;
    std::size_t covered_ = 0;  // how many cells from the start the echo has covered
    // What the last echo drew: the whole answer from its start (it fitted), and its length.
    bool drawn_fits_ = false;
    std::size_t drawn_length_ = 0;
    std::vector<Cell> before_;
};

}  // namespace

std::string read_over(Screen& screen, KeySource& keys, const AnswerField& field) {
    EchoField echo(screen, field);
    std::string typed;
    echo.show_typing(typed);
    for (;;) {
        Key key = keys.wait_key();
        if (key.is_char(keys::enter)) break;
        if (key.is_char(keys::backspace) || key == keys::left) {
            if (!typed.empty()) typed.pop_back();
        } else if (key.is_char(keys::escape)) {
            typed.clear();
        } else if (key.kind == Key::Kind::character && key.code >= 32 &&
                   typed.size() < max_answer_length) {
            typed += static_cast<char>(key.code);
        }
        echo.show_typing(typed);
    }
    echo.show_ended(typed);
    screen.show_cursor(false);
    return typed;
}

void write_over(Screen& screen, int row, int col, std::string_view text, std::size_t shown_length,
                int last_col) {
    screen.write_at(row, col, text);
    if (text.size() >= shown_length) return;
    int from = col + static_cast<int>(text.size());
    int to = std::min(col + static_cast<int>(shown_length) - 1, std::min(last_col, Screen::cols));
    if (from > to) return;
    screen.write_at(row, from, std::string(static_cast<std::size_t>(to - from + 1), ' '));
}

std::string read_line(Screen& screen, KeySource& keys, int last_col) {
    return read_over(screen, keys,
                     AnswerField{.row = screen.cursor_row(),
                                 .col = screen.cursor_col(),
                                 .last_col = last_col,
                                 .shown_length = 0});
}

std::string ask_line(Screen& screen, KeySource& keys, std::string_view prompt, int last_col) {
    screen.write(prompt);
    return read_line(screen, keys, last_col);
}

std::string text_answer_of(std::string_view typed) {
    std::size_t i = 0;
    while (i < typed.size() && typed[i] == ' ') ++i;
    typed.remove_prefix(i);
    if (!typed.empty() && typed.front() == '"') {
        typed.remove_prefix(1);
        return std::string(typed.substr(0, typed.find('"')));
    }
    return std::string(typed.substr(0, typed.find(',')));
}

std::string ask_text(Screen& screen, KeySource& keys, std::string_view prompt, bool question_mark) {
    screen.write(prompt);
    if (question_mark) screen.write("? ");
    return text_answer_of(read_line(screen, keys));
}

double ask_number(Screen& screen, KeySource& keys, std::string_view prompt, bool question_mark) {
    screen.write(prompt);
    if (question_mark) screen.write("? ");
    return numeric_value(read_line(screen, keys));
}

}  // namespace quirva
