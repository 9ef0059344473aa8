// The terminal front end in a real terminal: glyphs, colours, keys, resizing, and the
// terminal given back however the program ends.
#include <gtest/gtest.h>
#include <signal.h>

#include <fstream>
#include <sstream>

#include "tests/e2e/tmux.hpp"

namespace quirva {
namespace {

using namespace std::chrono_literals;

const char* opening_title = "THE QUIRVA INVOICE AND STATEMENT PROGRAM";
const char* main_title = "THE QUIRVA PROGRAM ";

// The SGR escape sequences that tmux reports before `text` on its row of a coloured capture.
std::string colours_before(const std::string& coloured_row, const std::string& text) {
    auto at = coloured_row.find(text);
    if (at == std::string::npos) return "(not found)";
    auto start = coloured_row.rfind("\x1b[", at);
    if (start == std::string::npos) return "";
    // Take the run of sequences that ends right before the text.
    std::string before = coloured_row.substr(0, at);
    std::string run;
    while (before.size() >= 3 && before.back() == 'm') {
        auto esc = before.rfind("\x1b[");
        if (esc == std::string::npos) break;
        run = before.substr(esc) + run;
        before.erase(esc);
    }
    return run;
}

class TerminalEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        if (!e2e::tmux_available()) GTEST_SKIP() << "tmux is not installed";
    }
    // A session at the main menu with item 1 highlighted.
    void open_main_menu(e2e::TmuxSession& t) {
        ASSERT_TRUE(t.wait_for_text(opening_title)) << t.capture();
        t.send_keys({"Enter"});
        ASSERT_TRUE(t.wait_for_text(main_title)) << t.capture();
        ASSERT_TRUE(t.wait_for_text("Version 2.8")) << t.capture();
    }
    // Which main-menu row (10 to 18) carries the highlight, 0 when none does.
    int highlighted_row(e2e::TmuxSession& t) {
        auto rows = t.rows(true);
        int found = 0;
        for (int r = 10; r <= 18 && r <= static_cast<int>(rows.size()); ++r) {
            std::string item = " " + std::to_string(r - 9) + ".   ";
            if (colours_before(rows[static_cast<std::size_t>(r - 1)], item).find("30") !=
                std::string::npos) {
                if (found) return -1;  // two bars
                found = r;
            }
        }
        return found;
    }
    bool wait_for_highlight(e2e::TmuxSession& t, int row) {
        auto end = std::chrono::steady_clock::now() + 3s;
        while (std::chrono::steady_clock::now() < end) {
            if (highlighted_row(t) == row) return true;
            std::this_thread::sleep_for(20ms);
        }
        return false;
    }
    // The terminal settings the shell sees now, as `stty -a` lists them.
    std::vector<std::string> stty_words(e2e::TmuxSession& t) {
        // The marker the shell prints differs from the command line typed.
        t.send_text("stty -a; echo stty-done-$((6 * 7))");
        t.send_keys({"Enter"});
        EXPECT_TRUE(t.wait_for_text("stty-done-42")) << t.capture();
        std::istringstream in(t.capture());
        std::vector<std::string> words;
        for (std::string w; in >> w;) {
            if (!w.empty() && w.back() == ';') w.pop_back();
            words.push_back(w);
        }
        return words;
    }
    void expect_terminal_restored(e2e::TmuxSession& t) {
        EXPECT_EQ(t.format("#{alternate_on}"), "0") << "still on the alternate screen";
        EXPECT_EQ(t.format("#{cursor_flag}"), "1") << "cursor left hidden";
        EXPECT_EQ(t.format("#{keypad_cursor_flag}"), "0") << "keypad left in application mode";
        auto words = stty_words(t);
        auto has = [&](const char* w) {
            return std::find(words.begin(), words.end(), w) != words.end();
        };
        EXPECT_TRUE(has("echo")) << t.capture();
        EXPECT_TRUE(has("icanon")) << t.capture();
        EXPECT_TRUE(has("isig")) << t.capture();
        EXPECT_FALSE(has("-echo"));
        EXPECT_FALSE(has("-icanon"));
    }
};

