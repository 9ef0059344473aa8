// The same walk through the program under every terminal type people announce, in tmux and
// in GNU screen: each screen of it must show the same characters in the same colours as
// under tmux-256color. A sequence that a terminal of the type leaves undone (the repeat of
// a box glyph, an erase it does not know) shows here as a cell that differs.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>

#include <array>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>

#include "tests/e2e/tmux.hpp"

namespace quirva {
namespace {

using namespace std::chrono_literals;

// One cell as tmux shows it: the character, and its colours as the PC's 16 foregrounds
// (a bold colour 0 to 7 is the bright one, as on terminals of 8 colours) and backgrounds.
struct ShownCell {
    char32_t ch = ' ';
    int fg = -1;
    int bg = -1;
    bool reverse = false;
    bool blink = false;
};
using Picture = std::vector<std::array<ShownCell, 80>>;

// The line-drawing set's characters as the glyphs they stand for.
char32_t line_drawing_glyph(char32_t c) {
    switch (c) {
        case 'q': return 0x2500;
        case 'x': return 0x2502;
        case 'l': return 0x250C;
        case 'k': return 0x2510;
        case 'm': return 0x2514;
        case 'j': return 0x2518;
        case 't': return 0x251C;
        case 'u': return 0x2524;
        case 'w': return 0x252C;
        case 'v': return 0x2534;
        case 'n': return 0x253C;
        case 'a': return 0x2592;
        case '0': return 0x2588;
        default: return c;
    }
}

// A capture with escapes (capture-pane -e: SGR sequences, SO and SI around line-drawing
// characters) read into cells; the colour state runs on from one row to the next.
Picture read_picture(const std::string& capture) {
    Picture picture;
    struct State {
        int fg = -1, bg = -1;
        bool bold = false, reverse = false, blink = false, acs = false;
    } st;
    std::array<ShownCell, 80> row{};
    std::size_t col = 0;
    auto end_row = [&] {
        picture.push_back(row);
        row = {};
        col = 0;
    };
    for (std::size_t i = 0; i < capture.size();) {
        auto b = static_cast<unsigned char>(capture[i]);
        if (b == '\n') {
            end_row();
            ++i;
        } else if (b == 0x0e || b == 0x0f) {
            st.acs = b == 0x0e;
            ++i;
        } else if (b == 0x1b && i + 1 < capture.size() && capture[i + 1] == '[') {
            std::size_t j = i + 2;
            std::vector<int> ps;
            int v = -1;
            while (j < capture.size() && (std::isdigit(static_cast<unsigned char>(capture[j])) ||
                                          capture[j] == ';' || capture[j] == ':')) {
                if (capture[j] == ';' || capture[j] == ':') {
                    ps.push_back(v < 0 ? 0 : v);
                    v = -1;
                } else {
                    v = (v < 0 ? 0 : v * 10) + (capture[j] - '0');
                }
                ++j;
            }
            if (v >= 0) ps.push_back(v);
            if (ps.empty()) ps.push_back(0);
            if (j < capture.size() && capture[j] == 'm') {
                for (std::size_t k = 0; k < ps.size(); ++k) {
                    int a = ps[k];
                    if (a == 0) st = State{.acs = st.acs};
                    if (a == 1) st.bold = true;
                    if (a == 22) st.bold = false;
                    if (a == 5) st.blink = true;
                    if (a == 25) st.blink = false;
                    if (a == 7) st.reverse = true;
                    if (a == 27) st.reverse = false;
                    if (a >= 30 && a <= 37) st.fg = a - 30;
                    if (a >= 90 && a <= 97) st.fg = a - 90 + 8;
                    if (a == 39) st.fg = -1;
                    if (a >= 40 && a <= 47) st.bg = a - 40;
                    if (a >= 100 && a <= 107) st.bg = a - 100 + 8;
                    if (a == 49) st.bg = -1;
                    if ((a == 38 || a == 48) && k + 2 < ps.size() && ps[k + 1] == 5) {
                        (a == 38 ? st.fg : st.bg) = ps[k + 2];
                        k += 2;
                    }
                }
            }
            i = j + 1;
        } else {
            char32_t cp = b;
            int extra = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : 0;
            if (extra) cp = b & (0x3F >> extra);
            for (int k = 1; k <= extra && i + static_cast<std::size_t>(k) < capture.size(); ++k) {
                cp = (cp << 6) | (static_cast<unsigned char>(capture[i + static_cast<std::size_t>(k)]) & 0x3F);
            }
            i += static_cast<std::size_t>(extra) + 1;
            if (col < row.size()) {
                ShownCell& c = row[col++];
                c.ch = st.acs ? line_drawing_glyph(cp) : cp;
                c.fg = st.bold && st.fg >= 0 && st.fg < 8 ? st.fg + 8 : st.fg;
                c.bg = st.bg;
                c.reverse = st.reverse;
                c.blink = st.blink;
            }
        }
    }
    if (col > 0) end_row();
    picture.resize(25);
    return picture;
}

std::string utf8(char32_t c) {
    std::string s;
    if (c < 0x80) {
        s += static_cast<char>(c);
    } else if (c < 0x800) {
        s += static_cast<char>(0xC0 | (c >> 6));
        s += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        s += static_cast<char>(0xE0 | (c >> 12));
        s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (c & 0x3F));
    }
    return s;
}

std::string row_text(const std::array<ShownCell, 80>& row) {
    std::string s;
    for (const ShownCell& c : row) s += utf8(c.ch);
    return s;
}

// The first cell where two pictures differ, described; "" when they show the same. A blank
// is compared by its character only: tmux keeps no colour for cells erased in the
// background colour.
std::string first_difference(const Picture& want, const Picture& got, std::size_t rows = 25) {
    for (std::size_t r = 0; r < want.size() && r < rows; ++r) {
        for (std::size_t c = 0; c < 80; ++c) {
            const ShownCell& a = want[r][c];
            const ShownCell& b = got[r][c];
            bool same = a.ch == b.ch;
            if (same && a.ch != ' ') {
                same = a.fg == b.fg && a.bg == b.bg && a.reverse == b.reverse &&
                       a.blink == b.blink;
            }
            if (same) continue;
            std::ostringstream out;
            out << "row " << r + 1 << " column " << c + 1 << ": want '" << utf8(a.ch) << "' "
                << a.fg << " on " << a.bg << (a.reverse ? " reverse" : "") << ", shows '"
                << utf8(b.ch) << "' " << b.fg << " on " << b.bg << (b.reverse ? " reverse" : "")
                << "\n  want: " << row_text(want[r]) << "\n  shows: " << row_text(got[r]);
            return out.str();
        }
    }
    return "";
}

// A step of the walk: phases of keys (tmux names; a name that is not one is typed as
// text), each until the text that shows it is done is on the screen. The program drops keys
// typed ahead at some places, so a phase ends where the next key might be dropped.
struct Phase {
    std::vector<std::string> keys;
    std::string marker;  // "" for the last phase of a step whose picture just changes
};
struct Step {
    const char* name;
    std::vector<Phase> phases;
    const std::string& marker() const { return phases.back().marker; }
};

bool is_key_name(const std::string& k) {
    static const char* names[] = {"Enter", "Up", "Down", "Left", "Right", "Escape", "BSpace"};
    for (const char* n : names) {
        if (k == n) return true;
    }
    return false;
}

const Phase to_entry_form = {{"Enter"}, "Date/Term"};
const Phase line_item = {
    {"Right", "Right", "Enter", "1", "Enter", "WIDGET", "Enter", "2.50", "Enter", "Enter"},
    "2.50                2.50"};
const Phase end_of_lines = {{"M", "Enter"}, "Continue    Date/Term"};
const Phase to_totals = {{"Enter"}, "  Cont   "};
const Phase to_ship_to = {{"Enter"}, "SHIP TO:"};
const Phase to_address_menu = {{"Enter"}, "Manl/Recd "};

const std::vector<Step>& walk() {
    static const std::vector<Step> steps = {
        {"opening screen", {{{}, "THE QUIRVA INVOICE AND STATEMENT PROGRAM"}}},
        {"main menu", {{{"Enter"}, "Version 2.8"}}},
        {"main-menu move", {{{"Down"}, ""}}},
        {"entry form", {{{"Up", "Enter"}, "Date/Term"}}},
        {"typed line item", {line_item}},
        {"totals", {end_of_lines, to_totals}},
        {"record list page",
         {to_ship_to, to_address_menu,
          {{"Right", "Right", "Enter", "Enter", "1", "Enter", "1", "Enter", "10", "Enter"},
           "PRESS ANY KEY TO RETURN TO MENU"}}},
    };
    return steps;
}

void send_keys(e2e::TmuxSession& t, const std::vector<std::string>& keys) {
    for (const std::string& k : keys) {
        if (is_key_name(k)) {
            t.send_keys({k});
        } else {
            t.send_text(k);
        }
    }
}

// Every phase but the last waited for; the last one's keys sent.
bool send(e2e::TmuxSession& t, const Step& step) {
    for (std::size_t i = 0; i + 1 < step.phases.size(); ++i) {
        send_keys(t, step.phases[i].keys);
        if (!t.wait_for_text(step.phases[i].marker)) {
            ADD_FAILURE() << "never showed '" << step.phases[i].marker << "'\n" << t.capture();
            return false;
        }
    }
    send_keys(t, step.phases.back().keys);
    return true;
}

// The session's picture once it shows `marker` and has stopped changing.
std::optional<Picture> settled(e2e::TmuxSession& t, const std::string& marker,
                               const std::string& previous) {
    bool ready = t.wait_until([&](const std::string& plain) {
        return marker.empty() ? t.capture(true) != previous
                              : plain.find(marker) != std::string::npos;
    });
    if (!ready) return std::nullopt;
    std::string last = t.capture(true);
    // Unchanged over three captures in a row: the picture is complete.
    int same = 0;
    auto end = std::chrono::steady_clock::now() + 3s;
    while (same < 3 && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(30ms);
        std::string now = t.capture(true);
        same = now == last ? same + 1 : 0;
        last = now;
    }
    return read_picture(last);
}

e2e::TmuxSession::Options demo_options() {
    e2e::TmuxSession::Options o;
    o.prepare = [](const std::filesystem::path& dir) {
        e2e::run_command({e2e::quirva_binary(), "--demo", dir.string()});
        std::ofstream(dir / "screenrc") << "startup_message off\nvbell off\n";
    };
    o.arguments = {"--printer", "file:/dev/null"};
    return o;
}

// The walk's pictures under tmux-256color, worked out once.
const std::vector<Picture>& reference_walk() {
    static std::vector<Picture> pictures = [] {
        std::vector<Picture> out;
        e2e::TmuxSession t(demo_options());
        std::string previous;
        for (const Step& step : walk()) {
            if (!send(t, step)) break;
            auto picture = settled(t, step.marker(), previous);
            if (!picture) break;
            previous = t.capture(true);
            out.push_back(*picture);
        }
        return out;
    }();
    return pictures;
}

bool terminfo_has(const std::string& type) {
    return e2e::run_command({"infocmp", type}).status == 0;
}

// Runs the walk in `t`, each step's picture held against the reference's: the step is
// waited for until it shows the same, and the first differing cell is reported if it never
// does.
void expect_same_walk(e2e::TmuxSession& t) {
    const std::vector<Picture>& want = reference_walk();
    ASSERT_EQ(want.size(), walk().size()) << "the walk under tmux-256color did not finish";
    for (std::size_t i = 0; i < walk().size(); ++i) {
        const Step& step = walk()[i];
        SCOPED_TRACE(step.name);
        ASSERT_TRUE(send(t, step));
        Picture got;
        bool same = t.wait_until([&](const std::string&) {
            got = read_picture(t.capture(true));
            return first_difference(want[i], got).empty();
        });
        ASSERT_TRUE(same) << first_difference(want[i], got);
    }
}

class TerminalTypes : public ::testing::Test {
protected:
    void SetUp() override {
        if (!e2e::tmux_available()) GTEST_SKIP() << "tmux is not installed";
    }
};

// The reference walk itself shows what it must: frames, a moved bar, the form, the list.
TEST_F(TerminalTypes, ReferenceWalkShowsEachScreen) {
    const std::vector<Picture>& pictures = reference_walk();
    ASSERT_EQ(pictures.size(), walk().size());
    EXPECT_EQ(row_text(pictures[0][0]), "╔" + [] {
        std::string s;
        for (int i = 0; i < 78; ++i) s += "═";
        return s;
    }() + "╗");
    // The main-menu bar, black on light grey, on item 1 and after the move on item 2.
    EXPECT_EQ(pictures[1][9][30].bg, 7) << row_text(pictures[1][9]);
    EXPECT_EQ(pictures[2][10][30].bg, 7) << row_text(pictures[2][10]);
    EXPECT_NE(pictures[2][9][30].bg, 7);
    EXPECT_NE(row_text(pictures[6][2]).find("ANDERSON HARDWARE"), std::string::npos);
}

TEST_F(TerminalTypes, SameWalkUnderEveryTypeInTmux) {
    const char* types[] = {"xterm-256color", "xterm",        "screen",       "screen-256color",
                           "linux",          "vte-256color", "putty-256color"};
    for (const char* type : types) {
        SCOPED_TRACE(type);
        if (!terminfo_has(type)) {
            std::cout << "[ note ] no terminfo entry for " << type
                      << " (package ncurses-term); not walked\n";
            continue;
        }
        e2e::TmuxSession::Options o = demo_options();
        o.term = type;
        e2e::TmuxSession t(o);
        expect_same_walk(t);
    }
}

// GNU screen as the terminal of TERM=screen, itself shown in tmux.
TEST_F(TerminalTypes, SameWalkInGnuScreen) {
    if (e2e::run_command({"screen", "-v"}).status < 0) GTEST_SKIP() << "screen is not installed";
    e2e::TmuxSession::Options o = demo_options();
    o.launcher = {"screen", "-q", "-c", "screenrc", "-T", "screen"};
    e2e::TmuxSession t(o);
    expect_same_walk(t);
}

// Without a UTF-8 locale the frames, shades and blocks come from the terminal's
// line-drawing set, as curses programs draw them, under each type's own way of switching
// to it (ESC ( 0 for xterm's kind, SO for the Linux console and screen).
TEST_F(TerminalTypes, WithoutUtf8FramesUseTheLineDrawingSet) {
    for (const char* type : {"tmux-256color", "xterm-256color", "linux", "screen"}) {
        SCOPED_TRACE(type);
        e2e::TmuxSession::Options o;
        o.term = type;
        o.locale = "C";
        e2e::TmuxSession t(o);
        auto picture = settled(t, "THE QUIRVA INVOICE AND STATEMENT PROGRAM", "");
        ASSERT_TRUE(picture) << t.capture();
        std::string line;
        for (int i = 0; i < 78; ++i) line += "─";
        EXPECT_EQ(row_text((*picture)[0]), "┌" + line + "┐");
        EXPECT_EQ(row_text((*picture)[22]), "└" + line + "┘");
        EXPECT_EQ(row_text((*picture)[1]).substr(0, 3), "│");
        EXPECT_NE(row_text((*picture)[2]).find("▒▒ THE QUIRVA INVOICE AND STATEMENT PROGRAM ▒▒"),
                  std::string::npos)
            << row_text((*picture)[2]);
        // Text after a frame is plain again: no letter was taken for a line.
        EXPECT_NE(t.capture().find("Continue"), std::string::npos);
    }
}

// A window made smaller and back while the program prints to a slow printer: once the
// print is done the whole screen is right again, though the size at the end is the same as
// before.
TEST_F(TerminalTypes, ResizedWhilePrintingShowsTheRightScreenAfterwards) {
    const Step to_print = {
        "to the after-print menu",
        {{{"Enter"}, "Version 2.8"},
         to_entry_form,
         line_item,
         end_of_lines,
         to_totals,
         to_ship_to,
         to_address_menu,
         {{"Enter"}, "Type in address or enter Recd#"},
         {{"1", "Enter", "Enter"}, "Accept your entries"},
         {{"Enter"}, "HOW MANY COPIES"},
         {{"5", "Enter", "Enter"}, "Change Address"},
         {{"Enter"}, "Prt Same One"}}};
    std::optional<Picture> unresized;
    {
        e2e::TmuxSession t(demo_options());
        ASSERT_TRUE(t.wait_for_text("THE QUIRVA INVOICE AND STATEMENT PROGRAM")) << t.capture();
        ASSERT_TRUE(send(t, to_print));
        unresized = settled(t, to_print.marker(), "");
        ASSERT_TRUE(unresized) << t.capture();
    }
    // The printer: a pipe that holds one page of bytes and is read only when the test says.
    char pattern[] = "/tmp/quirva-slow-printer-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const std::filesystem::path fifo = std::filesystem::path(pattern) / "printer";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    ::fcntl(reader, F_SETPIPE_SZ, 4096);
    e2e::TmuxSession::Options o = demo_options();
    o.arguments = {"--printer", "device:" + fifo.string()};
    e2e::TmuxSession t(o);
    ASSERT_TRUE(t.wait_for_text("THE QUIRVA INVOICE AND STATEMENT PROGRAM")) << t.capture();
    ASSERT_TRUE(send(t, to_print));
    // Busy: the pipe is full and the program waits for the printer.
    auto full = [&] {
        int queued = 0;
        return ::ioctl(reader, FIONREAD, &queued) == 0 && queued >= 4096;
    };
    ASSERT_TRUE(t.wait_until([&](const std::string&) { return full(); })) << t.capture();
    // tmux keeps what a smaller window cannot hold, most terminals lose it: the program must
    // draw everything again, which starts with clearing the screen.
    const std::filesystem::path sent = std::filesystem::path(pattern) / "sent";
    t.pipe_output_to(sent);
    t.resize(40, 10);
    ASSERT_TRUE(t.wait_until([&](const std::string&) { return t.format("#{pane_width}") == "40"; }));
    t.resize(80, 25);
    ASSERT_TRUE(t.wait_until([&](const std::string&) { return t.format("#{pane_width}") == "80"; }));
    // The printer takes the rest.
    Picture got;
    bool same = t.wait_until(
        [&](const std::string&) {
            char buffer[4096];
            while (::read(reader, buffer, sizeof buffer) > 0) {
            }
            got = read_picture(t.capture(true));
            return first_difference(*unresized, got, 23).empty();  // row 24 names the printer
        },
        10s);
    t.stop_piping();
    std::ifstream in(sent, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ::close(reader);
    std::filesystem::remove_all(pattern);
    EXPECT_TRUE(same) << first_difference(*unresized, got, 23) << "\n" << t.capture();
    EXPECT_NE(bytes.find("\x1b[H\x1b[J"), std::string::npos) << "the screen was not drawn again";
    // Too long for the row with the document's name: the printer's is kept whole.
    EXPECT_EQ(row_text(got[23]).rfind("    Printed to device:" + fifo.string(), 0), 0u)
        << row_text(got[23]);
}

}  // namespace
}  // namespace quirva
