#include "ui/typed_answer.hpp"

#include <vector>

#include "basic/numbers.hpp"

namespace quirva {

std::string read_line(Screen& screen, KeySource& keys) {
    std::string typed;
    // Where each echoed character stands, so a deletion erases the right cell even after the
    // echo has wrapped to the next row.
    std::vector<std::pair<int, int>> places;
    auto erase_last = [&] {
        auto [row, col] = places.back();
        places.pop_back();
        typed.pop_back();
        screen.put(row, col, ' ');
        screen.locate(row, col);
    };
    screen.show_cursor(true);
    for (;;) {
        Key key = keys.wait_key();
        if (key.is_char(keys::enter)) break;
        if (key.is_char(keys::backspace) || key == keys::left) {
            if (!typed.empty()) erase_last();
        } else if (key.is_char(keys::escape)) {
            while (!typed.empty()) erase_last();
        } else if (key.kind == Key::Kind::character && key.code >= 32 &&
                   typed.size() < max_answer_length) {
            char c = static_cast<char>(key.code);
            if (screen.cursor_col() > Screen::cols) {
                if (screen.cursor_row() >= Screen::rows) continue;  // no room left to echo
                screen.locate(screen.cursor_row() + 1, 1);
            }
            places.emplace_back(screen.cursor_row(), screen.cursor_col());
            typed += c;
            screen.write(std::string_view(&c, 1));
        }
        screen.show_cursor(true);
    }
    screen.show_cursor(false);
    return typed;
}

std::string ask_line(Screen& screen, KeySource& keys, std::string_view prompt) {
    screen.write(prompt);
    return read_line(screen, keys);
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
