#include "platform/terminal/presenter.hpp"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "basic/cp437.hpp"
#include "platform/terminal/reference_model.hpp"

namespace quirva {
namespace {

// A small ANSI terminal that understands the sequences of TerminalCaps::ansi() and of the
// xterm, tmux, screen and linux entries: enough to check that what the presenter writes
// makes the terminal show the screen. With automatic margins it wraps at once after the
// last column and scrolls after the last row (the unforgiving kind), so a careless write of
// the bottom-right cell shows. Without background-colour erase, erased cells take the
// terminal's own colours.
class FakeTerminal {
public:
    FakeTerminal(int rows, int cols, bool auto_margin, bool back_colour_erase = false)
        : rows_(rows),
          cols_(cols),
          auto_margin_(auto_margin),
          bce_(back_colour_erase),
          cells_(static_cast<std::size_t>(rows * cols)) {}

    // A default Look stands for the terminal's own colours, with -1 for a colour that was not set,
    // so a fresh grid equals one that has been cleared without background-colour erase.
    struct Glyph {
        char32_t ch = ' ';
        ScreenPresenter::Look look;
    };

    // Cursor, look and modes carry over from one call to the next, but a half-read sequence does
    // not: a call has to end on a complete escape sequence and a complete UTF-8 character.
    void feed(const std::string& bytes) {
        std::size_t i = 0;
        while (i < bytes.size()) {
            auto b = static_cast<unsigned char>(bytes[i]);
            if (b == 0x1b) {
                i = escape(bytes, i + 1);
            } else if (b == '\r') {
                col_ = 0;
                ++i;
            } else if (b == '\n') {
                line_feed();
                ++i;
            } else if (b == '\b') {
                col_ = std::max(col_ - 1, 0);
                ++i;
            } else if (b < 0x20) {
                ++i;  // SI and the like
            } else {
                char32_t cp = b;
                // The lead byte tells how many continuation bytes follow, and the mask keeps its
                // payload bits. For E2 95 90, extra is 2 and the lead gives 2; adding six bits
                // twice gives 0x95 and then 0x2550, the double horizontal line.
                int extra = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : 0;
                if (extra) cp = b & (0x3F >> extra);
                for (int k = 1; k <= extra; ++k) {
                    cp = (cp << 6) | (static_cast<unsigned char>(bytes[i + k]) & 0x3F);
                }
                i += static_cast<std::size_t>(extra) + 1;
                put(cp);
            }
        }
    }
    // Rows and columns count from 0 here, while Screen counts from 1.
    const Glyph& at(int row, int col) const { return cells_[idx(row, col)]; }
    int scrolled = 0;
    bool cursor_visible = true;
    int cursor_row() const { return row_; }
    int cursor_col() const { return col_; }

private:
    std::size_t idx(int r, int c) const { return static_cast<std::size_t>(r * cols_ + c); }
    // The column stays as it is, since a line feed alone does not return to column 0. On the last
    // row the grid moves up by dropping the first row's cells and adding blank ones at the end,
    // and the count lets expect_shows detect it.
    void line_feed() {
        if (row_ < rows_ - 1) {
            ++row_;
            return;
        }
        ++scrolled;
        cells_.erase(cells_.begin(), cells_.begin() + cols_);
        cells_.resize(static_cast<std::size_t>(rows_ * cols_));
    }
    void put(char32_t cp) {
        // In insert mode the rest of the row moves right first and its last cell is lost. Copying
        // from the right end towards the cursor keeps a cell from being overwritten before it has
        // been copied.
        if (insert_) {
            for (int c = cols_ - 1; c > col_; --c) cells_[idx(row_, c)] = cells_[idx(row_, c - 1)];
        }
        cells_[idx(row_, col_)] = Glyph{cp, look_};
        last_ = cp;
        // Without automatic margins the cursor stays on the last column, so a further character
        // would replace the one just written there.
        if (col_ < cols_ - 1) {
            ++col_;
        } else if (auto_margin_) {
            col_ = 0;
            line_feed();
        }
    }
    // Takes the index just after ESC and returns the index of the first byte after the sequence,
    // which is where feed goes on reading.
    std::size_t escape(const std::string& s, std::size_t i) {
        if (i >= s.size()) return i;
        if (s[i] == '(') return i + 2;  // a character set: ESC ( B
        if (s[i] != '[') return i + 1;  // ESC = and ESC >
        ++i;
        bool private_mode = i < s.size() && s[i] == '?';
        if (private_mode) ++i;
        std::vector<int> params;
        // A value of -1 means that no digit has been seen. An empty field before a semicolon is
        // stored as 0, and a sequence without digits, such as ESC [ m, leaves the list empty.
        // "10;28" gives 10 at the semicolon and 28 after the loop.
        int value = -1;
        while (i < s.size() && (std::isdigit(static_cast<unsigned char>(s[i])) || s[i] == ';')) {
            if (s[i] == ';') {
                params.push_back(value < 0 ? 0 : value);
                value = -1;
            } else {
                value = (value < 0 ? 0 : value * 10) + (s[i] - '0');
            }
            ++i;
        }
        if (value >= 0) params.push_back(value);
        char final = s[i];
        // A missing parameter and a zero both take the fallback, so ESC [ H goes to row 1, column
        // 1, and ESC [ C moves by one.
        auto p = [&](std::size_t n, int fallback) {
            return n < params.size() && params[n] > 0 ? params[n] : fallback;
        };
        switch (final) {
            case 'H':
                // Positions on the wire count from 1 and the grid from 0, hence the subtraction
                // here and for G and d.
                row_ = p(0, 1) - 1;
                col_ = p(1, 1) - 1;
                break;
            case 'G':
                col_ = p(0, 1) - 1;
                break;
            case 'C':
                col_ = std::min(col_ + p(0, 1), cols_ - 1);
                break;
            case 'D':
                col_ = std::max(col_ - p(0, 1), 0);
                break;
            case 'A':
                row_ = std::max(row_ - p(0, 1), 0);
                break;
            case 'B':
                row_ = std::min(row_ + p(0, 1), rows_ - 1);
                break;
            case 'd':
                row_ = p(0, 1) - 1;
                break;
            case 'b':
                // Repeats go through put, so they wrap, scroll and take the current look just as
                // typed characters would. After a blank, a count of 15 makes sixteen blanks in
                // all.
                for (int n = 0; n < p(0, 1); ++n) put(last_);
                break;
            case 'J':
                // The whole grid is erased whatever the parameter, and the cursor does not move;
                // the presenter has to home it with a sequence of its own.
                for (auto& g : cells_) g = erased();
                break;
            case 'K':
                // Erasing leaves the cursor where it was, so text that follows starts at the first
                // erased cell.
                for (int c = col_; c < cols_; ++c) cells_[idx(row_, c)] = erased();
                break;
            case 'X':
                for (int c = col_; c < std::min(col_ + p(0, 1), cols_); ++c) {
                    cells_[idx(row_, c)] = erased();
                }
                break;
            case '@':
                // Opens a gap at the cursor without moving it. This is how a character written one
                // column early can be pushed into the last column.
                for (int n = 0; n < p(0, 1); ++n) {
                    for (int c = cols_ - 1; c > col_; --c) {
                        cells_[idx(row_, c)] = cells_[idx(row_, c - 1)];
                    }
                    cells_[idx(row_, col_)] = Glyph{' ', look_};
                }
                break;
            case 'h':
            case 'l': {
                bool on = final == 'h';
                int mode = p(0, 0);
                // The same numbers mean different things with and without the question mark, so 4
                // counts only as an ANSI mode, and 7 and 25 only as private ones.
                if (!private_mode && mode == 4) insert_ = on;
                if (private_mode && mode == 7) auto_margin_ = on;
                if (private_mode && mode == 25) cursor_visible = on;
                if (mode == 34) break;  // cursor style
                break;
            }
            case 'm':
                // An empty list means the same as a single 0, everything off. Parameters are then
                // applied from left to right, so a colour after a 0 in the same sequence survives.
                if (params.empty()) params.push_back(0);
                for (int a : params) {
                    if (a == 0) look_ = ScreenPresenter::Look{};
                    if (a == 1) look_.bold = true;
                    if (a == 5) look_.blink = true;
                    if (a == 7) look_.reverse = true;
                    if (a >= 30 && a <= 37) look_.fg = a - 30;
                    // The bright foregrounds 90 to 97 become 8 to 15, the numbering that look_of
                    // uses with sixteen colours or more.
                    if (a >= 90 && a <= 97) look_.fg = a - 90 + 8;
                    if (a >= 40 && a <= 47) look_.bg = a - 40;
                    if (a == 39) look_.fg = -1;
                    if (a == 49) look_.bg = -1;
                }
                break;
            case 'c':
                // The Linux console's cursor shape, part of its cursor show and hide.
                if (!private_mode) ADD_FAILURE() << "unexpected device attributes request";
                break;
            default:
                // An unknown sequence fails the test instead of being skipped, so the presenter
                // cannot use one whose effect the fake does not model.
                ADD_FAILURE() << "unexpected sequence ending in " << final;
        }
        return i + 1;
    }