TEST_F(TerminalEndToEnd, OpeningScreenGlyphsAndColours) {
    e2e::TmuxSession t;
    ASSERT_TRUE(t.wait_for_text(opening_title)) << t.capture();
    auto rows = t.rows();
    ASSERT_GE(rows.size(), 25u);
    EXPECT_EQ(
        rows[0], "╔" + [] {
            std::string s;
            for (int i = 0; i < 78; ++i) s += "═";
            return s;
        }() + "╗");
    EXPECT_EQ(rows[2].substr(0, 3), "║");
    EXPECT_NE(rows[2].find("░░ THE QUIRVA INVOICE AND STATEMENT PROGRAM ░░"), std::string::npos);
    EXPECT_EQ(rows[22].substr(0, 3), "╚");
    EXPECT_EQ(rows[22].substr(rows[22].size() - 3), "╝");
    // Text colours 15 on 1: bright white on blue; the first bar item black on light grey.
    auto coloured = t.rows(true);
    EXPECT_EQ(colours_before(coloured[0], "╔"), "\x1b[97m\x1b[44m");
    EXPECT_EQ(colours_before(coloured[17], "  Continue    "), "\x1b[30m\x1b[47m");
    EXPECT_EQ(colours_before(coloured[17], " Read Manual  "), "\x1b[97m\x1b[44m");
    // Nothing scrolled: the frame is still on row 1 with the last row drawn.
    EXPECT_EQ(t.format("#{history_size}"), "0");
}

TEST_F(TerminalEndToEnd, EightColourTerminalShowsBrightColoursAsBold) {
    e2e::TmuxSession::Options o;
    o.term = "screen";
    e2e::TmuxSession t(o);
    ASSERT_TRUE(t.wait_for_text(opening_title)) << t.capture();
    auto coloured = t.rows(true);
    std::string frame = colours_before(coloured[0], "╔");
    EXPECT_NE(frame.find("1m"), std::string::npos) << frame;
    EXPECT_NE(frame.find("37"), std::string::npos) << frame;
    EXPECT_NE(frame.find("44"), std::string::npos) << frame;
}

TEST_F(TerminalEndToEnd, ArrowsMoveTheBars) {
    e2e::TmuxSession t;
    ASSERT_TRUE(t.wait_for_text(opening_title)) << t.capture();
    t.send_keys({"Right"});
    ASSERT_TRUE(t.wait_until([&](const std::string&) {
        return colours_before(t.rows(true)[17], " Read Manual  ") == "\x1b[30m\x1b[47m";
    })) << t.capture(true);
    t.send_keys({"Left"});
    ASSERT_TRUE(t.wait_until([&](const std::string&) {
        return colours_before(t.rows(true)[17], "  Continue    ") == "\x1b[30m\x1b[47m";
    })) << t.capture(true);
    t.send_keys({"Enter"});
    ASSERT_TRUE(t.wait_for_text(main_title)) << t.capture();
    EXPECT_TRUE(wait_for_highlight(t, 10));
    t.send_keys({"Down"});
    EXPECT_TRUE(wait_for_highlight(t, 11)) << t.capture(true);
    t.send_keys({"Down", "Down"});
    EXPECT_TRUE(wait_for_highlight(t, 13)) << t.capture(true);
    t.send_keys({"Up", "Up", "Up", "Up"});  // past item 1 to item 9
    EXPECT_TRUE(wait_for_highlight(t, 18)) << t.capture(true);
}

TEST_F(TerminalEndToEnd, EscapeAndBackspaceReachTheProgramAndAreIgnoredByTheMenu) {
    e2e::TmuxSession t;
    open_main_menu(t);
    std::string before = t.capture(true);
    // A lone Escape, then Backspace in both forms terminals send.
    t.send_keys({"Escape"});
    t.send_keys({"BSpace"});
    t.send_keys({"C-h"});
    // A marker after them: once it has acted, they were read, and changed nothing.
    t.send_keys({"Down"});
    EXPECT_TRUE(wait_for_highlight(t, 11)) << t.capture(true);
    t.send_keys({"Up"});
    EXPECT_TRUE(wait_for_highlight(t, 10)) << t.capture(true);
    EXPECT_EQ(t.capture(true), before);
    // Escape right before an arrow, in one burst: the Escape does not swallow it.
    t.send_keys({"Escape", "Down"});
    EXPECT_TRUE(wait_for_highlight(t, 11)) << t.capture(true);
    t.send_keys({"Up"});
    EXPECT_TRUE(wait_for_highlight(t, 10)) << t.capture(true);
    EXPECT_EQ(t.capture(true), before);
}

TEST_F(TerminalEndToEnd, QuitGivesTheTerminalBack) {
    e2e::TmuxSession t;
    open_main_menu(t);
    t.send_keys({"Up"});
    ASSERT_TRUE(wait_for_highlight(t, 18));
    t.send_keys({"Enter"});
    ASSERT_TRUE(t.wait_for_exit()) << t.capture();
    EXPECT_EQ(t.exit_status(), 0);
    expect_terminal_restored(t);
}

