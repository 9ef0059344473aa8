// A first, plain presentation; the full front end replaces it.
#include "platform/terminal/terminal.hpp"

#include <curses.h>

#include <clocale>
#include <stdexcept>

#include "basic/cp437.hpp"

namespace quirva {

struct TerminalFrontEnd::State {
    Screen* screen = nullptr;
    bool active = false;
};

TerminalFrontEnd::TerminalFrontEnd(Screen& screen) : state_(std::make_unique<State>()) {
    state_->screen = &screen;
    std::setlocale(LC_ALL, "");
    if (initscr() == nullptr) throw std::runtime_error("no terminal");
    raw();
    noecho();
    keypad(stdscr, TRUE);
    set_escdelay(25);
    state_->active = true;
}

TerminalFrontEnd::~TerminalFrontEnd() {
    if (state_->active) endwin();
}

void TerminalFrontEnd::present() {
    const Screen& s = *state_->screen;
    for (int r = 1; r <= Screen::rows; ++r) {
        std::string line;
        for (int c = 1; c <= Screen::cols; ++c) append_utf8(line, cp437_to_unicode(s.cell(r, c).ch));
        mvaddstr(r - 1, 0, line.c_str());
    }
    move(s.cursor_row() - 1, s.cursor_col() > 80 ? 79 : s.cursor_col() - 1);
    curs_set(s.cursor_shown() ? 1 : 0);
    refresh();
}

static Key translate(int ch) {
    switch (ch) {
        case KEY_UP:
            return keys::up;
        case KEY_DOWN:
            return keys::down;
        case KEY_LEFT:
            return keys::left;
        case KEY_RIGHT:
            return keys::right;
        case KEY_BACKSPACE:
        case 127:
            return Key::character(keys::backspace);
        case KEY_ENTER:
        case '\n':
            return Key::character(keys::enter);
        default:
            if (ch >= 0 && ch < 256) return Key::character(static_cast<std::uint8_t>(ch));
            return Key{};
    }
}

Key TerminalFrontEnd::wait_key() {
    present();
    for (;;) {
        timeout(-1);
        Key k = translate(getch());
        if (!k.is_none()) return k;
    }
}

Key TerminalFrontEnd::read_key_now() {
    present();
    timeout(0);
    int ch = getch();
    return ch == ERR ? Key{} : translate(ch);
}

void TerminalFrontEnd::flush() { flushinp(); }
void TerminalFrontEnd::pause(int milliseconds) {
    present();
    napms(milliseconds);
}
void TerminalFrontEnd::suspend() { endwin(); }
void TerminalFrontEnd::resume() { refresh(); }

}  // namespace quirva
