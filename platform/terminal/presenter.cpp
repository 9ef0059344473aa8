#include "platform/terminal/presenter.hpp"

#include <algorithm>
#include <vector>

namespace quirva {

namespace {

// The terminal's colour number of each PC colour 0 to 7 (black, blue, green, cyan, red,
// magenta, brown, light grey); ANSI numbers red 1 and blue 4, the PC blue 1 and red 4.
constexpr int ansi_of_pc[8] = {0, 4, 2, 6, 1, 5, 3, 7};
// How light each PC colour 0 to 7 looks, for terminals without colours.
constexpr int lightness_of_pc[8] = {0, 1, 4, 5, 2, 3, 6, 7};

int lightness(int colour) {
    return lightness_of_pc[colour & 7] + ((colour & 8) ? 8 : 0);
}

ScreenPresenter::Look look_for(std::uint8_t attr, const TerminalCaps& caps) {
    int fg = attr & 0x0F;
    int bg = (attr >> 4) & 0x07;
    ScreenPresenter::Look look;
    look.blink = (attr & 0x80) != 0 && !caps.enter_blink_mode.empty();
    bool bright = (fg & 8) != 0;
    if (caps.colours >= 8) {
        bool ansi_order = !caps.set_a_foreground.empty();
        look.fg = ansi_order ? ansi_of_pc[fg & 7] : (fg & 7);
        look.bg = ansi_order ? ansi_of_pc[bg] : bg;
        if (bright && caps.colours >= 16) {
            look.fg += 8;
        } else {
            look.bold = bright && !caps.enter_bold_mode.empty();
        }
    } else {
        // No colours: a background lighter than the text shows as reverse video (the
        // highlight bars), a bright foreground as bold.
        look.reverse = lightness(bg) > lightness(fg) && !caps.enter_reverse_mode.empty();
        look.bold = bright && !look.reverse && !caps.enter_bold_mode.empty();
    }
    return look;
}

bool is_blank(std::uint8_t ch) {
    return ch == ' ' || ch == 0;
}

// Breaks a text into lines of at most `width` characters at spaces.
std::vector<std::string> wrapped(const std::string& text, int width) {
    std::vector<std::string> lines;
    std::string line;
    std::size_t w = static_cast<std::size_t>(std::max(width, 1));
    std::size_t i = 0;
    while (i < text.size()) {
        std::size_t end = text.find(' ', i);
        if (end == std::string::npos) end = text.size();
        std::string word = text.substr(i, end - i);
        i = end + 1;
        while (word.size() > w) {
            if (!line.empty()) lines.push_back(line), line.clear();
            lines.push_back(word.substr(0, w));
            word.erase(0, w);
        }
        if (line.empty()) {
            line = word;
        } else if (line.size() + 1 + word.size() <= w) {
            line += ' ' + word;
        } else {
            lines.push_back(line);
            line = word;
        }
    }
    if (!line.empty()) lines.push_back(line);
    return lines;
}

}  // namespace

ScreenPresenter::ScreenPresenter(TerminalCaps caps, Charset charset)
    : caps_(std::move(caps)), charset_(charset) {
    for (int a = 0; a < 256; ++a) {
        looks_[static_cast<std::size_t>(a)] = look_for(static_cast<std::uint8_t>(a), caps_);
    }
}

void ScreenPresenter::set_terminal_size(int rows, int columns) {
    if (rows == rows_ && columns == columns_) return;
    rows_ = rows;
    columns_ = columns;
    message_shown_ = false;
    known_ = false;
}

std::string ScreenPresenter::move_bytes(int row, int col) const {
    std::string best = TerminalCaps::param(caps_.cursor_address, row, col);
    if (cursor_known_ && cursor_row_ == row) {
        if (!caps_.column_address.empty()) {
            std::string s = TerminalCaps::param(caps_.column_address, col);
            if (!s.empty() && s.size() < best.size()) best = s;
        }
        if (col > cursor_col_ && !caps_.parm_right_cursor.empty()) {
            std::string s = TerminalCaps::param(caps_.parm_right_cursor, col - cursor_col_);
            if (!s.empty() && s.size() < best.size()) best = s;
        }
    }
    return best;
}

void ScreenPresenter::move_to(std::string& out, int row, int col) {
    if (cursor_known_ && cursor_row_ == row && cursor_col_ == col) return;
    out += move_bytes(row, col);
    cursor_row_ = row;
    cursor_col_ = col;
    cursor_known_ = true;
}

void ScreenPresenter::set_look(std::string& out, std::uint8_t attr) {
    const Look& want = looks_[attr];
    if (look_known_ && look_ == want) return;
    Look from = look_known_ ? look_ : Look{};
    // Modes can only be switched off all together, colours with them.
    if (!look_known_ || (from.bold && !want.bold) || (from.blink && !want.blink) ||
        (from.reverse && !want.reverse) || (want.fg < 0 && from.fg >= 0) ||
        (want.bg < 0 && from.bg >= 0)) {
        out += caps_.exit_attribute_mode;
        from = Look{};
    }
    if (want.bold && !from.bold) out += caps_.enter_bold_mode;
    if (want.blink && !from.blink) out += caps_.enter_blink_mode;
    if (want.reverse && !from.reverse) out += caps_.enter_reverse_mode;
    bool ansi_order = !caps_.set_a_foreground.empty();
    if (want.fg >= 0 && want.fg != from.fg) {
        out += TerminalCaps::param(ansi_order ? caps_.set_a_foreground : caps_.set_foreground,
                                   want.fg);
    }
    if (want.bg >= 0 && want.bg != from.bg) {
        out += TerminalCaps::param(ansi_order ? caps_.set_a_background : caps_.set_background,
                                   want.bg);
    }
    look_ = want;
    look_known_ = true;
}

void ScreenPresenter::put_glyph(std::string& out, const Cell& cell) {
    set_look(out, cell.attr);
    out += glyph_bytes(cell.ch, charset_);
    ++cursor_col_;
    // At the last column the terminal waits to wrap; where the cursor then stands differs
    // from one terminal to another, so the next move is absolute.
    if (cursor_col_ >= Screen::cols) cursor_known_ = false;
}

void ScreenPresenter::write_cell(std::string& out, const Screen& screen, int row, int col) {
    const Cell& cell = screen.cell(row + 1, col + 1);
    if (row == Screen::rows - 1 && col == Screen::cols - 1 && caps_.auto_right_margin) {
        write_last_cell(out, screen);
        return;
    }
    move_to(out, row, col);
    put_glyph(out, cell);
    shown_[index(row, col)] = cell;
}

// The bottom-right cell of a terminal with automatic margins: writing it plainly would
// scroll the whole screen up on many terminals.
void ScreenPresenter::write_last_cell(std::string& out, const Screen& screen) {
    const int row = Screen::rows - 1;
    const int last = Screen::cols - 1;
    const Cell& cell = screen.cell(Screen::rows, Screen::cols);
    const Cell& before = screen.cell(Screen::rows, Screen::cols - 1);
    if (!caps_.exit_am_mode.empty() && !caps_.enter_am_mode.empty()) {
        out += caps_.exit_am_mode;
        move_to(out, row, last);
        put_glyph(out, cell);
        out += caps_.enter_am_mode;
        cursor_known_ = false;
    } else if ((!caps_.enter_insert_mode.empty() && !caps_.exit_insert_mode.empty()) ||
               !caps_.insert_character.empty() || !caps_.parm_ich.empty()) {
        // Write the last cell's character one column early, then insert the one before it
        // in front, which pushes it into the last column without a wrap.
        move_to(out, row, last - 1);
        put_glyph(out, cell);
        move_to(out, row, last - 1);
        if (!caps_.enter_insert_mode.empty() && !caps_.exit_insert_mode.empty()) {
            out += caps_.enter_insert_mode;
            put_glyph(out, before);
            out += caps_.exit_insert_mode;
        } else {
            out += caps_.insert_character.empty() ? TerminalCaps::param(caps_.parm_ich, 1)
                                                  : caps_.insert_character;
            put_glyph(out, before);
        }
        shown_[index(row, last - 1)] = before;
        cursor_known_ = false;
    }
    // A terminal with neither way leaves the cell as it is.
    shown_[index(row, last)] = cell;
}

std::string ScreenPresenter::size_message() {
    std::string out = caps_.exit_attribute_mode + caps_.clear_screen;
    look_ = Look{};
    look_known_ = true;
    cursor_known_ = false;
    int width = std::max(columns_ - 1, 1);  // never the last column: no wrap, no scroll
    std::vector<std::string> lines =
        wrapped("QUIRVA needs a terminal of at least 80 columns by 25 rows.", width);
    for (const std::string& l : wrapped("This one has " + std::to_string(columns_) +
                                            " columns and " + std::to_string(rows_) + " rows.",
                                        width)) {
        lines.push_back(l);
    }
    for (const std::string& l : wrapped("Please make the window larger.", width)) {
        lines.push_back(l);
    }
    if (static_cast<int>(lines.size()) > rows_) lines.resize(static_cast<std::size_t>(rows_));
    int top = std::max((rows_ - static_cast<int>(lines.size())) / 2, 0);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        int left = std::max((width - static_cast<int>(lines[i].size())) / 2, 0);
        out += TerminalCaps::param(caps_.cursor_address, top + static_cast<int>(i), left);
        out += lines[i];
    }
    out += caps_.cursor_invisible;
    cursor_visible_ = 0;
    return out;
}