TEST_F(TerminalEndToEnd, SignalsGiveTheTerminalBack) {
    struct Case {
        int sig;
        int status;  // as the shell reports it
    };
    const Case cases[] = {{SIGTERM, 128 + SIGTERM}, {SIGINT, 128 + SIGINT},
                          {SIGHUP, 128 + SIGHUP},   {SIGSEGV, 128 + SIGSEGV},
                          {SIGABRT, 128 + SIGABRT}, {SIGQUIT, 128 + SIGQUIT}};
    for (const Case& c : cases) {
        SCOPED_TRACE(strsignal(c.sig));
        e2e::TmuxSession t;
        open_main_menu(t);
        ASSERT_TRUE(t.send_signal(c.sig));
        ASSERT_TRUE(t.wait_for_exit()) << t.capture();
        EXPECT_EQ(t.exit_status(), c.status);
        expect_terminal_restored(t);
    }
}

// The terminal's signal keys act at once, whatever screen is up: Ctrl-C ends the program
// (as SIGINT from outside), Ctrl-\ quits it. (Ctrl-Z stops it only under a shell with job
// control; the test's session has none, where the system never stops a program.)
TEST_F(TerminalEndToEnd, SignalKeysEndAndQuit) {
    struct Case {
        const char* key;
        int status;
    };
    for (const Case& c : {Case{"C-c", 128 + SIGINT}, Case{"C-\\", 128 + SIGQUIT}}) {
        SCOPED_TRACE(c.key);
        e2e::TmuxSession t;
        open_main_menu(t);
        t.send_keys({"Down", "Down", "Down", "Enter"});  // the setup screen, an answer open
        ASSERT_TRUE(t.wait_for_text("ENTER RETURN ADDRESS")) << t.capture();
        t.send_keys({c.key});
        ASSERT_TRUE(t.wait_for_exit()) << t.capture();
        EXPECT_EQ(t.exit_status(), c.status);
        expect_terminal_restored(t);
    }
}

TEST_F(TerminalEndToEnd, SmallTerminalAsksForRoomThenShowsTheScreenAgain) {
    e2e::TmuxSession t;
    open_main_menu(t);
    t.send_keys({"Down"});
    ASSERT_TRUE(wait_for_highlight(t, 11));
    std::string before = t.capture(true);
    t.resize(60, 20);
    ASSERT_TRUE(t.wait_for_text("QUIRVA needs a terminal of at least 80 columns by 25 rows"))
        << t.capture();
    EXPECT_TRUE(t.wait_for_text("This one has 60 columns and 20 rows.")) << t.capture();
    EXPECT_TRUE(t.wait_for_text("Keys typed until then are")) << t.capture();
    t.send_keys({"Down", "Enter"});  // unseen, so not taken, as the notice says
    std::this_thread::sleep_for(100ms);
    t.resize(80, 25);
    ASSERT_TRUE(t.wait_for_text(main_title)) << t.capture();
    EXPECT_TRUE(t.wait_until([&](const std::string&) { return t.capture(true) == before; }))
        << t.capture();
    t.send_keys({"Down"});
    EXPECT_TRUE(wait_for_highlight(t, 12)) << t.capture(true);
    // A larger terminal shows the screen at the top left.
    t.resize(100, 30);
    EXPECT_TRUE(t.wait_until([&](const std::string&) {
        auto rows = t.rows();
        return rows.size() >= 25 && rows[3].find("╔") == 19 &&
               rows[24].find("Version 2.8") != std::string::npos;
    })) << t.capture();
}

// Waiting at the main menu uses no processor time and is not woken up at all.
TEST_F(TerminalEndToEnd, WaitingForAKeyUsesNoCpu) {
    e2e::TmuxSession t;
    open_main_menu(t);
    int pid = t.program_pid();
    ASSERT_GT(pid, 0);
    auto sample = [&] {
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string line;
        std::getline(stat, line);
        std::istringstream rest(line.substr(line.rfind(')') + 2));
        std::vector<std::string> fields;
        for (std::string f; rest >> f;) fields.push_back(f);
        // utime and stime are fields 14 and 15 of the line, 12 and 13 after the name.
        long ticks = std::stol(fields.at(11)) + std::stol(fields.at(12));
        std::ifstream status("/proc/" + std::to_string(pid) + "/status");
        long switches = -1;
        for (std::string l; std::getline(status, l);) {
            if (l.rfind("voluntary_ctxt_switches:", 0) == 0) switches = std::stol(l.substr(24));
        }
        return std::pair<long, long>(ticks, switches);
    };
    std::this_thread::sleep_for(300ms);  // let the first screen settle
    auto before = sample();
    std::this_thread::sleep_for(3s);
    auto after = sample();
    EXPECT_EQ(after.first, before.first) << "processor ticks used while waiting";
    EXPECT_EQ(after.second, before.second) << "wake-ups while waiting";
}

}  // namespace
}  // namespace quirva

