/*
 * Keeps a text screen in memory as cells of a character and a colour byte, with a cursor that text
 * is written at. Changes raise a generation counter, and drawing that alters cells through the
 * cursor also raises a counter for the row, so a reader can tell what moved on. A count may be
 * held back undrawn; the writing, clearing and cell-setting calls draw it first, so it lands
 * beneath what comes after it.
 */
#include "platform/screen.hpp"

#include <algorithm>
#include <cmath>

#include "platform/error.hpp"

namespace quirva {

namespace {
// Rounds to the nearest whole number, halves going to the even one in the default rounding mode:
// 2.5 gives 2 and 3.5 gives 4. The finite check comes first because NaN would pass both range
// comparisons.
int colour_number(double value, int highest) {
    if (!std::isfinite(value)) throw BasicError{error_number::illegal_function_call, "colour"};
    double rounded = std::nearbyint(value);
    if (rounded < 0 || rounded > highest) {
        throw BasicError{error_number::illegal_function_call, "colour number out of range"};
    }
    return static_cast<int>(rounded);
}
}  // namespace

Screen::Screen() {
    cells_.fill(Cell{});
}

void Screen::select_colours(double foreground, double background) {
    int fg = colour_number(foreground, 31);
    int bg = colour_number(background, 15);
    // Bits 0-3 hold the foreground, 4-6 the background and 7 is set for foregrounds from 16 up.
    // Foreground 20 on background 1 gives 4 + 0x10 + 0x80 = 0x94; background 9 is stored as 1.
    attr_ = static_cast<std::uint8_t>((fg & 0x0f) | ((bg & 0x07) << 4) | (fg >= 16 ? 0x80 : 0));
}

void Screen::select_foreground(double foreground) {
    int fg = colour_number(foreground, 31);
    attr_ = static_cast<std::uint8_t>((attr_ & 0x70) | (fg & 0x0f) | (fg >= 16 ? 0x80 : 0));
}

// Positions off the screen are pulled to the nearest edge, and the cursor is hidden until
// show_cursor turns it on again.
void Screen::locate(int row, int col) {
    row_ = std::clamp(row, 1, rows);
    col_ = std::clamp(col, 1, cols);
    if (cursor_shown_) {
        cursor_shown_ = false;
    }
    ++generation_;
}

void Screen::show_cursor(bool shown) {
    if (cursor_shown_ != shown) {
        cursor_shown_ = shown;
        ++generation_;
    }
}

// After the last column col_ rests at cols + 1; the wrap happens only when another character
// comes.
void Screen::put_char(std::uint8_t ch) {
    if (col_ > cols) {
        if (row_ >= rows) return;  // row 25 never wraps: the screen does not scroll
        ++row_;
        col_ = 1;
    }
    Cell& cell = cells_[index(row_, col_)];
    if (!(cell == Cell{ch, attr_})) {
        cell = Cell{ch, attr_};
        ++row_changes_[row_ - 1];
    }
    ++col_;
}

void Screen::draw_count() {
    // Cleared before write() is called below, which would otherwise come back here without end.
    count_pending_ = false;
    char digits[24];
    std::size_t n = 0;
    long rest = count_.value;
    do {
        long digit = rest % 10;
        // The sign is removed digit by digit, since negating the smallest long would overflow. For
        // -305 the digits come out as 5, 0, 3 and are then reversed into "-305 ".
        digits[n++] = static_cast<char>('0' + (digit < 0 ? -digit : digit));
        rest /= 10;
    } while (rest != 0);
    char text[26];
    std::size_t size = 0;
    text[size++] = count_.value < 0 ? '-' : ' ';
    while (n > 0) text[size++] = digits[--n];
    text[size++] = ' ';
    const int row = row_, col = col_;
    const std::uint8_t attr = attr_;
    attr_ = count_.attr;
    locate(count_.row, count_.col);
    write(std::string_view(text, size));
    attr_ = attr;
    // Set directly because locate() would clamp a column resting at cols + 1.
    row_ = row;
    col_ = col;
}

void Screen::write(std::string_view text) {
    if (count_pending_) draw_count();
    if (text.empty()) return;
    // Text that does not fit in the rest of the row starts on the next one whole. On the last row
    // it stays, and put_char drops what runs past the edge.
    if (col_ > cols || (col_ > 1 && col_ - 1 + static_cast<int>(text.size()) > cols)) {
        if (row_ < rows) {
            ++row_;
            col_ = 1;
        } else if (col_ > cols) {
            return;
        }
    }
    for (char c : text) put_char(static_cast<std::uint8_t>(c));
    ++generation_;
}

void Screen::new_line() {
    if (count_pending_) draw_count();
    if (row_ < rows) ++row_;
    col_ = 1;
    ++generation_;
}

void Screen::clear() {
    // Drawn now so that it is wiped with the rest instead of appearing on the cleared screen
    // later.
    if (count_pending_) draw_count();
    cells_.fill(Cell{' ', static_cast<std::uint8_t>(attr_ & 0x70)});
    for (auto& c : cells_) c.attr = attr_;
    for (auto& n : row_changes_) ++n;
    row_ = 1;
    col_ = 1;
    ++generation_;
}

void Screen::put(int row, int col, std::uint8_t ch) {
    if (count_pending_) draw_count();
    if (row < 1 || row > rows || col < 1 || col > cols) return;
    Cell& cell = cells_[index(row, col)];
    if (!(cell == Cell{ch, attr_})) {
        cell = Cell{ch, attr_};
        ++row_changes_[row - 1];
    }
    ++generation_;
}

void Screen::put_cell(int row, int col, Cell cell) {
    if (count_pending_) draw_count();
    if (row < 1 || row > rows || col < 1 || col > cols) return;
    cells_[index(row, col)] = cell;
    ++generation_;
}

std::string Screen::row_text(int row) const {
    std::string text;
    text.reserve(cols);
    for (int c = 1; c <= cols; ++c) text += static_cast<char>(cell(row, c).ch);
    return text;
}

}  // namespace quirva
