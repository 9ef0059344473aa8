/*
 * Draws pictures through ncurses into a file and measures each refresh as the growth of that file.
 * The constructor opens a curses screen of the given type and defines the colour pairs that
 * drawing later looks up by number. A repaint forces a full redraw, while a change lets curses
 * compare with what it drew last, so the order of calls affects the counts. Curses keeps one
 * current screen per process, so each method that uses curses selects its own first.
 */
#include "bench/curses_reference.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>

#include "basic/cp437.hpp"
#include "platform/terminal/presenter.hpp"

// Must stand before the include: it keeps curses.h from defining its functions as macros, whose
// short names could rewrite other C++ code.
#define NCURSES_NOMACROS 1
#include <curses.h>

struct CursesReference::State {
    FILE* out = nullptr;
    FILE* in = nullptr;
    SCREEN* screen = nullptr;
    std::unique_ptr<quirva::ScreenPresenter> looks;  // the colours quirva shows, per attribute
    bool colour = false;
    bool shifted = false;  // pair numbers 1 up (pair 0 is the terminal's default)

    // Flushed first, because the file size leaves out bytes still in the stdio buffer. The result
    // is a running total; callers subtract two readings.
    std::size_t written() {
        std::fflush(out);
        struct stat st {};
        ::fstat(::fileno(out), &st);
        return static_cast<std::size_t>(st.st_size);
    }

    // Must match the numbering in the constructor: foreground 7 on background 1 is pair 57, or 58
    // when shifted. A negative colour counts as 0.
    short pair_of(const quirva::ScreenPresenter::Look& look) const {
        if (!colour) return 0;
        int n = std::max(look.fg, 0) * 8 + std::max(look.bg, 0);
        return static_cast<short>(shifted ? n + 1 : n);
    }

    void draw(const quirva::Picture& p) {
        for (int r = 0; r < quirva::Screen::rows; ++r) {
            for (int c = 0; c < quirva::Screen::cols; ++c) {
                const quirva::Cell& cell = p.at(r, c);
                auto look = looks->look_of(cell.attr);
                wchar_t text[2] = {
                    static_cast<wchar_t>(cell.ch == 0 ? U' ' : quirva::cp437_to_unicode(cell.ch)),
                    0};
                attr_t attrs = 0;
                if (look.bold) attrs |= A_BOLD;
                if (look.blink) attrs |= A_BLINK;
                if (look.reverse) attrs |= A_REVERSE;
                cchar_t cc{};
                setcchar(&cc, text, attrs, pair_of(look), nullptr);
                // In the bottom right corner this reports an error because the cursor cannot
                // advance, yet the cell is stored; the result is ignored.
                mvwadd_wch(stdscr, r, c, &cc);
            }
        }
        // Placed after the cells, since adding them moves the window's cursor. With a hidden
        // cursor, leaveok lets curses leave it anywhere and spend no bytes on moving it back.
        if (p.cursor_shown) {
            leaveok(stdscr, FALSE);
            curs_set(1);
            wmove(stdscr, p.cursor_row, p.cursor_col);
        } else {
            curs_set(0);
            leaveok(stdscr, TRUE);
        }
    }
};

CursesReference::CursesReference(const std::string& terminal_type)
    : state_(std::make_unique<State>()) {
    State& s = *state_;
    const char* keep = std::getenv("QUIRVA_BENCH_CURSES_OUT");  // to look at the bytes
    s.out =
        keep ? std::fopen((std::string(keep) + "." + terminal_type).c_str(), "w+") : std::tmpfile();
    s.in = std::fopen("/dev/null", "r");
    // The screen stays null here, so ok() is false and both measurements return 0.
    if (!s.out || !s.in) return;
    ::setenv("LINES", "25", 1);
    ::setenv("COLUMNS", "80", 1);
    // The output is a file with no window size to ask for, so LINES and COLUMNS fix it at 25 by 80
    // during this call.
    s.screen = newterm(terminal_type.c_str(), s.out, s.in);
    ::unsetenv("LINES");
    ::unsetenv("COLUMNS");
    if (!s.screen) return;
    set_term(s.screen);
    quirva::TerminalCaps caps;
    quirva::TerminalCaps::for_type(terminal_type, caps);
    s.looks = std::make_unique<quirva::ScreenPresenter>(caps, quirva::Charset::utf8);
    if (has_colors() && start_color() == OK) {
        s.colour = true;
        // Sixteen foregrounds on eight backgrounds take 128 pairs; numbered from 1 they need more
        // than 128, as pair 0 is reserved. Otherwise black on black falls on pair 0, which
        // init_pair cannot set, so the default colours are made black instead.
        s.shifted = COLOR_PAIRS > 16 * 8;
        int colours = std::min(COLORS, 16);
        if (!s.shifted) assume_default_colors(COLOR_BLACK, COLOR_BLACK);
        for (int fg = 0; fg < colours; ++fg) {
            for (int bg = 0; bg < 8; ++bg) {
                int n = fg * 8 + bg + (s.shifted ? 1 : 0);
                if (n > 0 && n < COLOR_PAIRS) {
                    init_pair(static_cast<short>(n), static_cast<short>(fg),
                              static_cast<short>(bg));
                }
            }
        }
    }
    wrefresh(stdscr);  // curses takes the terminal and clears it: not counted
}

CursesReference::~CursesReference() {
    State& s = *state_;
    // endwin still writes to the output, so the files are closed only after the screen is gone.
    if (s.screen) {
        set_term(s.screen);
        endwin();
        delscreen(s.screen);
    }
    if (s.out) std::fclose(s.out);
    if (s.in) std::fclose(s.in);
}

bool CursesReference::ok() const {
    return state_->screen != nullptr;
}

std::size_t CursesReference::repaint(const quirva::Picture& after) {
    State& s = *state_;
    if (!s.screen) return 0;
    set_term(s.screen);
    // Curses clears in the window's background: give it the commonest blank's colours, as
    // a program that knows its screen would.
    std::map<std::uint8_t, int> blanks;
    for (const quirva::Cell& c : after.cells) {
        if (c.ch == ' ' || c.ch == 0) ++blanks[c.attr];
    }
    if (!blanks.empty()) {
        // On a tie the lowest attribute wins, as the map is ordered and max_element keeps the
        // first maximum.
        auto most =
            std::max_element(blanks.begin(), blanks.end(),
                             [](const auto& a, const auto& b) { return a.second < b.second; });
        auto look = s.looks->look_of(most->first);
        // The background is set without attributes, so it could not show a reversed look; the
        // earlier background then stays.
        if (!look.reverse) {
            wchar_t text[2] = {L' ', 0};
            cchar_t cc{};
            setcchar(&cc, text, 0, s.pair_of(look), nullptr);
            wbkgrndset(stdscr, &cc);
        }
    }
    // Read before drawing, because curs_set may send bytes at once, ahead of the refresh.
    std::size_t start = s.written();
    // Makes the next refresh clear the terminal and send the whole picture, whatever curses
    // believes is shown.
    clearok(curscr, TRUE);
    s.draw(after);
    wrefresh(stdscr);
    return s.written() - start;
}

std::size_t CursesReference::change(const quirva::Picture& after) {
    State& s = *state_;
    if (!s.screen) return 0;
    set_term(s.screen);
    std::size_t start = s.written();
    s.draw(after);
    wrefresh(stdscr);
    return s.written() - start;
}
