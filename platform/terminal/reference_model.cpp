/*
 * Counts the bytes needed to bring a terminal from one picture to another, without producing them,
 * as a yardstick for the presenter. The constructor measures the cursor, erase and repeat strings
 * once; draw_row then searches for the cheapest way through a row, over pairs of column and look.
 * change compares two pictures, while repaint starts from a cleared screen, and both end with the
 * cursor step. The cursor's place, look and visibility are kept between calls, so calls have to
 * follow the order of the presentations they are measured against. Each row settles on its own
 * cheapest end, without looking ahead to the rows below.
 */
#include "platform/terminal/reference_model.hpp"

#include <algorithm>
#include <limits>

namespace quirva {

namespace {

// Marks a step the terminal cannot make. A quarter of the largest value leaves room to add two or
// three of them without wrapping, so such a sum still loses every comparison with a real cost.
constexpr std::size_t unavailable = std::numeric_limits<std::size_t>::max() / 4;
constexpr int last_row = Screen::rows - 1;
constexpr int past_end = Screen::cols;  // a cursor that has written the last column

// An empty capability means that the terminal lacks it, so it has to count as impossible and not
// as free.
std::size_t length(const std::string& s) {
    return s.empty() ? unavailable : s.size();
}

// Lengths of a one-parameter string for the parameters 0 to `count` - 1.
std::vector<std::size_t> lengths(const std::string& cap, int count, int offset = 0) {
    std::vector<std::size_t> out(static_cast<std::size_t>(count), unavailable);
    if (cap.empty()) return out;
    for (int n = 0; n < count; ++n) {
        std::string s = TerminalCaps::param(cap, n + offset);
        if (!s.empty()) out[static_cast<std::size_t>(n)] = s.size();
    }
    return out;
}

}  // namespace

Picture Picture::of(const Screen& screen) {
    Picture p;
    for (int r = 0; r < Screen::rows; ++r) {
        for (int c = 0; c < Screen::cols; ++c) {
            p.cells[static_cast<std::size_t>(r * Screen::cols + c)] = screen.cell(r + 1, c + 1);
        }
    }
    // The grid counts from 0 and Screen from 1. A cursor outside the screen is brought to the
    // nearest edge, since move_cost uses the position as an index.
    p.cursor_row = std::clamp(screen.cursor_row(), 1, Screen::rows) - 1;
    p.cursor_col = std::clamp(screen.cursor_col(), 1, Screen::cols) - 1;
    p.cursor_shown = screen.cursor_shown();
    return p;
}

ReferenceModel::ReferenceModel(TerminalCaps caps, Charset charset)
    : caps_(std::move(caps)), charset_(charset) {
    // All moves are measured here because the search in draw_row asks for them many times per row,
    // and expanding a string each time would be slow.
    cup_.assign(Screen::rows * Screen::cols, unavailable);
    for (int r = 0; r < Screen::rows; ++r) {
        for (int c = 0; c < Screen::cols; ++c) {
            std::string s = TerminalCaps::param(caps_.cursor_address, r, c);
            if (!s.empty()) cup_[static_cast<std::size_t>(r * Screen::cols + c)] = s.size();
        }
    }
    hpa_ = lengths(caps_.column_address, Screen::cols);
    vpa_ = lengths(caps_.row_address, Screen::rows);
    // These tables are indexed by distance, not by position, so they need one entry more than
    // there are columns or rows. A distance of 0 is never looked up for a move.
    cuf_ = lengths(caps_.parm_right_cursor, Screen::cols + 1);
    cub_ = lengths(caps_.parm_left_cursor, Screen::cols + 1);
    cud_ = lengths(caps_.parm_down_cursor, Screen::rows + 1);
    cuu_ = lengths(caps_.parm_up_cursor, Screen::rows + 1);
    ech_ = lengths(caps_.erase_chars, Screen::cols + 1);
    // rep for a run of n: the character once, then a string that repeats it n - 1 times.
    // Where that string does not depend on the character (xterm's "repeat the preceding
    // character"), it repeats a glyph of several UTF-8 bytes as well.
    rep_.assign(Screen::cols + 1, unavailable);
    // The prefix is five characters long, so the second search starts right after it and finds any
    // further use of the character.
    wide_rep_ = caps_.repeat_char.rfind("%p1%c", 0) == 0 &&
                caps_.repeat_char.find("%p1", 5) == std::string::npos;
    if (!caps_.repeat_char.empty()) {
        for (int n = 2; n <= Screen::cols; ++n) {
            std::string s = TerminalCaps::param(caps_.repeat_char, 'x', n);
            // One byte is taken off for the character itself, which draw_row counts through glyph.
            // For 16 blanks and xterm's form the string is a blank and ESC [ 15 b, six bytes, so 5
            // is stored.
            if (!s.empty()) rep_[static_cast<std::size_t>(n)] = s.size() - 1;
        }
    }
}

// The colours a PC attribute asks for, in the terminal's numbering: foreground 0 to 15,
// background 0 to 7 (the low three bits), bit 7 blink.
ReferenceModel::Look ReferenceModel::look_of(std::uint8_t attr) const {
    // PC colours 0 to 7 are black, blue, green, cyan, red, magenta, brown, light grey.
    static constexpr int ansi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    static constexpr int grey_level[8] = {0, 1, 4, 5, 2, 3, 6, 7};
    const int fg = attr & 0x0F;
    const int bg = (attr >> 4) & 0x07;
    const bool bright = (fg & 8) != 0;
    Look look;
    look.blink = (attr & 0x80) != 0 && !caps_.enter_blink_mode.empty();
    if (caps_.colours >= 8) {
        // The two families of colour strings number colours differently: setaf takes ANSI numbers,
        // where blue is 4 and red 1, and setf takes the PC's order, where they are 1 and 4.
        const bool ansi_order = !caps_.set_a_foreground.empty();
        look.fg = ansi_order ? ansi[fg & 7] : fg & 7;
        look.bg = ansi_order ? ansi[bg] : bg;
        // With sixteen colours bright yellow, PC colour 14, becomes 3 plus 8, or 11. With eight it
        // stays 3 and bold stands for the brightness.
        if (bright && caps_.colours >= 16) {
            look.fg += 8;
        } else {
            look.bold = bright && !caps_.enter_bold_mode.empty();
        }
    } else {
        // Without colours, reverse video is used where the background ranks above the text.
        // Attribute 0x70 compares 7 with 0 and is reversed; 0x1F compares 1 with 15, stays normal
        // and becomes bold.
        int text = grey_level[fg & 7] + (bright ? 8 : 0);
        look.reverse = grey_level[bg] > text && !caps_.enter_reverse_mode.empty();
        look.bold = bright && !look.reverse && !caps_.enter_bold_mode.empty();
    }
    return look;
}

// Two blanks are equal when background and reverse agree, because nothing else of them shows. A
// blank in attribute 0x1F thus need not be rewritten as one in 0x1E.
bool ReferenceModel::same(const Shown& a, const Shown& b) {
    if (blank(a.ch) && blank(b.ch)) {
        return a.look.bg == b.look.bg && a.look.reverse == b.look.reverse;
    }
    return a.ch == b.ch && a.look == b.look;
}

// Erased cells take the current background where the terminal says so (bce), else the
// terminal's default colours.
bool ReferenceModel::erasable(const Look& look) const {
    // Erasing does not fill cells with reverse video, so such a blank has to be written as a
    // character.
    if (look.reverse) return false;
    return caps_.back_color_erase || (look.fg < 0 && look.bg < 0);
}

// Gives a look a small number that stays valid, since looks are only appended. The cached costs
// are keyed by pairs of these numbers and would be wrong if one were reused.
int ReferenceModel::look_index(const Look& look) {
    auto at = std::find(looks_.begin(), looks_.end(), look);
    if (at != looks_.end()) return static_cast<int>(at - looks_.begin());
    looks_.push_back(look);
    return static_cast<int>(looks_.size()) - 1;
}

// The fewest bytes from one look to another: adding modes and changing colours, or all off
// (sgr0, or sgr with the wanted modes) and then the colours.
std::size_t ReferenceModel::attribute_cost(int from, int to) {
    if (from == to) return 0;
    auto key = std::make_pair(from, to);
    if (auto it = attribute_costs_.find(key); it != attribute_costs_.end()) return it->second;
    const Look& want = looks_[static_cast<std::size_t>(to)];
    const bool ansi_order = !caps_.set_a_foreground.empty();
    const std::string& setf = ansi_order ? caps_.set_a_foreground : caps_.set_foreground;
    const std::string& setb = ansi_order ? caps_.set_a_background : caps_.set_background;
    auto colour = [&](const std::string& cap, int n) {
        // A negative number is the terminal's own colour. It costs nothing here because the reset
        // that goes before has already restored it.
        return n < 0 ? 0 : length(TerminalCaps::param(cap, n));
    };
    auto modes_on = [&](bool bold, bool blink, bool reverse) {
        std::size_t n = 0;
        if (bold) n += length(caps_.enter_bold_mode);
        if (blink) n += length(caps_.enter_blink_mode);
        if (reverse) n += length(caps_.enter_reverse_mode);
        return n;
    };
    // Starting afresh always pays for both colours again. With the ANSI strings, bold white on
    // blue to plain white on blue costs 3 for the reset and 5 for each colour, 13 in all.
    const std::size_t colours = colour(setf, want.fg) + colour(setb, want.bg);
    std::size_t best =
        length(caps_.exit_attribute_mode) + modes_on(want.bold, want.blink, want.reverse) + colours;
    if (!caps_.set_attributes.empty()) {
        best =
            std::min(best, length(caps_.attributes(want.bold, want.blink, want.reverse)) + colours);
    }
    if (from >= 0) {
        const Look& have = looks_[static_cast<std::size_t>(from)];
        // Modes can be added one at a time but are taken off only by a reset, so this way is open
        // only if no mode in effect has to go.
        if ((want.bold || !have.bold) && (want.blink || !have.blink) &&
            (want.reverse || !have.reverse)) {
            std::size_t n = modes_on(want.bold && !have.bold, want.blink && !have.blink,
                                     want.reverse && !have.reverse);
            // orig_pair restores foreground and background together, so a colour that is still
            // wanted has to be set again after it.
            if ((want.fg < 0 && have.fg >= 0) || (want.bg < 0 && have.bg >= 0)) {
                n += length(caps_.orig_pair) + colours;
            } else {
                if (want.fg != have.fg) n += colour(setf, want.fg);
                if (want.bg != have.bg) n += colour(setb, want.bg);
            }
            best = std::min(best, n);
        }
    }
    attribute_costs_[key] = best;
    return best;
}

// The fewest bytes that take the cursor from (row0, col0) to (row, col), from 0; row0 -1
// when the cursor's place is not known.
std::size_t ReferenceModel::move_cost(int row0, int col0, int row, int col) const {
    std::size_t best = cup_[static_cast<std::size_t>(row * Screen::cols + col)];
    if (row == 0 && col == 0) best = std::min(best, length(caps_.cursor_home));
    // From an unknown place, or after writing the last column, relative moves have no certain
    // starting point. Only the absolute address and, for the top left, the home string remain.
    if (row0 < 0 || col0 >= past_end) return best;
    if (row0 == row && col0 == col) return 0;
    auto at = [](const std::vector<std::size_t>& v, int n) {
        return n >= 0 && n < static_cast<int>(v.size()) ? v[static_cast<std::size_t>(n)]
                                                        : unavailable;
    };
    // Tries a direct column move, a counted move, single steps, and a return to column 0 followed
    // by moves to the right. From column 30 to 59, counted from 0, both ESC [ 60 G and ESC [ 29 C
    // take five bytes, against eight for a full address on row 10.
    auto horizontal = [&](int from, int to) {
        if (from == to) return std::size_t{0};
        std::size_t h = at(hpa_, to);
        int n = to - from;
        if (n > 0) {
            h = std::min(
                {h, at(cuf_, n), length(caps_.cursor_right) * static_cast<std::size_t>(n)});
        } else {
            h = std::min(
                {h, at(cub_, -n), length(caps_.cursor_left) * static_cast<std::size_t>(-n)});
        }
        std::size_t cr = length(caps_.carriage_return);
        if (to == 0) h = std::min(h, cr);
        if (to > 0) {
            h = std::min({h, cr + at(cuf_, to),
                          cr + length(caps_.cursor_right) * static_cast<std::size_t>(to)});
        }
        return h;
    };
    if (row0 == row) return std::min(best, horizontal(col0, col));
    // The vertical strings leave the column alone, so a move in two parts costs their sum, and the
    // full address wins only if it is shorter.
    std::size_t v = at(vpa_, row);
    v = std::min(v, row > row0 ? at(cud_, row - row0) : at(cuu_, row0 - row));
    return std::min(best, v + horizontal(col0, col));
}

// Finds the cheapest way through one row. A state is a cursor column and a look, and its cost is
// the fewest bytes that reach it with all cells to its left already right. Every step leads to a
// higher column, so one pass from left to right sees a state only after its cost is final.
std::size_t ReferenceModel::draw_row(int row, const Row& shown, const Row& wanted) {
    constexpr int cols = Screen::cols;
    std::array<bool, cols> changed{};
    bool any = false;
    for (int c = 0; c < cols; ++c) {
        changed[static_cast<std::size_t>(c)] =
            !same(shown[static_cast<std::size_t>(c)], wanted[static_cast<std::size_t>(c)]);
        any = any || changed[static_cast<std::size_t>(c)];
    }
    // Returning here also leaves the cursor and look untouched, as an unchanged row sends nothing.
    if (!any) return 0;
    // next_changed[p]: the first changed column from p, `cols` when none.
    std::array<int, cols + 1> next_changed{};
    next_changed[cols] = cols;
    for (int c = cols - 1; c >= 0; --c) {
        next_changed[static_cast<std::size_t>(c)] =
            changed[static_cast<std::size_t>(c)] ? c
                                                 : next_changed[static_cast<std::size_t>(c + 1)];
    }
    // The bottom-right cell of a terminal with automatic margins cannot be written plainly.
    const bool guarded_corner = row == last_row && caps_.auto_right_margin;

    // The looks in play: the one in effect and those of the wanted cells.
    std::vector<int> local;  // state -> look index (-1 unknown)
    // State 0 is the look the previous row ended with. A wanted cell with the same look maps to it
    // as well, and its attribute cost is then 0.
    local.push_back(look_);
    std::array<int, cols> state_of{};
    for (int c = 0; c < cols; ++c) {
        int id = look_index(wanted[static_cast<std::size_t>(c)].look);
        auto at = std::find(local.begin(), local.end(), id);
        if (at == local.end()) {
            local.push_back(id);
            at = local.end() - 1;
        }
        state_of[static_cast<std::size_t>(c)] = static_cast<int>(at - local.begin());
    }
    const std::size_t states = local.size();
    std::vector<std::size_t> cost((cols + 1) * states, unavailable);
    auto slot = [&](int p, std::size_t s) -> std::size_t& {
        return cost[static_cast<std::size_t>(p) * states + s];
    };
    auto attr = [&](std::size_t from, int to_state) {
        return attribute_cost(local[from], local[static_cast<std::size_t>(to_state)]);
    };
    std::size_t best = unavailable;
    int end_col = 0;
    int end_state = 0;
    // Besides the cost it keeps where the row ended and in which look, since the next row starts
    // from there. On a tie the first end found is kept.
    auto finish = [&](std::size_t c, int col, int s) {
        if (c < best) {
            best = c;
            end_col = col;
            end_state = s;
        }
    };
    auto relax = [&](int p, int s, std::size_t c) {
        std::size_t& slot_cost = slot(p, static_cast<std::size_t>(s));
        slot_cost = std::min(slot_cost, c);
    };
    const int first = next_changed[0];
    // Cells before the first change are right already, so the search begins there, in the look now
    // in effect and with the cost of getting there.
    slot(first, 0) = move_cost(row_, col_, row, first);
    for (int p = first; p <= cols; ++p) {
        for (std::size_t s = 0; s < states; ++s) {
            const std::size_t c = slot(p, s);
            if (c >= unavailable) continue;
            const int t = next_changed[static_cast<std::size_t>(p)];
            // No change is left, so the row may end here. This also catches p equal to `cols`,
            // before the wanted cells are read at that index.
            if (t == cols) {
                finish(c, p, static_cast<int>(s));
                continue;
            }
            // Jumping to the next change is one choice; writing the unchanged cells again, below,
            // is the other. Across two blanks of the same look, writing costs 2 bytes and a short
            // counted move 4, so writing wins.
            if (t > p) relax(t, static_cast<int>(s), c + move_cost(row, p, row, t));
            const Shown& cell = wanted[static_cast<std::size_t>(p)];
            const int ls = state_of[static_cast<std::size_t>(p)];
            const std::size_t to_look = attr(s, ls);
            const int writable_end = guarded_corner ? cols - 1 : cols;
            if (p < writable_end) {
                relax(p + 1, ls, c + to_look + glyph(cell.ch));
                // If the repeat string contains the character itself, it is used for single-byte
                // ASCII only, since the lengths were measured with such a character.
                if (wide_rep_ || (glyph(cell.ch) == 1 && cell.ch < 0x80)) {
                    // Every run length is tried, not just the longest, because stopping early may
                    // suit the cells that follow.
                    for (int k = 2; p + k <= writable_end; ++k) {
                        const Shown& next = wanted[static_cast<std::size_t>(p + k - 1)];
                        if (next.ch != cell.ch || !(next.look == cell.look)) break;
                        if (rep_[static_cast<std::size_t>(k)] < unavailable) {
                            relax(p + k, ls,
                                  c + to_look + glyph(cell.ch) + rep_[static_cast<std::size_t>(k)]);
                        }
                    }
                }
            }
            if (blank(cell.ch) && erasable(cell.look)) {
                int k = 1;
                for (; p + k <= cols; ++k) {
                    const Shown& next = wanted[static_cast<std::size_t>(p + k - 1)];
                    // Blanks are compared by what shows, so a run to erase may pass over different
                    // foregrounds, unlike a run to repeat. A missing length is skipped without
                    // ending the run, which the test after the loop needs.
                    if (!same(next, cell)) break;
                    if (ech_[static_cast<std::size_t>(k)] >= unavailable) continue;
                    const std::size_t erased = c + to_look + ech_[static_cast<std::size_t>(k)];
                    const int t2 = next_changed[static_cast<std::size_t>(p + k)];
                    if (t2 == cols) {
                        finish(erased, p, ls);
                    } else {
                        // An erase leaves the cursor at p, so the way to the next change is
                        // counted from there and not from the end of the run.
                        relax(t2, ls, erased + move_cost(row, p, row, t2));
                    }
                }
                // The loop has passed the last column without a break, so the rest of the row is
                // one kind of blank and can be cleared to its end. This fills the corner too, as
                // erasing moves no cursor.
                if (p + k > cols) finish(c + to_look + length(caps_.clr_eol), p, ls);
            }
            if (guarded_corner && p == cols - 1) {
                // The corner: with margins off around it, or written one column early and
                // pushed into place by inserting the cell before it.
                const int before = state_of[cols - 2];
                const std::size_t corner = to_look + glyph(cell.ch);
                if (!caps_.exit_am_mode.empty() && !caps_.enter_am_mode.empty()) {
                    finish(c + corner + caps_.exit_am_mode.size() + caps_.enter_am_mode.size(),
                           past_end, ls);
                }
                std::size_t insert = unavailable;
                if (!caps_.enter_insert_mode.empty() && !caps_.exit_insert_mode.empty()) {
                    insert = caps_.enter_insert_mode.size() + caps_.exit_insert_mode.size();
                }
                insert = std::min(insert, length(caps_.insert_character));
                insert = std::min(insert, length(TerminalCaps::param(caps_.parm_ich, 1)));
                if (insert < unavailable) {
                    // The corner's glyph is written in column 78, which leaves the cursor in 79. A
                    // second step back and an insertion then push it right, while the cell that
                    // belongs in 78 is written in its own look. Two steps back are therefore
                    // counted, and the row ends in that cell's look.
                    const std::size_t back = move_cost(row, cols - 1, row, cols - 2);
                    finish(c + back + corner + back + insert +
                               attribute_cost(local[static_cast<std::size_t>(ls)],
                                              local[static_cast<std::size_t>(before)]) +
                               glyph(wanted[cols - 2].ch),
                           past_end, before);
                }
                if (insert >= unavailable && caps_.exit_am_mode.empty()) {
                    finish(c, p, static_cast<int>(s));  // the terminal cannot show it
                }
            }
        }
    }
    // After the last column a terminal may have wrapped or may be waiting to, so the row is marked
    // unknown and the next move has to be absolute.
    row_ = end_col >= past_end ? -1 : row;
    col_ = end_col;
    look_ = local[static_cast<std::size_t>(end_state)];
    return best;
}

std::size_t ReferenceModel::draw(const std::vector<Row>& shown, const std::vector<Row>& wanted) {
    std::size_t total = 0;
    // Rows have to be taken from top to bottom in one go, since each starts with the cursor and
    // look that the row before it left.
    for (int r = 0; r < Screen::rows; ++r) {
        total +=
            draw_row(r, shown[static_cast<std::size_t>(r)], wanted[static_cast<std::size_t>(r)]);
    }
    return total;
}

// A hidden cursor stays where drawing left it, at no cost. visible_ is 1 when shown and 0 when
// hidden; with any other value either request costs its string.
std::size_t ReferenceModel::cursor_step(const Picture& after) {
    std::size_t n = 0;
    if (after.cursor_shown) {
        n += move_cost(row_, col_, after.cursor_row, after.cursor_col);
        row_ = after.cursor_row;
        col_ = after.cursor_col;
        if (visible_ != 1) n += caps_.cursor_normal.size();
        visible_ = 1;
    } else if (visible_ != 0) {
        n += caps_.cursor_invisible.size();
        visible_ = 0;
    }
    return n;
}

std::size_t ReferenceModel::change(const Picture& before, const Picture& after) {
    std::vector<Row> shown(Screen::rows), wanted(Screen::rows);
    for (int r = 0; r < Screen::rows; ++r) {
        for (int c = 0; c < Screen::cols; ++c) {
            const Cell& b = before.at(r, c);
            const Cell& a = after.at(r, c);
            // Attributes become looks before they are compared, so two that the terminal shows
            // alike cost nothing. Without a blink string, for example, 0x9F and 0x1F give the same
            // look.
            shown[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)] = {b.ch,
                                                                               look_of(b.attr)};
            wanted[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)] = {a.ch,
                                                                                look_of(a.attr)};
        }
    }
    return draw(shown, wanted) + cursor_step(after);
}

