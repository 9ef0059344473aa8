#pragma once
// The 80x25 colour text screen: a buffer of cells, each a code page 437 byte and a colour
// attribute, with a cursor. Every screen of the program writes here; the front ends only
// present it.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace quirva {

struct Cell {
    std::uint8_t ch = ' ';
    // Bits 0-3 foreground, 4-6 background, 7 blink: the PC's text attribute.
    std::uint8_t attr = 0x07;
    bool operator==(const Cell&) const = default;
};

class Screen {
public:
    static constexpr int rows = 25;
    static constexpr int cols = 80;

    Screen();

    // Colour selection. A foreground is 0 to 31 (16 to 31 blink), a background 0 to 15 of
    // which the low three bits show. Numbers are rounded to the nearest whole number; out of
    // range raises error 5. A foreground alone keeps the background.
    void select_colours(double foreground, double background);
    void select_foreground(double foreground);
    std::uint8_t current_attribute() const { return attr_; }

    // Positioning hides the cursor.
    void locate(int row, int col);
    int cursor_row() const { return row_; }
    int cursor_col() const { return col_; }
    void show_cursor(bool shown);
    bool cursor_shown() const { return cursor_shown_; }

    // Write a text at the cursor in the selected colours. A text that does not fit in the
    // rest of the row starts at the beginning of the next row; nothing ever scrolls.
    void write(std::string_view text);
    void write_at(int row, int col, std::string_view text) {
        locate(row, col);
        write(text);
    }
    // The move to the next line that ends a printed line (never past row 25).
    void new_line();
    // Clear the whole screen in the selected colours; the cursor goes home.
    void clear();
    // A count, written as number_print writes a whole number, drawn into its cells in the
    // colours selected now when the screen is next shown or written to (settle): a loop
    // over a thousand records changes it at each record, and only the value an update shows
    // is ever seen. The cursor stays where it is.
    void count_at(int row, int col, long value) {
        count_ = PendingCount{row, col, value, attr_};
        count_pending_ = true;
    }
    // Draws a pending count (the terminal front end calls it before it presents).
    void settle() {
        if (count_pending_) draw_count();
    }
    // Put one cell without moving the cursor or wrapping (used by the answer echo).
    void put(int row, int col, std::uint8_t ch);
    // Put one cell back as it was, its colours included (used by the answer echo).
    void put_cell(int row, int col, Cell cell);

    const Cell& cell(int row, int col) const { return cells_[index(row, col)]; }
    // The characters of a row as CP437 bytes (80 of them).
    std::string row_text(int row) const;
    // Counts every change, so a front end knows when to present.
    std::uint64_t generation() const { return generation_; }
    // Counts the changes of one row's cells, so a front end can pass over a row that has
    // not changed since it last looked.
    std::uint32_t row_changes(int row) const { return row_changes_[row - 1]; }

private:
    static int index(int row, int col) { return (row - 1) * cols + (col - 1); }
    void put_char(std::uint8_t ch);
    void draw_count();

    struct PendingCount {
        int row = 1, col = 1;
        long value = 0;
        std::uint8_t attr = 0x07;
    };
    PendingCount count_;
    bool count_pending_ = false;

    std::array<Cell, rows * cols> cells_{};
    int row_ = 1;
    int col_ = 1;
    bool cursor_shown_ = false;
    std::uint8_t attr_ = 0x07;
    std::uint64_t generation_ = 0;
    std::array<std::uint32_t, rows> row_changes_{};
};

}  // namespace quirva
