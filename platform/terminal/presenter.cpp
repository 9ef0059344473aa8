#include "platform/terminal/presenter.hpp"

#include <algorithm>
#include <cstring>
#include <type_traits>
#include <vector>

namespace quirva {

// Rows are compared whole, as bytes: a row of cells is contiguous in the screen and here.
static_assert(sizeof(Cell) == 2 && std::is_trivially_copyable_v<Cell>);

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

constexpr std::size_t unavailable = 1u << 20;

std::size_t length(const std::string& s) {
    return s.empty() ? unavailable : s.size();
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

void ScreenPresenter::ParamStrings::reset(const std::string& cap, int count, int columns) {
    cap_ = cap;
    columns_ = columns;
    groups_.clear();
    groups_.resize(static_cast<std::size_t>((count + group - 1) / group));
    lengths_.assign(static_cast<std::size_t>(count), 0);
}

// rep's results are kept without the character, which the writer puts first itself.
const std::string& ScreenPresenter::ParamStrings::at(int n) const {
    static const std::string none;
    if (cap_.empty() || n < 0 || n >= static_cast<int>(lengths_.size())) return none;
    auto i = static_cast<std::size_t>(n);
    std::unique_ptr<Group>& g = groups_[i / group];
    if (!g) g = std::make_unique<Group>();
    std::string& value = (*g)[i % group];
    if (lengths_[i] == 0) {
        if (columns_ > 0) {
            value = TerminalCaps::param(cap_, n / columns_, n % columns_);
        } else if (cap_.rfind("%p1%c", 0) == 0) {
            value = TerminalCaps::param(cap_, 'x', n);
            if (!value.empty()) value.erase(0, 1);
        } else {
            value = TerminalCaps::param(cap_, n);
        }
        lengths_[i] = value.empty() || value.size() >= other
                          ? other
                          : static_cast<std::uint8_t>(value.size());
    }
    return value;
}

std::size_t ScreenPresenter::ParamStrings::work_out_cost(std::size_t n) const {
    const std::string& s = at(static_cast<int>(n));
    return s.empty() ? unavailable : s.size();
}

ScreenPresenter::ScreenPresenter(TerminalCaps caps, Charset charset)
    : caps_(std::move(caps)), charset_(charset) {
    for (int a = 0; a < 256; ++a) {
        looks_[static_cast<std::size_t>(a)] = look_for(static_cast<std::uint8_t>(a), caps_);
    }
    cup_.reset(caps_.cursor_address, Screen::rows * Screen::cols, Screen::cols);
    hpa_.reset(caps_.column_address, Screen::cols);
    vpa_.reset(caps_.row_address, Screen::rows);
    cuf_.reset(caps_.parm_right_cursor, Screen::cols + 1);
    cub_.reset(caps_.parm_left_cursor, Screen::cols + 1);
    cud_.reset(caps_.parm_down_cursor, Screen::rows + 1);
    cuu_.reset(caps_.parm_up_cursor, Screen::rows + 1);
    ech_.reset(caps_.erase_chars, Screen::cols + 1);
    shortest_cup_ = cup_.cost(0);
    across_.assign(Screen::cols * Screen::cols, Across{});
    const bool ansi_order = !caps_.set_a_foreground.empty();
    fg_.reset(ansi_order ? caps_.set_a_foreground : caps_.set_foreground, 256);
    bg_.reset(ansi_order ? caps_.set_a_background : caps_.set_background, 256);
    // rep writes its character once and then a string that repeats it. Used where that
    // string does not depend on the character (xterm's "repeat the preceding character"),
    // which then repeats glyphs of several UTF-8 bytes as well.
    if (caps_.repeat_char.rfind("%p1%c", 0) == 0 &&
        caps_.repeat_char.find("%p1", 5) == std::string::npos) {
        rep_.reset(caps_.repeat_char, Screen::cols + 1);
    }
    for (int ch = 0; ch < 256; ++ch) {
        glyphs_[static_cast<std::size_t>(ch)] =
            glyph_bytes(static_cast<std::uint8_t>(ch), charset_);
    }
    // Without UTF-8, lines, corners, shades and blocks come from the terminal's line-drawing
    // set where its entry has one, as curses draws them; the rest stays ASCII.
    if (charset_ != Charset::utf8 && !caps_.acs_chars.empty() &&
        !caps_.enter_alt_charset.empty() && !caps_.exit_alt_charset.empty()) {
        const std::string& pairs = caps_.acs_chars;
        for (int ch = 128; ch < 256; ++ch) {
            const auto i = static_cast<std::size_t>(ch);
            char name = acs_name_of(static_cast<std::uint8_t>(ch));
            if (name == 0) continue;
            for (std::size_t k = 0; k + 1 < pairs.size(); k += 2) {
                if (pairs[k] != name || static_cast<unsigned char>(pairs[k + 1]) < 0x20) continue;
                acs_glyphs_[i] = pairs[k + 1];
                glyphs_[i] = std::string_view(&acs_glyphs_[i], 1);
                in_acs_[i] = true;
                uses_acs_ = true;
                break;
            }
        }
    }
    // All modes off, then those wanted: sgr0 and the modes one by one, or one sgr.
    for (int m = 0; m < 8; ++m) {
        bool bold = m & 1, blink = m & 2, reverse = m & 4;
        std::string plain = caps_.exit_attribute_mode;
        if (bold) plain += caps_.enter_bold_mode;
        if (blink) plain += caps_.enter_blink_mode;
        if (reverse) plain += caps_.enter_reverse_mode;
        std::string combined = caps_.attributes(bold, blink, reverse);
        modes_from_reset_[static_cast<std::size_t>(m)] =
            !combined.empty() && combined.size() < plain.size() ? combined : plain;
    }
}

void ScreenPresenter::set_terminal_size(int rows, int columns) {
    if (rows == rows_ && columns == columns_) return;
    rows_ = rows;
    columns_ = columns;
    message_shown_ = false;
    known_ = false;
}

// ---------------------------------------------------------------------------------------
// A presentation: the repaint when the terminal's picture is not known, each row's changes,
// then the cursor.

std::string ScreenPresenter::present(const Screen& screen) {
    std::string out;
    if (!fits()) {
        if (!message_shown_) out = size_message();
        message_shown_ = true;
        known_ = false;
        return out;
    }
    if (!known_) repaint(out, screen);
    if (&screen != seen_screen_) changes_known_ = false;
    // Most rows are unchanged at most keys: the screen's count of the row's changes says so
    // before any cell is looked at.
    for (int row = 0; row < Screen::rows; ++row) {
        const auto r = static_cast<std::size_t>(row);
        const std::uint32_t changes = screen.row_changes(row + 1);
        if (!row_cleared_[r] && changes_known_ && seen_changes_[r] == changes) continue;
        seen_changes_[r] = changes;
        present_row(out, screen, row);
    }
    seen_screen_ = &screen;
    changes_known_ = true;
    place_cursor(out, screen);
    return out;
}

// Clears the terminal. Where clearing fills with the current background, it clears in the
// colours of the screen's commonest blank, and only the other cells need writing; else
// every cell of every row is written.
void ScreenPresenter::repaint(std::string& out, const Screen& screen) {
    if (uses_acs_) out += caps_.enable_alt_charset;
    out += caps_.exit_attribute_mode;
    after_reset(caps_.exit_attribute_mode);
    look_ = Look{};
    look_attr_ = -1;
    look_known_ = true;
    row_cleared_.fill(true);
    changes_known_ = false;
    if (caps_.back_color_erase) {
        std::array<int, 256> count{};
        for (int r = 0; r < Screen::rows; ++r) {
            for (int c = 0; c < Screen::cols; ++c) {
                const Cell& cell = wanted(screen, r, c);
                if (is_blank(cell.ch) && erasable(cell.attr)) ++count[cell.attr];
            }
        }
        auto most = std::max_element(count.begin(), count.end());
        if (*most > 0) {
            auto attr = static_cast<std::uint8_t>(most - count.begin());
            set_look(out, attr);
            shown_.fill(Cell{' ', attr});
            row_cleared_.fill(false);
        }
    }
    out += caps_.clear_screen;
    cursor_row_ = 0;
    cursor_col_ = 0;
    cursor_known_ = true;
    known_ = true;
}

// The cells of one row that differ from what the terminal shows, from the first to the
// last: runs of blanks erased or repeated, runs of one character repeated, short stretches
// of unchanged cells written again where that is shorter than moving over them.
void ScreenPresenter::present_row(std::string& out, const Screen& screen, int row) {
    // A row written again with what it showed: one comparison of the whole row says so.
    const auto r = static_cast<std::size_t>(row);
    if (!row_cleared_[r] && std::memcmp(&wanted(screen, row, 0), &shown_[index(row, 0)],
                                        sizeof(Cell) * Screen::cols) == 0) {
        return;
    }
    // The first and last differing cells, looking at four cells at a time where they are
    // the same bytes.
    const Cell* want = &wanted(screen, row, 0);
    const Cell* have = &shown_[index(row, 0)];
    auto same_four = [&](int col) {
        std::uint64_t a = 0, b = 0;
        std::memcpy(&a, want + col, sizeof a);
        std::memcpy(&b, have + col, sizeof b);
        return a == b;
    };
    const bool cleared = row_cleared_[r];
    int first = 0;
    while (!cleared && first + 4 <= Screen::cols && same_four(first)) first += 4;
    while (first < Screen::cols && !differs(screen, row, first)) ++first;
    if (first == Screen::cols) return;
    int last = last_col;
    while (!cleared && last - 3 > first && same_four(last - 3)) last -= 4;
    while (!differs(screen, row, last)) --last;
    blank_tail_ = -1;  // worked out when a blank first needs it
    int col = first;
    while (col <= last) {
        if (!differs(screen, row, col)) {
            col = rewrite_gap(out, screen, row, col);
            continue;
        }
        // The commonest case, a character unlike the next one: written as it is.
        const Cell& cell = want[col];
        if (!is_blank(cell.ch) && (col == last || want[col + 1].ch != cell.ch) &&
            (row != last_row || col != last_col)) {
            move_to(out, row, col);
            put_glyph(out, cell);
            shown_[index(row, col)] = cell;
            ++col;
            continue;
        }
        if (erase_to_end(out, screen, row, col, last)) break;
        int done = blank_run(out, screen, row, col, last);
        if (done == 0) done = repeated_run(out, screen, row, col, last);
        if (done == 0) {
            write_cell(out, screen, row, col);
            done = 1;
        }
        col += done;
    }
    row_cleared_[static_cast<std::size_t>(row)] = false;
}

void ScreenPresenter::place_cursor(std::string& out, const Screen& screen) {
    if (screen.cursor_shown()) {
        move_to(out, std::clamp(screen.cursor_row(), 1, Screen::rows) - 1,
                std::clamp(screen.cursor_col(), 1, Screen::cols) - 1);
        if (cursor_visible_ != 1) out += caps_.cursor_normal;
        cursor_visible_ = 1;
    } else if (cursor_visible_ != 0) {
        out += caps_.cursor_invisible;
        cursor_visible_ = 0;
    }
}

// ---------------------------------------------------------------------------------------
// The choices of a row

// Erasing fills with the current background where the terminal says so, else with the
// terminal's own colours; reverse video is never erased into.
bool ScreenPresenter::erasable(std::uint8_t attr) const {
    const Look& look = looks_[attr];
    if (look.reverse) return false;
    return caps_.back_color_erase || (look.fg < 0 && look.bg < 0);
}

std::size_t ScreenPresenter::repeat_cost(int count) const {
    return rep_.cost(count);
}

ScreenPresenter::Plan ScreenPresenter::plan_absolute(int row, int col) const {
    Plan best{cup_.cost(index(row, col)), Vertical::cup, Horizontal::none};
    if (row == 0 && col == 0 && length(caps_.cursor_home) < best.cost) {
        best = {caps_.cursor_home.size(), Vertical::home, Horizontal::none};
    }
    return best;
}

// Along the row: the cheapest of the column moves the terminal offers, kept by (from, to).
ScreenPresenter::Plan ScreenPresenter::plan_across(int from_col, int col) const {
    Across& kept = across_[static_cast<std::size_t>(from_col * Screen::cols + col)];
    if (kept.cost != 0 && kept.cost != far) {
        return {kept.cost, Vertical::none, static_cast<Horizontal>(kept.way)};
    }
    Plan across{0, Vertical::none, Horizontal::none};
    if (from_col == col) return across;
    const int n = col - from_col;
    const std::size_t cr = length(caps_.carriage_return);
    const std::pair<std::size_t, Horizontal> ways[] = {
        {hpa_.cost(col), Horizontal::hpa},
        {n > 0 ? cuf_.cost(n) : cub_.cost(-n), n > 0 ? Horizontal::cuf : Horizontal::cub},
        {n > 0 && n <= 4 ? length(caps_.cursor_right) * static_cast<std::size_t>(n) : unavailable,
         Horizontal::cuf1},
        {n < 0 && n >= -4 ? length(caps_.cursor_left) * static_cast<std::size_t>(-n) : unavailable,
         Horizontal::cub1},
        {col == 0 ? cr : unavailable, Horizontal::cr},
        {col > 0 ? cr + cuf_.cost(col) : unavailable, Horizontal::cr_cuf},
    };
    across.cost = unavailable;
    for (const auto& [cost, way] : ways) {
        if (cost < across.cost) across = {cost, Vertical::none, way};
    }
    if (across.cost < far) {
        kept = {static_cast<std::uint8_t>(across.cost), static_cast<std::uint8_t>(across.h)};
    } else {
        kept = {far, 0};
    }
    return across;
}

// The cheapest way from where the cursor is (if known) to (row, col).
ScreenPresenter::Plan ScreenPresenter::plan_move(bool known, int from_row, int from_col, int row,
                                                 int col) const {
    if (!known) return plan_absolute(row, col);
    if (from_row == row && from_col == col) return {0, Vertical::none, Horizontal::none};
    Plan across = plan_across(from_col, col);
    if (from_row != row) {
        const std::pair<std::size_t, Vertical> ways[] = {
            {vpa_.cost(row), Vertical::vpa},
            {row > from_row ? cud_.cost(row - from_row) : cuu_.cost(from_row - row),
             row > from_row ? Vertical::cud : Vertical::cuu},
        };
        std::size_t down = unavailable;
        Vertical way = Vertical::vpa;
        for (const auto& [cost, w] : ways) {
            if (cost < down) down = cost, way = w;
        }
        across.cost = down + across.cost;
        across.v = way;
    }
    // No absolute move is shorter than the shortest there is: spares working one out.
    if (across.cost <= shortest_cup_) return across;
    Plan best = plan_absolute(row, col);
    return across.cost < best.cost ? across : best;
}

std::size_t ScreenPresenter::move_cost(int row, int col) const {
    return plan_move(cursor_known_, cursor_row_, cursor_col_, row, col).cost;
}

// Unchanged cells before the next change: written again when the cursor stands at the
// first of them in their colours and that is no longer than moving over them; returns the
// column of the next change.
int ScreenPresenter::rewrite_gap(std::string& out, const Screen& screen, int row, int col) {
    int next = col;
    while (!differs(screen, row, next)) ++next;
    bool same_look = look_known_ && cursor_known_ && cursor_row_ == row && cursor_col_ == col;
    std::size_t bytes = 0;
    for (int c = col; same_look && c < next; ++c) {
        const Cell& cell = wanted(screen, row, c);
        same_look = looks_[cell.attr] == look_;
        bytes += glyphs_[cell.ch].size();
    }
    if (same_look && bytes <= move_cost(row, next)) {
        for (int c = col; c < next; ++c) put_glyph(out, wanted(screen, row, c));
    }
    return next;
}

// The row's changes end in blanks of one background that reach the last column: erasing
// to the end of the line draws them.
bool ScreenPresenter::erase_to_end(std::string& out, const Screen& screen, int row, int col,
                                   int last) {
    const Cell& start = wanted(screen, row, col);
    if (!is_blank(start.ch) || caps_.clr_eol.empty()) return false;
    if (blank_tail_ < 0) {
        // Where the row ends in erasable blanks that look alike.
        const Cell* want = &wanted(screen, row, 0);
        const Cell& end = want[last_col];
        blank_tail_ = Screen::cols;
        if (is_blank(end.ch) && erasable(end.attr)) {
            blank_tail_ = last_col;
            while (blank_tail_ > 0 &&
                   (want[blank_tail_ - 1] == end || (is_blank(want[blank_tail_ - 1].ch) &&
                                                     shows_same(want[blank_tail_ - 1], end)))) {
                --blank_tail_;
            }
        }
    }
    if (col < blank_tail_) return false;
    const bool corner = row == last_row && last == last_col && caps_.auto_right_margin;
    if (!corner && static_cast<std::size_t>(last - col + 1) <= caps_.clr_eol.size()) return false;
    move_to(out, row, col);
    set_look(out, start.attr);
    out += caps_.clr_eol;
    for (int c = col; c < Screen::cols; ++c) shown_[index(row, c)] = wanted(screen, row, c);
    return true;
}

// A run of blanks of one background from `col`: erased, repeated or (returning 0) left to
// be written cell by cell, whichever is shortest with the move to the next change.
int ScreenPresenter::blank_run(std::string& out, const Screen& screen, int row, int col, int last) {
    const Cell& start = wanted(screen, row, col);
    if (!is_blank(start.ch)) return 0;
    int end = col + 1;
    while (end <= last && is_blank(wanted(screen, row, end).ch) &&
           shows_same(wanted(screen, row, end), start)) {
        ++end;
    }
    while (end - 1 > col && !differs(screen, row, end - 1)) --end;
    const int count = end - col;
    const bool corner = row == last_row && end - 1 == last_col && caps_.auto_right_margin;
    if (count == 1 && !corner) return 0;  // one blank: nothing is shorter than writing it
    int next = end;
    while (next <= last && !differs(screen, row, next)) ++next;
    auto then = [&](int from) {
        return next > last ? 0 : plan_move(true, row, from, row, next).cost;
    };
    const std::size_t after_run = then(end);
    std::size_t write = corner ? unavailable : static_cast<std::size_t>(count) + after_run;
    std::size_t repeat = count >= 2 && !corner && rep_.usable()
                             ? glyphs_[start.ch].size() + repeat_cost(count) + after_run
                             : unavailable;
    std::size_t erase = erasable(start.attr) ? ech_.cost(count) + then(col) : unavailable;
    if (write <= repeat && write <= erase) return 0;
    move_to(out, row, col);
    if (erase < repeat) {
        set_look(out, start.attr);
        out += ech_.at(count);
    } else {
        put_repeated(out, start, count);
    }
    for (int c = col; c < end; ++c) shown_[index(row, c)] = wanted(screen, row, c);
    return count;
}

// A run of one character in one look from `col`, written with rep where that is shorter.
int ScreenPresenter::repeated_run(std::string& out, const Screen& screen, int row, int col,
                                  int last) {
    const Cell& start = wanted(screen, row, col);
    if (!rep_.usable() || col >= last || wanted(screen, row, col + 1).ch != start.ch) return 0;
    const int limit = row == last_row && caps_.auto_right_margin ? last_col - 1 : last_col;
    int end = col + 1;
    while (end <= std::min(last, limit) && wanted(screen, row, end).ch == start.ch &&
           looks_[wanted(screen, row, end).attr] == looks_[start.attr]) {
        ++end;
    }
    while (end - 1 > col && !differs(screen, row, end - 1)) --end;
    const int count = end - col;
    const std::size_t glyph = glyphs_[start.ch].size();
    if (count < 2 || glyph + repeat_cost(count) >= glyph * static_cast<std::size_t>(count)) {
        return 0;
    }
    move_to(out, row, col);
    put_repeated(out, start, count);
    for (int c = col; c < end; ++c) shown_[index(row, c)] = wanted(screen, row, c);
    return count;
}

// ---------------------------------------------------------------------------------------
// The writer

void ScreenPresenter::move(std::string& out, int row, int col) {
    Plan plan = plan_move(cursor_known_, cursor_row_, cursor_col_, row, col);
    const int n = col - cursor_col_;
    switch (plan.v) {
        case Vertical::none:
            break;
        case Vertical::cup:
            out += cup_.at(static_cast<int>(index(row, col)));
            break;
        case Vertical::home:
            out += caps_.cursor_home;
            break;
        case Vertical::vpa:
            out += vpa_.at(row);
            break;
        case Vertical::cud:
            out += cud_.at(row - cursor_row_);
            break;
        case Vertical::cuu:
            out += cuu_.at(cursor_row_ - row);
            break;
    }
    switch (plan.h) {
        case Horizontal::none:
            break;
        case Horizontal::hpa:
            out += hpa_.at(col);
            break;
        case Horizontal::cuf:
            out += cuf_.at(n);
            break;
        case Horizontal::cub:
            out += cub_.at(-n);
            break;
        case Horizontal::cuf1:
            for (int i = 0; i < n; ++i) out += caps_.cursor_right;
            break;
        case Horizontal::cub1:
            for (int i = 0; i < -n; ++i) out += caps_.cursor_left;
            break;
        case Horizontal::cr:
            out += caps_.carriage_return;
            break;
        case Horizontal::cr_cuf:
            out += caps_.carriage_return;
            out += cuf_.at(col);
            break;
    }
    cursor_row_ = row;
    cursor_col_ = col;
    cursor_known_ = true;
}

void ScreenPresenter::change_look(std::string& out, std::uint8_t attr) {
    const Look& want = looks_[attr];
    look_attr_ = attr;
    if (look_known_ && look_ == want) return;
    Look from = look_known_ ? look_ : Look{};
    // Modes can only be switched off all together, colours with them.
    if (!look_known_ || (from.bold && !want.bold) || (from.blink && !want.blink) ||
        (from.reverse && !want.reverse) || (want.fg < 0 && from.fg >= 0) ||
        (want.bg < 0 && from.bg >= 0)) {
        int modes = (want.bold ? 1 : 0) | (want.blink ? 2 : 0) | (want.reverse ? 4 : 0);
        out += modes_from_reset_[static_cast<std::size_t>(modes)];
        after_reset(modes_from_reset_[static_cast<std::size_t>(modes)]);
        from = Look{};
        from.bold = want.bold;
        from.blink = want.blink;
        from.reverse = want.reverse;
    }
    if (want.bold && !from.bold) out += caps_.enter_bold_mode;
    if (want.blink && !from.blink) out += caps_.enter_blink_mode;
    if (want.reverse && !from.reverse) out += caps_.enter_reverse_mode;
    if (want.fg >= 0 && want.fg != from.fg) out += fg_.at(want.fg);
    if (want.bg >= 0 && want.bg != from.bg) out += bg_.at(want.bg);
    look_ = want;
    look_known_ = true;
}

// Many terminals' attribute resets also leave the line-drawing set (xterm's sgr0 has
// ESC ( B, the Linux console's and screen's SI): then it is known to be off.
void ScreenPresenter::after_reset(const std::string& reset) {
    if (!uses_acs_) return;
    acs_on_ = reset.find(caps_.exit_alt_charset) != std::string::npos ? 0 : -1;
}

void ScreenPresenter::switch_charset(std::string& out, bool acs) {
    const int want = acs ? 1 : 0;
    if (acs_on_ == want) return;
    out += acs ? caps_.enter_alt_charset : caps_.exit_alt_charset;
    acs_on_ = want;
}

void ScreenPresenter::put_repeated(std::string& out, const Cell& cell, int count) {
    set_look(out, cell.attr);
    if (uses_acs_) switch_charset(out, in_acs_[cell.ch]);
    out += glyphs_[cell.ch];
    out += rep_.at(count);
    cursor_col_ += count;
    if (cursor_col_ >= Screen::cols) cursor_known_ = false;
}

void ScreenPresenter::write_cell(std::string& out, const Screen& screen, int row, int col) {
    if (row == last_row && col == last_col && caps_.auto_right_margin) {
        write_last_cell(out, screen);
        return;
    }
    const Cell& cell = wanted(screen, row, col);
    move_to(out, row, col);
    put_glyph(out, cell);
    shown_[index(row, col)] = cell;
}

// The bottom-right cell of a terminal with automatic margins: writing it plainly would
// scroll the whole screen up on many terminals.
void ScreenPresenter::write_last_cell(std::string& out, const Screen& screen) {
    const int row = last_row;
    const int last = last_col;
    const Cell& cell = wanted(screen, row, last);
    const Cell& before = wanted(screen, row, last - 1);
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
    after_reset(caps_.exit_attribute_mode);
    if (uses_acs_ && acs_on_ != 0) out += caps_.exit_alt_charset, acs_on_ = 0;
    look_ = Look{};
    look_attr_ = -1;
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
    for (const std::string& l :
         wrapped("Please make the window larger. Keys typed until then are not taken.", width)) {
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

}  // namespace quirva
