#pragma once
// Turns the cell buffer into the bytes that make a terminal show it. Keeps a copy of what
// the terminal shows and writes only the cells that differ, moving the cursor and changing
// colours only when the next cell needs it. Knows nothing of curses: the terminal is
// described by its TerminalCaps, and the bytes are returned for the caller to write.
#include <array>
#include <cstdint>
#include <string>

#include "platform/screen.hpp"
#include "platform/terminal/glyphs.hpp"
#include "platform/terminal/terminal_caps.hpp"

namespace quirva {

class ScreenPresenter {
public:
    ScreenPresenter(TerminalCaps caps, Charset charset);

    // The terminal's size in rows and columns. The screen is shown at the top left of a
    // terminal of at least 80x25; a smaller one shows a message asking for more room until
    // it is large enough, and then the whole screen again.
    void set_terminal_size(int rows, int columns);
    bool fits() const { return rows_ >= Screen::rows && columns_ >= Screen::cols; }

    // The bytes that bring the terminal from what it shows to `screen`.
    std::string present(const Screen& screen);

    // What the terminal shows is no longer known (it was handed to another program, or
    // resized): the next presentation clears it and writes every cell.
    void invalidate() { known_ = false; }

    const TerminalCaps& caps() const { return caps_; }
    // The cell the terminal shows, as far as the presenter knows (row and column from 1).
    const Cell& shown(int row, int col) const { return shown_[index(row - 1, col - 1)]; }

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
    static std::size_t index(int row, int col) {
        return static_cast<std::size_t>(row * Screen::cols + col);
    }
    std::string move_bytes(int row, int col) const;
    void move_to(std::string& out, int row, int col);
    void set_look(std::string& out, std::uint8_t attr);
    void put_glyph(std::string& out, const Cell& cell);
    void write_cell(std::string& out, const Screen& screen, int row, int col);
    void write_last_cell(std::string& out, const Screen& screen);
    std::string size_message();

    TerminalCaps caps_;
    Charset charset_;
    std::array<Look, 256> looks_{};
    std::array<Cell, Screen::rows * Screen::cols> shown_{};
    bool known_ = false;  // false until the terminal has been cleared by us
    int rows_ = Screen::rows;
    int columns_ = Screen::cols;
    bool message_shown_ = false;
    // The terminal's cursor (from 0) and colours, when known.
    int cursor_row_ = 0;
    int cursor_col_ = 0;
    bool cursor_known_ = false;
    Look look_{};
    bool look_known_ = false;
    int cursor_visible_ = -1;  // -1 unknown, 0 hidden, 1 shown
};

}  // namespace quirva