std::size_t ReferenceModel::repaint(const Picture& after) {
    std::vector<Row> wanted(Screen::rows);
    std::map<Look, int> blanks;
    for (int r = 0; r < Screen::rows; ++r) {
        for (int c = 0; c < Screen::cols; ++c) {
            const Cell& a = after.at(r, c);
            Shown s{a.ch, look_of(a.attr)};
            wanted[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)] = s;
            if (blank(s.ch)) ++blanks[s.look];
        }
    }
    // Clearing in the terminal's own colours, or (where clearing fills with the current
    // background) in the colours of the commonest blank.
    std::vector<Look> clears{Look{}};
    if (caps_.back_color_erase && !blanks.empty()) {
        auto most =
            std::max_element(blanks.begin(), blanks.end(),
                             [](const auto& a, const auto& b) { return a.second < b.second; });
        // The commonest blank is tried only if clearing can produce it, which excludes reverse
        // video.
        if (erasable(most->first)) clears.push_back(most->first);
    }
    const int saved_visible = visible_;
    std::size_t best = unavailable;
    int best_row = -1, best_col = 0, best_look = -1, best_visible = saved_visible;
    for (const Look& clear_look : clears) {
        // Each trial ends with cursor_step, which changes the visibility, so it is put back before
        // the next one to let both start alike.
        visible_ = saved_visible;
        const int id = look_index(clear_look);
        // Nothing is assumed about the look before a repaint. The colours are set first, since the
        // clear fills with them, and the clear leaves the cursor at the top left.
        std::size_t n = attribute_cost(-1, id) + length(caps_.clear_screen);
        look_ = id;
        row_ = 0;
        col_ = 0;
        Row cleared;
        cleared.fill(Shown{' ', caps_.back_color_erase ? clear_look : Look{}});
        std::vector<Row> shown(Screen::rows, cleared);
        n += draw(shown, wanted) + cursor_step(after);
        if (n < best) {
            best = n;
            best_row = row_;
            best_col = col_;
            best_look = look_;
            best_visible = visible_;
        }
    }
    // The members still hold the end of the last trial, which may not be the cheaper one. The
    // winner's state is restored so that the next change starts from what was really counted.
    row_ = best_row;
    col_ = best_col;
    look_ = best_look;
    visible_ = best_visible;
    return best;
}

}  // namespace quirva