    // An erased cell takes at most the current background. Foreground, bold and reverse are left
    // at their defaults, so erasing under reverse video would show up as a mismatch.
    Glyph erased() const {
        Glyph g;
        if (bce_) g.look.bg = look_.bg;
        return g;
    }

    int rows_, cols_;
    // The starting value comes from the constructor, but mode 7 changes it while bytes are read,
    // which lets the presenter switch margins off around the last cell.
    bool auto_margin_;
    bool bce_;
    char32_t last_ = ' ';
    bool insert_ = false;
    std::vector<Glyph> cells_;
    int row_ = 0, col_ = 0;
    ScreenPresenter::Look look_;
};

// The terminal shows every cell of the screen, in the presenter's look for its colours.
// Without UTF-8 a line-drawing glyph that the entry's acsc maps shows as that character
// of the line-drawing set (the fake terminal shows the character the set is switched to),
// any other cell its one-byte ASCII stand-in.
char32_t shown_without_utf8(const TerminalCaps& caps, std::uint8_t ch) {
    const char name = acs_name_of(ch);
    if (ch >= 128 && name != 0 && !caps.enter_alt_charset.empty() &&
        !caps.exit_alt_charset.empty()) {
        const std::string& pairs = caps.acs_chars;
        for (std::size_t k = 0; k + 1 < pairs.size(); k += 2) {
            const auto drawn = static_cast<unsigned char>(pairs[k + 1]);
            if (pairs[k] == name && drawn >= 0x20) return drawn;
        }
    }
    return static_cast<unsigned char>(glyph_bytes(ch, Charset::ascii)[0]);
}

// `ascii`: the entry of a terminal without UTF-8; none for a UTF-8 one.
void expect_shows(const FakeTerminal& t, const ScreenPresenter& p, const Screen& s,
                  const TerminalCaps* ascii = nullptr) {
    for (int r = 1; r <= Screen::rows; ++r) {
        for (int c = 1; c <= Screen::cols; ++c) {
            const Cell& cell = s.cell(r, c);
            const auto& g = t.at(r - 1, c - 1);
            const char32_t shown =
                ascii ? shown_without_utf8(*ascii, cell.ch) : cp437_to_unicode(cell.ch);
            ASSERT_EQ(g.ch, shown) << "row " << r << " col " << c;
            // A blank shows no foreground: only its background must be right.
            auto want = p.look_of(cell.attr);
            if (cell.ch != ' ' && cell.ch != 0) {
                ASSERT_EQ(g.look.fg, want.fg) << "row " << r << " col " << c;
                ASSERT_EQ(g.look.bold, want.bold) << "row " << r << " col " << c;
            }
            ASSERT_EQ(g.look.bg, want.bg) << "row " << r << " col " << c;
            ASSERT_EQ(g.look.reverse, want.reverse) << "row " << r << " col " << c;
        }
    }
    EXPECT_EQ(t.scrolled, 0);
}

// Something like the main menu: a blue screen, a double frame, items, one highlighted.
void draw_menu(Screen& s, int highlighted) {
    s.select_colours(15, 1);
    s.clear();
    s.write_at(4, 20, "\xC9" + std::string(39, '\xCD') + "\xBB");
    for (int row = 10; row <= 18; ++row) {
        if (row == highlighted) {
            s.select_colours(0, 15);
        } else {
            s.select_colours(15, 1);
        }
        s.write_at(row, 28, " " + std::to_string(row - 9) + ".   Item                ");
    }
    s.select_colours(14, 1);
    s.write_at(25, 16, "QUIRVA for Linux - Version 2.8");
}

TEST(ScreenPresenter, FirstPresentationClearsAndPaintsEveryCell) {
    // Both kinds of margin are tried because the text at row 25, columns 79 and 80, fills the
    // corner: plain writing will do without margins but scrolls the fake with them.
    for (bool margins : {false, true}) {
        TerminalCaps caps = TerminalCaps::ansi(256);
        caps.auto_right_margin = margins;
        ScreenPresenter p(caps, Charset::utf8);
        Screen s;
        draw_menu(s, 10);
        s.select_colours(2, 4);
        s.write_at(25, 79, "\xB0Z");  // the bottom-right cell too
        FakeTerminal t(25, 80, margins);
        std::string bytes = p.present(s);
        // Searching backwards from position 0 can match only at the very start, so this tests a
        // prefix without scanning the rest.
        EXPECT_EQ(bytes.rfind("\x1b[m\x1b[H\x1b[2J", 0), 0u) << "starts with colours off, clear";
        t.feed(bytes);
        expect_shows(t, p, s);
        EXPECT_EQ(p.present(s), "") << "nothing changed, nothing written";
    }
}

// Two moves, one colour change (the text colours were the last ones used), two items of
// 24 cells whose trailing blanks are written (coloured blanks cannot be erased without
// bce), or repeated with rep where the user has asked for it.
TEST(ScreenPresenter, MovingTheMenuBarWritesOnlyTheTwoItems) {
    const std::string blanks(15, ' ');
    struct Case {
        bool rep;
        std::string bytes;
    };
    const Case cases[] = {
        {false, "\x1b[10;28H 1.   Item " + blanks + "\x1b[11;28H\x1b[30m\x1b[47m 2.   Item " + blanks},
        {true, "\x1b[10;28H 1.   Item \x1b[15b\x1b[11;28H\x1b[30m\x1b[47m 2.   Item \x1b[15b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rep ? "rep asked for" : "no rep");
        TerminalCaps caps = TerminalCaps::ansi(256);
        if (c.rep) caps.repeat_char = "%p1%c\x1b[%p2%{1}%-%db";
        ScreenPresenter p(caps, Charset::utf8);
        Screen s;
        draw_menu(s, 10);
        FakeTerminal t(25, 80, true);
        t.feed(p.present(s));
        draw_menu(s, 11);  // the whole screen drawn again, as the menus do
        std::string bytes = p.present(s);
        t.feed(bytes);
        expect_shows(t, p, s);
        EXPECT_EQ(bytes, c.bytes);
    }
}

// rep is dropped from every entry that has it, the xterm types and those of terminals that
// do not carry it out alike, unless QUIRVA_TERMINAL_REP=1 asks for it.
TEST(TerminalCaps, RepOnlyWhenTheUserAsksForIt) {
    ::unsetenv("QUIRVA_TERMINAL_REP");
    for (const char* type : {"xterm-256color", "xterm", "vte-256color", "putty-256color"}) {
        SCOPED_TRACE(type);
        TerminalCaps caps;
        if (!TerminalCaps::for_type(type, caps)) continue;  // checked in the terminal walk
        EXPECT_EQ(caps.repeat_char, "");
        EXPECT_FALSE(caps.erase_chars.empty()) << "ech is kept";
        EXPECT_FALSE(caps.row_address.empty()) << "vpa is kept";
    }
    const struct {
        const char* value;
        bool kept;
    } settings[] = {{"1", true}, {"0", false}, {"", false}, {"yes", false}};
    for (const auto& setting : settings) {
        SCOPED_TRACE(setting.value);
        ::setenv("QUIRVA_TERMINAL_REP", setting.value, 1);
        TerminalCaps caps;
        ASSERT_TRUE(TerminalCaps::for_type("xterm-256color", caps));
        EXPECT_EQ(!caps.repeat_char.empty(), setting.kept);
    }
    ::unsetenv("QUIRVA_TERMINAL_REP");
}

TEST(ScreenPresenter, ShortGapsAreWrittenAgainLongOnesSkipped) {
    ScreenPresenter p(TerminalCaps::ansi(256), Charset::utf8);
    Screen s;
    FakeTerminal t(25, 80, true);
    t.feed(p.present(s));
    s.write_at(5, 10, "ab");
    s.write_at(5, 14, "cd");  // two unchanged blanks between: cheaper than a move
    // The first gap, columns 12 and 13, costs two bytes as blanks against four for ESC [ 2 C. The
    // second runs from column 16 to 59, where the five bytes of ESC [ 60 G are far cheaper.
    s.write_at(5, 60, "ef");
    std::string bytes = p.present(s);
    t.feed(bytes);
    expect_shows(t, p, s);
    EXPECT_EQ(bytes, "\x1b[5;10Hab  cd\x1b[60Gef");
}

// Each case leaves the terminal different means of filling the corner, and the expected string
// shows which one was taken. The second case offers insert mode as well and still expects the
// margins to be switched off.
TEST(ScreenPresenter, BottomRightCellNeverScrolls) {
    struct Case {
        const char* name;
        bool margins;
        bool am_control;
        bool insert_mode;
        const char* must_contain;
    };
    const Case cases[] = {
        {"no automatic margins", false, false, false, ""},
        {"margins switched off around the cell", true, true, true, "\x1b[?7l"},
        {"inserted from the column before", true, false, true, "\x1b[4h"},
        {"inserted with insert-character", true, false, false, "\x1b[1@"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TerminalCaps caps = TerminalCaps::ansi(16);
        caps.auto_right_margin = c.margins;
        // The ANSI set is given margin control here because the first presentation and the later
        // ones have to find the same capabilities: the presenter is built from them just below.
        if (c.am_control) {
            caps.exit_am_mode = "\x1b[?7l";
            caps.enter_am_mode = "\x1b[?7h";
        }
        if (!c.insert_mode) caps.enter_insert_mode = caps.exit_insert_mode = "";
        ScreenPresenter p(caps, Charset::utf8);
        Screen s;
        FakeTerminal t(25, 80, c.margins);
        t.feed(p.present(s));
        s.select_colours(14, 1);
        // X goes to column 79 and Y to the corner. Written plainly on a terminal with margins, Y
        // would move the rows up, and both the cell checks and the scroll count would fail.
        s.write_at(25, 79, "XY");
        std::string bytes = p.present(s);
        EXPECT_NE(bytes.find(c.must_contain), std::string::npos);
        t.feed(bytes);
        expect_shows(t, p, s);
        // And a later change elsewhere lands where it should.
        s.write_at(1, 1, "ok");
        t.feed(p.present(s));
        expect_shows(t, p, s);
    }
}

TEST(ScreenPresenter, ColoursOfThePc) {
    struct Case {
        std::uint8_t attr;
        int colours;
        ScreenPresenter::Look look;
    };
    // fg, bg, bold, blink, reverse; ANSI numbers: red 1, blue 4, yellow 3, cyan 6.
    const Case cases[] = {
        {0x1F, 256, {15, 4, false, false, false}},  // bright white on blue
        {0x1F, 8, {7, 4, true, false, false}},      // bright as bold
        {0x70, 256, {0, 7, false, false, false}},   // the highlight: black on light grey
        {0x14, 16, {1, 4, false, false, false}},    // red on blue
        {0x41, 16, {4, 1, false, false, false}},    // blue on red
        {0x36, 16, {3, 6, false, false, false}},    // brown on cyan
        {0x9E, 256, {11, 4, false, true, false}},   // blinking yellow on blue
        {0x08, 16, {8, 0, false, false, false}},    // dark grey
        {0x70, 0, {-1, -1, false, false, true}},    // no colours: the bar in reverse video
        {0x1F, 0, {-1, -1, true, false, false}},   {0x07, 0, {-1, -1, false, false, false}},
    };
    for (const Case& c : cases) {
        ScreenPresenter p(TerminalCaps::ansi(c.colours), Charset::utf8);
        auto look = p.look_of(c.attr);
        EXPECT_EQ(look, c.look) << "attribute " << int(c.attr) << " with " << c.colours
                                << " colours: got fg " << look.fg << " bg " << look.bg << " bold "
                                << look.bold << " blink " << look.blink << " reverse "
                                << look.reverse;
    }
}

TEST(ScreenPresenter, BoldAndBlinkAreSwitchedOffByResetting) {
    ScreenPresenter p(TerminalCaps::ansi(8), Charset::utf8);
    Screen s;
    FakeTerminal t(25, 80, true);
    // A foreground of 31 is 15 plus 16, and the 16 asks for blink.
    s.select_colours(31, 1);  // blinking bright white
    s.write_at(1, 1, "A");
    s.select_colours(7, 1);
    s.write(std::string("B"));
    std::string bytes = p.present(s);
    t.feed(bytes);
    expect_shows(t, p, s);
    // Both letters have foreground 37 and background 44, yet the colours are sent again for B,
    // since ESC [ m, needed to end bold and blink, clears them too.
    EXPECT_NE(bytes.find("\x1b[1m\x1b[5m\x1b[37m\x1b[44mA\x1b[m\x1b[37m\x1b[44mB"),
              std::string::npos);
}

// Without UTF-8, frames, shades and blocks are drawn with the terminal's line-drawing set
// (double lines as single ones), switched on and off only where the glyphs change; a
// terminal without that set gets ASCII stand-ins.
TEST(ScreenPresenter, LineDrawingSetWhereTheTerminalIsNotUtf8) {
    struct Case {
        const char* name;
        bool line_drawing;
        const char* shown;
    };
    const Case cases[] = {
        {"line-drawing set", true, "\x1b(0lqkxaa\x1b(B#?x\x1b(0q"},  // no block in this set
        {"no line-drawing set", false, "+-+|###?x-"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TerminalCaps caps = TerminalCaps::ansi(16);
        if (!c.line_drawing) caps.acs_chars.clear();
        ScreenPresenter p(caps, Charset::ascii);
        Screen s;
        s.write_at(1, 1, "\xC9\xCD\xBB\xBA\xB0\xB2\xDB\x82x\xC4");  // ╔═╗║░▓█éx─
        std::string bytes = p.present(s);
        EXPECT_NE(bytes.find(c.shown), std::string::npos) << bytes;
        for (unsigned char b : bytes) EXPECT_LT(b, 0x80) << "only ASCII bytes";
    }
}

// Where resetting the attributes also leaves the line-drawing set (xterm's sgr0 begins with
// ESC ( B), the next line glyph after a reset switches it on again.
TEST(ScreenPresenter, LineDrawingSetAgainAfterAReset) {
    TerminalCaps caps = TerminalCaps::ansi(8);
    caps.exit_attribute_mode = "\x1b(B\x1b[m";
    ScreenPresenter p(caps, Charset::ascii);
    Screen s;
    p.present(s);
    s.select_colours(14, 4);  // bright: bold on 8 colours
    s.write_at(2, 1, "\xCD");
    s.select_colours(7, 0);  // not bold: only a reset switches bold off
    s.write_at(2, 2, "\xCD");
    EXPECT_EQ(p.present(s), "\x1b[2;1H\x1b[1m\x1b[33m\x1b[41m\x1b(0q\x1b(B\x1b[m\x1b[37m\x1b[40m\x1b(0q");
}

TEST(ScreenPresenter, CursorShownOnlyWhileAskedFor) {
    ScreenPresenter p(TerminalCaps::ansi(16), Charset::utf8);
    Screen s;
    FakeTerminal t(25, 80, true);
    t.feed(p.present(s));
    // The fake starts with a visible cursor, so this holds only if the first presentation has
    // hidden it.
    EXPECT_FALSE(t.cursor_visible);
    s.locate(7, 12);
    s.show_cursor(true);
    t.feed(p.present(s));
    EXPECT_TRUE(t.cursor_visible);
    // Position 7, 12 on the screen is 6, 11 in the fake. The empty result below shows that an
    // unchanged cursor is not placed again.
    EXPECT_EQ(t.cursor_row(), 6);
    EXPECT_EQ(t.cursor_col(), 11);
    EXPECT_EQ(p.present(s), "");
    s.show_cursor(false);
    // Hiding costs exactly this string, with no move, since the place of a hidden cursor does not
    // show.
    EXPECT_EQ(p.present(s), "\x1b[?25l");
}

TEST(ScreenPresenter, SmallTerminalShowsAMessageThenTheWholeScreen) {
    ScreenPresenter p(TerminalCaps::ansi(16), Charset::utf8);
    Screen s;
    draw_menu(s, 12);
    p.present(s);
    // Arguments are rows, then columns. The first sentence is 58 characters long, so it fits in 60
    // columns and can be searched for whole; at 30 columns just its first 26 characters can be
    // relied on.
    p.set_terminal_size(20, 60);
    std::string message = p.present(s);
    EXPECT_NE(message.find("QUIRVA needs a terminal of at least 80 columns by 25 rows."),
              std::string::npos);
    EXPECT_NE(message.find("This one has 60 columns and 20 rows."), std::string::npos);
    EXPECT_EQ(p.present(s), "") << "the message is written once";
    p.set_terminal_size(10, 30);  // narrower still: the message wraps
    message = p.present(s);
    EXPECT_NE(message.find("QUIRVA needs a terminal of"), std::string::npos);
    EXPECT_EQ(message.find("QUIRVA needs a terminal of at least 80 columns"), std::string::npos);
    p.set_terminal_size(30, 100);  // larger than needed: the screen at the top left
    // This fake has seen none of the earlier output, so the comparison passes only if the change
    // of size led to a full repaint and not to a list of differences.
    FakeTerminal t(30, 100, true);
    t.feed(p.present(s));
    for (int r = 1; r <= 25; ++r) {
        for (int c = 1; c <= 80; ++c) {
            ASSERT_EQ(t.at(r - 1, c - 1).ch, cp437_to_unicode(s.cell(r, c).ch));
        }
    }
}

TEST(ScreenPresenter, EraseToEndOfLineWhereTheTerminalFillsWithTheBackground) {
    TerminalCaps caps = TerminalCaps::ansi(256);
    caps.back_color_erase = true;
    ScreenPresenter p(caps, Charset::utf8);
    Screen s;
    // The fourth argument makes the fake fill erased cells with the current background, as the
    // changed capability promises the presenter.
    FakeTerminal t(25, 80, true, true);
    draw_menu(s, 10);
    std::string full = p.present(s);
    t.feed(full);
    expect_shows(t, p, s);
    // The screen has 2000 cells, so a limit of 400 bytes cannot be met by writing the blanks one
    // by one.
    EXPECT_LT(full.size(), 400u) << "cleared in blue, only the rest written";
    s.select_colours(15, 1);
    s.clear();
    t.feed(p.present(s));
    expect_shows(t, p, s);
}

// Something like the entry form: a double frame, a light interior with shaded columns, a
// title, a bar menu on row 21 and a status line on the last row, corner included.
void draw_form(Screen& s, int bar_item) {
    s.select_colours(15, 1);
    s.clear();
    s.write_at(1, 1, "\xC9" + std::string(78, '\xCD') + "\xBB");
    for (int row = 2; row <= 19; ++row) {
        s.select_colours(15, 1);
        s.write_at(row, 1, "\xBA");
        s.select_colours(0, 15);
        s.write_at(
            row, 2,
            std::string(8, ' ') + "\xB3" + std::string(40, ' ') + "\xB3" + std::string(27, ' '));
        s.select_colours(15, 1);
        s.write_at(row, 80, "\xBA");
    }
    s.write_at(20, 1, "\xC8" + std::string(78, '\xCD') + "\xBC");
    s.select_colours(14, 4);
    s.write_at(2, 30, " INVOICE ");
    const char* items[] = {" Date/Term ", " Descript  ", " Continue  ", "  Number   ",
                           "Main Menu "};
    for (int i = 0; i < 5; ++i) {
        if (i == bar_item) {
            s.select_colours(0, 15);
        } else {
            s.select_colours(15, 1);
        }
        s.write_at(21, 3 + 12 * i, items[i]);
    }
    s.select_colours(7, 0);
    // 79 dashes and a plus sign make 80 characters, so the form fills the corner that the menu
    // leaves blank.
    s.write_at(25, 1, std::string(79, '-') + "+");
}

// On the entries of real terminal types, every step of a short session costs at most a
// tenth more than the reference model finds with the same capabilities, and the terminal
// shows the screen after each.
TEST(ScreenPresenter, BytesStayWithinTheReferenceModel) {
    for (const char* type : {"xterm-256color", "tmux-256color"}) {
        SCOPED_TRACE(type);
        TerminalCaps caps;
        if (!TerminalCaps::for_type(type, caps)) {
            ADD_FAILURE() << "no terminfo entry for " << type;
            continue;
        }
        ScreenPresenter p(caps, Charset::utf8);
        ReferenceModel model(caps, Charset::utf8);
        FakeTerminal t(25, 80, caps.auto_right_margin, caps.back_color_erase);
        Screen s;
        // Holds no screen until the first step has run, which is why that step has to be a
        // repaint: a repaint does not read it.
        Picture before;
        // Presenter, model and fake all keep a cursor and a look between steps, so a step advances
        // each of them once. The limit is relative: where the model finds 100 bytes, 110 pass and
        // 111 fail.
        auto step = [&](const std::string& name, bool repaint) {
            SCOPED_TRACE(name);
            std::string bytes = p.present(s);
            t.feed(bytes);
            expect_shows(t, p, s);
            Picture after = Picture::of(s);
            std::size_t reference = repaint ? model.repaint(after) : model.change(before, after);
            EXPECT_LE(static_cast<double>(bytes.size()), 1.1 * static_cast<double>(reference))
                << bytes.size() << " bytes against the model's " << reference;
            before = after;
        };
        draw_menu(s, 10);
        step("first presentation", true);
        draw_menu(s, 11);
        step("menu bar moved", false);
        draw_form(s, 0);
        step("form in place of the menu", false);
        draw_form(s, 1);
        step("bar menu moved", false);
        // The cursor is shown from here on, so its final move counts on both sides, in the
        // presenter's bytes and in the model's total.
        s.select_colours(0, 15);
        s.locate(5, 12);
        s.show_cursor(true);
        s.write(std::string("12"));
        step("an answer typed", false);
        s.show_cursor(false);
        s.select_colours(15, 1);
        s.write_at(3, 40, std::string(30, '\xC4'));
        step("a line drawn", false);
        // Makes the presenter forget what the terminal shows, to match the model's repaint, which
        // also assumes nothing about the old contents.
        p.invalidate();
        step("repaint", true);
    }
}

// Random changes, in a random order of presentations: the terminal always ends up showing
// the screen, whatever the terminal's kind.
TEST(ScreenPresenter, RandomChangesAlwaysLeaveTheTerminalRight) {
    std::mt19937 random(20240611);
    for (int kind = 0; kind < 4; ++kind) {
        TerminalCaps caps = TerminalCaps::ansi(kind == 0 ? 8 : kind == 1 ? 0 : 256);
        caps.back_color_erase = kind == 2;
        if (kind == 3) caps.column_address.clear();
        ScreenPresenter p(caps, kind == 1 ? Charset::ascii : Charset::utf8);
        Screen s;
        FakeTerminal t(25, 80, true, caps.back_color_erase);
        for (int round = 0; round < 200; ++round) {
            int writes = static_cast<int>(random() % 6);
            for (int w = 0; w < writes; ++w) {
                s.select_colours(static_cast<double>(random() % 32),
                                 static_cast<double>(random() % 16));
                int row = static_cast<int>(random() % 25) + 1;
                int col = static_cast<int>(random() % 80) + 1;
                std::string text(random() % 12, ' ');
                for (char& ch : text)
                    ch = static_cast<char>(random() % 4 == 0 ? ' ' : random() % 256);
                s.locate(row, col);
                s.write(text);
            }
            if (random() % 17 == 0) s.clear();
            if (random() % 23 == 0) p.invalidate();  // as after a resize or a hand-over
            t.feed(p.present(s));
            SCOPED_TRACE("kind " + std::to_string(kind) + " round " + std::to_string(round));
            expect_shows(t, p, s, kind == 1 ? &caps : nullptr);
        }
    }
}

// The same under the entries of the terminals the program is measured on, with their own
// erases, repeats, moves and margins.
TEST(ScreenPresenter, RandomChangesUnderRealTerminalEntries) {
    std::mt19937 random(20261220);
    for (const char* type : {"xterm-256color", "tmux-256color", "screen", "linux"}) {
        SCOPED_TRACE(type);
        TerminalCaps caps;
        if (!TerminalCaps::for_type(type, caps)) {
            ADD_FAILURE() << "no terminfo entry for " << type;
            continue;
        }
        ScreenPresenter p(caps, Charset::utf8);
        Screen s;
        // Both flags are read from the entry itself, so the fake behaves as the presenter has been
        // told the terminal does.
        FakeTerminal t(25, 80, caps.auto_right_margin, caps.back_color_erase);
        for (int round = 0; round < 200; ++round) {
            int writes = static_cast<int>(random() % 6);
            for (int w = 0; w < writes; ++w) {
                s.select_colours(static_cast<double>(random() % 32),
                                 static_cast<double>(random() % 16));
                s.locate(static_cast<int>(random() % 25) + 1, static_cast<int>(random() % 80) + 1);
                // Runs of one character as well as mixed text, so repeats and erases are used.
                std::string text(random() % 20, random() % 2 ? ' ' : '\xC4');
                if (random() % 2) {
                    for (char& ch : text)
                        ch = static_cast<char>(random() % 4 == 0 ? ' ' : random() % 256);
                }
                s.write(text);
            }
            if (random() % 17 == 0) s.clear();
            if (random() % 23 == 0) p.invalidate();
            t.feed(p.present(s));
            SCOPED_TRACE("round " + std::to_string(round));
            expect_shows(t, p, s);
        }
    }
}

}  // namespace
}  // namespace quirva