std::string ScreenPresenter::present(const Screen& screen) {
    std::string out;
    if (!fits()) {
        if (!message_shown_) out = size_message();
        message_shown_ = true;
        known_ = false;
        return out;
    }
    const bool erase_usable = caps_.back_color_erase && !caps_.clr_eol.empty();
    bool full = !known_;
    if (full) {
        out += caps_.exit_attribute_mode;
        look_ = Look{};
        look_known_ = true;
        if (caps_.back_color_erase) {
            // Clearing fills with the current background: clear in the screen's commonest
            // colours, and only the other cells need writing.
            std::array<int, 256> count{};
            for (int r = 1; r <= Screen::rows; ++r) {
                for (int c = 1; c <= Screen::cols; ++c) ++count[screen.cell(r, c).attr];
            }
            auto commonest = static_cast<std::uint8_t>(
                std::max_element(count.begin(), count.end()) - count.begin());
            if (!looks_[commonest].reverse) {
                set_look(out, commonest);
                shown_.fill(Cell{' ', commonest});
                full = false;
            }
        }
        out += caps_.clear_screen;
        cursor_row_ = 0;
        cursor_col_ = 0;
        cursor_known_ = true;
        known_ = true;
    }
    for (int row = 0; row < Screen::rows; ++row) {
        auto differs = [&](int col) {
            return full || !(screen.cell(row + 1, col + 1) == shown_[index(row, col)]);
        };
        int first = 0;
        while (first < Screen::cols && !differs(first)) ++first;
        if (first == Screen::cols) continue;
        int last = Screen::cols - 1;
        while (!differs(last)) --last;
        // Where the row ends in blanks of one colour, which erasing to the end of the line
        // can draw (not on the last row, whose last cell is special).
        int blank_from = Screen::cols;
        if (erase_usable && row < Screen::rows - 1) {
            const Cell& end = screen.cell(row + 1, Screen::cols);
            if (is_blank(end.ch) && !looks_[end.attr].reverse) {
                blank_from = Screen::cols - 1;
                while (blank_from > 0) {
                    const Cell& c = screen.cell(row + 1, blank_from);
                    if (!is_blank(c.ch) || c.attr != end.attr) break;
                    --blank_from;
                }
            }
        }
        int col = first;
        while (col <= last) {
            if (!differs(col)) {
                // A run of unchanged cells: write them again when that is shorter than
                // moving over them.
                int next = col;
                while (!differs(next)) ++next;
                std::size_t bytes = 0;
                bool same_look =
                    look_known_ && cursor_known_ && cursor_row_ == row && cursor_col_ == col;
                for (int c = col; same_look && c < next; ++c) {
                    const Cell& cell = screen.cell(row + 1, c + 1);
                    same_look = looks_[cell.attr] == look_;
                    bytes += glyph_bytes(cell.ch, charset_).size();
                }
                if (same_look && bytes <= move_bytes(row, next).size()) {
                    for (int c = col; c < next; ++c) put_glyph(out, screen.cell(row + 1, c + 1));
                }
                col = next;
                continue;
            }
            if (col >= blank_from) {
                int changed = 0;
                for (int c = col; c < Screen::cols; ++c) changed += differs(c) ? 1 : 0;
                if (static_cast<std::size_t>(changed) > caps_.clr_eol.size()) {
                    move_to(out, row, col);
                    set_look(out, screen.cell(row + 1, col + 1).attr);
                    out += caps_.clr_eol;
                    for (int c = col; c < Screen::cols; ++c) {
                        shown_[index(row, c)] = screen.cell(row + 1, c + 1);
                    }
                    break;
                }
            }
            write_cell(out, screen, row, col);
            ++col;
        }
    }
    if (screen.cursor_shown()) {
        int row = std::clamp(screen.cursor_row(), 1, Screen::rows) - 1;
        int col = std::clamp(screen.cursor_col(), 1, Screen::cols) - 1;
        move_to(out, row, col);
        if (cursor_visible_ != 1) out += caps_.cursor_normal;
        cursor_visible_ = 1;
    } else if (cursor_visible_ != 0) {
        out += caps_.cursor_invisible;
        cursor_visible_ = 0;
    }
    return out;
}

}  // namespace quirva
