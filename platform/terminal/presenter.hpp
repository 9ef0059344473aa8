#pragma once
// Turns the cell buffer into the bytes that make a terminal show it. Keeps a copy of what
// the terminal shows and writes only the cells that differ, with the shortest strings the
// terminal's entry offers: cursor moves of every kind, erasing and repeating characters,
// and colour changes only when the next cell needs them. It remembers where it left the
// cursor and which colours are in effect from one presentation to the next. Knows nothing
// of curses: the terminal is described by its TerminalCaps, and the bytes are returned for
// the caller to write.
//
// Rows and columns inside the presenter count from 0; the Screen's, from 1, are turned
// into them in one place (wanted()).
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/screen.hpp"
#include "platform/terminal/glyphs.hpp"
#include "platform/terminal/terminal_caps.hpp"

namespace quirva {

class ScreenPresenter {
public:
    ScreenPresenter(TerminalCaps caps, Charset charset);
    // The glyphs point into the presenter itself.
    ScreenPresenter(const ScreenPresenter&) = delete;
    ScreenPresenter& operator=(const ScreenPresenter&) = delete;

    // The terminal's size in rows and columns. The screen is shown at the top left of a
    // terminal of at least 80x25; a smaller one shows a message asking for more room until
    // it is large enough, and then the whole screen again.
    void set_terminal_size(int rows, int columns);
    bool fits() const { return rows_ >= Screen::rows && columns_ >= Screen::cols; }

    // The bytes that bring the terminal from what it shows to `screen`.
    std::string present(const Screen& screen);

    // What the terminal shows is no longer known (it was handed to another program, or
    // resized): the next presentation clears it and writes every cell.
    void invalidate() {
        known_ = false;
        acs_on_ = -1;
    }

    const TerminalCaps& caps() const { return caps_; }

    // How a PC attribute is drawn: colour numbers in the terminal's order (-1 for the
    // terminal's default), and the modes that are switched on.
    struct Look {
        int fg = -1;
        int bg = -1;
        bool bold = false;
        bool blink = false;
        bool reverse = false;
        bool operator==(const Look&) const = default;
    };
    Look look_of(std::uint8_t attr) const { return looks_[attr]; }

private:
    static constexpr int last_row = Screen::rows - 1;
    static constexpr int last_col = Screen::cols - 1;
    static std::size_t index(int row, int col) {
        return static_cast<std::size_t>(row * Screen::cols + col);
    }
    static const Cell& wanted(const Screen& screen, int row, int col) {
        return screen.cell(row + 1, col + 1);
    }

    // The steps of a presentation.
    void repaint(std::string& out, const Screen& screen);
    void present_row(std::string& out, const Screen& screen, int row);
    void place_cursor(std::string& out, const Screen& screen);

    // What a row step chooses from.
    bool differs(const Screen& screen, int row, int col) const {
        if (row_cleared_[static_cast<std::size_t>(row)]) return true;
        const Cell& want = wanted(screen, row, col);
        const Cell& have = shown_[index(row, col)];
        return !(want == have) && !shows_same(want, have);
    }
    // Two cells look alike: a blank shows only its background.
    bool shows_same(const Cell& a, const Cell& b) const {
        if (a == b) return true;
        const Look& la = looks_[a.attr];
        const Look& lb = looks_[b.attr];
        if (blank(a.ch) && blank(b.ch)) return la.bg == lb.bg && la.reverse == lb.reverse;
        return a.ch == b.ch && la == lb;
    }
    static bool blank(std::uint8_t ch) { return ch == ' ' || ch == 0; }
    bool erasable(std::uint8_t attr) const;
    // A cursor move: a vertical part (or an absolute one) and a horizontal part.
    enum class Vertical { none, cup, home, vpa, cud, cuu };
    enum class Horizontal { none, hpa, cuf, cub, cuf1, cub1, cr, cr_cuf };
    struct Plan {
        std::size_t cost = 0;
        Vertical v = Vertical::cup;
        Horizontal h = Horizontal::none;
    };
    Plan plan_move(bool known, int from_row, int from_col, int row, int col) const;
    Plan plan_across(int from_col, int col) const;
    Plan plan_absolute(int row, int col) const;
    std::size_t move_cost(int row, int col) const;
    std::size_t repeat_cost(int count) const;
    bool erase_to_end(std::string& out, const Screen& screen, int row, int col, int last);
    int blank_run(std::string& out, const Screen& screen, int row, int col, int last);
    int repeated_run(std::string& out, const Screen& screen, int row, int col, int last);
    int rewrite_gap(std::string& out, const Screen& screen, int row, int col);