namespace quirva {
namespace {

TEST_F(TerminalEndToEnd, HandOverGivesTheTerminalToTheOtherProgram) {
    e2e::TmuxSession::Options o;
    o.arguments = {"--external-addrcd"};
    o.prepare = [](const std::filesystem::path& dir) {
        std::ofstream(dir / "ADDRCD.XCH") << "#!/bin/sh\nstty -a > handover-stty.txt\n"
                                          << "echo address records program started\n";
        std::filesystem::permissions(dir / "ADDRCD.XCH", std::filesystem::perms::owner_all);
    };
    e2e::TmuxSession t(o);
    open_main_menu(t);
    t.send_keys({"Down", "Down", "Down", "Down"});
    ASSERT_TRUE(wait_for_highlight(t, 14)) << t.capture();
    t.send_keys({"Enter"});
    ASSERT_TRUE(t.wait_for_text("address records program started")) << t.capture();
    ASSERT_TRUE(t.wait_for_exit()) << t.capture();
    EXPECT_EQ(t.format("#{alternate_on}"), "0");
    std::ifstream in(t.data_dir() / "handover-stty.txt");
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    EXPECT_NE(std::find(words.begin(), words.end(), "icanon"), words.end());
    EXPECT_NE(std::find(words.begin(), words.end(), "echo"), words.end());
}

TEST_F(TerminalEndToEnd, FailedHandOverTakesTheTerminalBack) {
    e2e::TmuxSession::Options o;
    o.arguments = {"--external-addrcd"};
    o.prepare = [](const std::filesystem::path& dir) {
        std::ofstream(dir / "ADDRCD.XCH") << "not a program\n";
        std::filesystem::permissions(dir / "ADDRCD.XCH", std::filesystem::perms::owner_all);
    };
    e2e::TmuxSession t(o);
    open_main_menu(t);
    t.send_keys({"Down", "Down", "Down", "Down"});
    ASSERT_TRUE(wait_for_highlight(t, 14)) << t.capture();
    t.send_keys({"Enter"});
    ASSERT_TRUE(t.wait_for_text("Press Any Key To Continue")) << t.capture();
    EXPECT_NE(t.row(21).find("ERROR  53"), std::string::npos) << t.capture();
    EXPECT_EQ(t.format("#{alternate_on}"), "1");
    t.send_keys({"Enter"});
    ASSERT_TRUE(t.wait_for_text(main_title)) << t.capture();
    EXPECT_TRUE(wait_for_highlight(t, 10)) << t.capture(true);
    t.send_keys({"Down"});
    EXPECT_TRUE(wait_for_highlight(t, 11)) << t.capture(true);
}

}  // namespace
}  // namespace quirva

namespace quirva {
namespace {

// A typed answer (the name on the setup screen): Backspace and Escape edit it, typed UTF-8
// arrives as code page 437 and characters without a CP437 form are not taken.
TEST_F(TerminalEndToEnd, TypedAnswerTakesUtf8BackspaceAndEscape) {
    e2e::TmuxSession t;
    open_main_menu(t);
    t.send_keys({"Down", "Down", "Down"});
    ASSERT_TRUE(wait_for_highlight(t, 13)) << t.capture();
    t.send_keys({"Enter"});
    ASSERT_TRUE(t.wait_for_text(" 1. Name")) << t.capture();
    t.send_text("ABC");
    t.send_keys({"BSpace"});
    // Typed over the old value "YOUR BUSINESS NAME"; a deleted character leaves a blank.
    ASSERT_TRUE(t.wait_for_text(":  AB R BUSINESS NAME")) << t.capture();
    t.send_keys({"Escape"});
    ASSERT_TRUE(t.wait_for_text(":     R BUSINESS NAME")) << t.capture();
    t.send_text("Caf\u00e9\u20acX");  // the euro sign has no CP437 form
    ASSERT_TRUE(t.wait_for_text(":  Caf\u00e9XBUSINESS NAME")) << t.capture();
    t.send_keys({"Enter"});
    ASSERT_TRUE(t.wait_for_text(" 2. Street")) << t.capture();
    for (int item = 2; item <= 11; ++item) t.send_keys({"Enter"});
    ASSERT_TRUE(t.wait_for_text("What Number")) << t.capture();
    t.send_text("1");
    t.send_keys({"Enter"});
    ASSERT_TRUE(t.wait_for_text(main_title)) << t.capture();
    std::ifstream in(t.data_dir() / "SETUP2.DAT", std::ios::binary);
    std::string first_line;
    std::getline(in, first_line);
    EXPECT_EQ(first_line, "\"Caf\x82X\"\r");
}

}  // namespace
}  // namespace quirva
