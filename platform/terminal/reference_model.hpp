#pragma once
// A reference for the bytes a terminal needs: the fewest bytes, as far as a search over the
// terminal's own capabilities finds, that bring a terminal from one picture to the next.
// It counts bytes and writes none. It is built from the terminfo entry alone (every cursor
// move, erase, repeat and attribute string the entry offers that every terminal announcing
// the type carries out, as TerminalCaps reads it: no rep unless the user asks for it), so
// that it says what such terminals allow, not what the program's presenter happens to do;
// the bench and the presenter's tests hold the presenter against it.
#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/screen.hpp"
#include "platform/terminal/glyphs.hpp"
#include "platform/terminal/terminal_caps.hpp"

namespace quirva {

// What a program wants the terminal to show: cells, and the cursor (row and column from 0).
struct Picture {
    std::array<Cell, Screen::rows * Screen::cols> cells{};
    int cursor_row = 0;
    int cursor_col = 0;
    bool cursor_shown = false;

    const Cell& at(int row, int col) const {
        return cells[static_cast<std::size_t>(row * Screen::cols + col)];
    }
    static Picture of(const Screen& screen);
};

class ReferenceModel {
public:
    ReferenceModel(TerminalCaps caps, Charset charset);

    // Bytes that draw `after` on a terminal whose picture, cursor and colours are unknown.
    std::size_t repaint(const Picture& after);
    // Bytes that bring the terminal from `before` to `after`. The cursor, colours and
    // cursor visibility are those the model left at its previous call (unknown at first).
    std::size_t change(const Picture& before, const Picture& after);

private:
    // A cell as it shows: a blank shows only its background.
    struct Look {
        int fg = -1;  // terminal colour numbers, -1 the terminal's default
        int bg = -1;
        bool bold = false;
        bool blink = false;
        bool reverse = false;
        auto operator<=>(const Look&) const = default;
    };
    struct Shown {
        std::uint8_t ch = ' ';
        Look look;
    };
    using Row = std::array<Shown, Screen::cols>;

    Look look_of(std::uint8_t attr) const;
    static bool blank(std::uint8_t ch) { return ch == ' ' || ch == 0; }
    static bool same(const Shown& a, const Shown& b);
    bool erasable(const Look& look) const;

    std::size_t glyph(std::uint8_t ch) const { return glyph_bytes(ch, charset_).size(); }
    std::size_t attribute_cost(int from, int to);  // look indices, from -1 when unknown
    std::size_t move_cost(int row0, int col0, int row, int col) const;  // row0 -1: unknown
    std::size_t draw(const std::vector<Row>& shown, const std::vector<Row>& wanted);
    std::size_t draw_row(int row, const Row& shown, const Row& wanted);
    std::size_t cursor_step(const Picture& after);
    int look_index(const Look& look);

    TerminalCaps caps_;
    Charset charset_;
    std::vector<Look> looks_;  // every look met so far, by index
    std::map<std::pair<int, int>, std::size_t> attribute_costs_;
    // Lengths of the parameterised strings, by parameter; 0 where the terminal lacks one.
    // rep_ counts the bytes after the character itself.
    std::vector<std::size_t> cup_, hpa_, vpa_, cuf_, cub_, cud_, cuu_, ech_, rep_;
    bool wide_rep_ = false;  // rep repeats any glyph, not only a one-byte character
    // The terminal as the model left it: cursor (row -1 unknown), look index (-1 unknown),
    // cursor visibility (-1 unknown).
    int row_ = -1;
    int col_ = 0;
    int look_ = -1;
    int visible_ = -1;
};

}  // namespace quirva