    // The writer: every byte goes through these, which keep the cursor and colours known.
    // The commonest cases (the cursor already there, the colours already in effect) are
    // answered here, without a call.
    void move_to(std::string& out, int row, int col) {
        if (!(cursor_known_ && cursor_row_ == row && cursor_col_ == col)) move(out, row, col);
    }
    void set_look(std::string& out, std::uint8_t attr) {
        if (!(look_known_ && attr == look_attr_)) change_look(out, attr);
    }
    void put_glyph(std::string& out, const Cell& cell) {
        set_look(out, cell.attr);
        // A blank is a blank in either set.
        if (uses_acs_ && cell.ch != ' ') switch_charset(out, in_acs_[cell.ch]);
        out += glyphs_[cell.ch];
        ++cursor_col_;
        // At the last column the terminal waits to wrap; where the cursor then stands
        // differs from one terminal to another, so the next move is absolute.
        if (cursor_col_ >= Screen::cols) cursor_known_ = false;
    }
    void move(std::string& out, int row, int col);
    void change_look(std::string& out, std::uint8_t attr);
    void put_repeated(std::string& out, const Cell& cell, int count);
    void switch_charset(std::string& out, bool acs);
    void after_reset(const std::string& reset);
    void write_cell(std::string& out, const Screen& screen, int row, int col);
    void write_last_cell(std::string& out, const Screen& screen);
    std::string size_message();

    TerminalCaps caps_;
    Charset charset_;
    std::array<Look, 256> looks_{};
    // A parameterised string's results by parameter, each worked out on first use (a
    // terminfo expansion costs far more than the rest of a key's presentation).
    class ParamStrings {
    public:
        // `columns` > 0: two parameters, row n / columns and column n % columns.
        void reset(const std::string& cap, int count, int columns = 0);
        const std::string& at(int n) const;  // empty where the terminal lacks it
        std::size_t cost(std::size_t n) const {
            if (n < lengths_.size() && lengths_[n] != 0 && lengths_[n] != other) {
                return lengths_[n];
            }
            return work_out_cost(n);
        }
        bool usable() const { return !cap_.empty(); }

    private:
        // Kept in groups of `group` results, each group made when one of its results is
        // first worked out: most of the 2000 cursor addresses are never used.
        static constexpr int group = 16;
        using Group = std::array<std::string, group>;
        // A length of 0: not worked out yet; `other`: missing, or too long to keep here.
        static constexpr std::uint8_t other = 255;
        std::string cap_;
        int columns_ = 0;
        mutable std::vector<std::unique_ptr<Group>> groups_;
        mutable std::vector<std::uint8_t> lengths_;
        std::size_t work_out_cost(std::size_t n) const;
    };
    ParamStrings cup_, hpa_, vpa_, cuf_, cub_, cud_, cuu_, ech_, fg_, bg_;
    std::size_t shortest_cup_ = 0;  // cup to the top left: no cup is shorter
    // The cheapest move along a row from one column to another, by (from, to), each worked
    // out on first use: its cost (0 until worked out, `far` when too long to keep) and way.
    static constexpr std::uint8_t far = 255;
    struct Across {
        std::uint8_t cost = 0;
        std::uint8_t way = 0;
    };
    mutable std::vector<Across> across_;
    ParamStrings rep_;  // rep without its character: the repeating part, by count
    std::array<std::string_view, 256> glyphs_{};
    // The line-drawing set: the character of each byte drawn with it, whether the terminal
    // has it at all, and whether it is in effect (-1 unknown).
    std::array<char, 256> acs_glyphs_{};
    std::array<bool, 256> in_acs_{};
    bool uses_acs_ = false;
    int acs_on_ = -1;
    std::array<std::string, 8> modes_from_reset_{};  // all off, then bold, blink, reverse

    std::array<Cell, Screen::rows * Screen::cols> shown_{};
    std::array<bool, Screen::rows> row_cleared_{};  // the row shows the terminal's own blank
    bool known_ = false;  // false until the terminal has been cleared by us
    // The screen's change counts of each row when the terminal last matched it.
    const Screen* seen_screen_ = nullptr;
    std::array<std::uint32_t, Screen::rows> seen_changes_{};
    bool changes_known_ = false;
    int rows_ = Screen::rows;
    int columns_ = Screen::cols;
    bool message_shown_ = false;
    // The terminal's cursor and colours, when known.
    int cursor_row_ = 0;
    int cursor_col_ = 0;
    bool cursor_known_ = false;
    Look look_{};
    bool look_known_ = false;
    int look_attr_ = -1;  // the attribute whose look is in effect, -1 when another's
    // Of the row being presented: where it ends in erasable blanks that look alike (-1
    // until worked out).
    int blank_tail_ = -1;
    int cursor_visible_ = -1;  // -1 unknown, 0 hidden, 1 shown
};

}  // namespace quirva
