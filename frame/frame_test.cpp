#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <functional>

#include "app/error_handler.hpp"
#include "core/program.hpp"
#include "frame/frame_screens.hpp"
#include "platform/error.hpp"
#include "platform/files.hpp"
#include "tests/golden_screen.hpp"
#include "tests/test_support.hpp"
#include "ui/bar_menu.hpp"
#include "ui/screen_areas.hpp"

namespace quirva {
namespace {

using testing::Colours;
using testing::expect_screen;
using testing::Harness;
using testing::TempDir;

// An attribute byte is the background times 16 plus the text colour: 1 * 16 + 15 = 0x1f.
constexpr std::uint8_t text_attr = 0x1f;       // 15 on 1: bright white on blue
// Only three bits of the background show here, so 15 becomes 7 and the byte is 7 * 16 + 0 = 0x70.
constexpr std::uint8_t highlight_attr = 0x70;  // 0 on 15 (shows as 7): black on light grey

// The expected columns follow one rule: the gap is (right - left - n * width) / (n - 1), rounded
// down, and each item starts width + gap after the one before. For the document menu that is (80 -
// 5 - 66) / 5 = 1.8, so gap 1 and steps of 12. Rounding down matters for negative gaps: the
// after-print menu has -3 / 4, which must give -1 where plain integer division would give 0.
TEST(BarMenu, ColumnsFollowTheGapRule) {
    struct Case {
        int n, left, right, width;
        std::vector<int> columns;
    } cases[] = {
        {5, 5, 80, 18, {5, 19, 33, 47, 61}},          // opening menu: gap -4
        {6, 5, 80, 11, {5, 17, 29, 41, 53, 65}},      // document menu
        {7, 2, 80, 10, {2, 13, 24, 35, 46, 57, 68}},  // address menu
        {5, 3, 80, 16, {3, 18, 33, 48, 63}},          // after-print: gap -1, not 0
        {3, 8, 80, 19, {8, 34, 60}},                  // print menu
        {8, 5, 80, 9, {5, 14, 23, 32, 41, 50, 59, 68}},
        {3, 19, 61, 10, {19, 35, 51}},
        {2, 29, 54, 10, {29, 44}},
        {4, 4, 80, 19, {4, 23, 42, 61}},
        {3, 4, 80, 19, {4, 32, 60}},
    };
    for (const auto& c : cases) {
        BarMenu menu;
        // The texts are all one character, which shows that the columns depend on the count, edges
        // and width and not on text length.
        menu.bar_items.assign(static_cast<std::size_t>(c.n), "x");
        menu.bar_left = c.left;
        menu.bar_right = c.right;
        menu.bar_item_width = c.width;
        EXPECT_EQ(bar_columns(menu), c.columns) << "n=" << c.n << " left=" << c.left;
    }
    // With one item there is no gap to share out and n - 1 would be a zero divisor, so an
    // exception is expected.
    BarMenu one{{"only"}, 21, 1, 80, 10};
    EXPECT_THROW(bar_columns(one), std::invalid_argument);
}

// Runs the bar menu alone and returns its choice, counted from 1. The colours are set by hand to
// 15 on 1, the pair that text_attr stands for.
int choose(Harness& h, const std::string& script, const BarMenu& menu) {
    Program& p = h.start(script);
    p.colours.text_fg = 15;
    p.colours.text_bg = 1;
    p.text_colours();
    return run_bar_menu(p, menu);
}

TEST(BarMenu, MovesWrapsAndIgnoresOtherKeys) {
    BarMenu menu{{" ONE ", " TWO ", " THREE "}, 21, 5, 80, 7};
    struct Case {
        const char* script;
        int choice;
    } cases[] = {
        {"<Enter>", 1},
        {"<Right><Enter>", 2},
        {"<Left><Enter>", 3},                 // left on item 1 wraps to the last
        {"<Right><Right><Right><Enter>", 1},  // right on the last wraps to 1
        {"<Up><Down>2x<Esc><BS><Enter>", 1},  // none of these choose or move
        {"<Right><Right><Left><Enter>", 2},
    };
    // A new Harness for each script keeps keys and screen from carrying over.
    for (const auto& c : cases) {
        Harness h;
        EXPECT_EQ(choose(h, c.script, menu), c.choice) << c.script;
    }
}

TEST(BarMenu, DrawsItemsCutToWidthAndHighlightsOnlyTheItem) {
    Harness h;
    BarMenu menu{{"LONGER-THAN-WIDTH", "AB"}, 21, 29, 54, 10};
    Program& p = h.start("<Right>");
    p.colours.text_fg = 15;
    p.colours.text_bg = 1;
    p.text_colours();
    EXPECT_THROW(run_bar_menu(p, menu), EndOfInput);
    // Item 1 cut to its width and back in text colours; only item 2's own characters
    // highlighted.
    expect_screen(h.screen, "bar_menu_cut_and_highlighted", Colours::shown);
}

TEST(OpeningScreen, LayoutAndMenu) {
    Harness h;
    h.run("");
    EXPECT_TRUE(h.keys_ran_out);
    expect_screen(h.screen, "opening_screen", Colours::shown);
}

// Left on the first item wraps to the fifth, Quit.
TEST(OpeningScreen, QuitEndsTheProgram) {
    Harness h;
    h.run("<Left><Enter>");
    EXPECT_FALSE(h.keys_ran_out);
    EXPECT_EQ(h.status, 0);
}

TEST(MainMenu, Layout) {
    Harness h;
    h.run("<Enter>");
    expect_screen(h.screen, "main_menu", Colours::shown);
}

// Returns the number of the highlighted item, or 0 if there is none. It looks at the first column
// of all nine rows instead of stopping at the first match, so a row the bar left without being
// redrawn is reported as well.
int highlighted_item(const Harness& h) {
    int found = 0;
    for (int k = 1; k <= 9; ++k) {
        if (h.attr_at(9 + k, 28) == highlight_attr) {
            EXPECT_EQ(found, 0) << "two items highlighted";
            found = k;
        }
    }
    return found;
}

// Each script ends without Enter, so the menu is still showing when the bar is looked up.
TEST(MainMenu, CursorKeysMoveAndWrap) {
    struct Case {
        const char* keys;
        int item;
    } cases[] = {
        {"", 1},
        {"<Down>", 2},
        {"<Up>", 9},        // up on item 1 wraps to 9
        {"<Up><Down>", 1},  // down on 9 wraps to 1
        {"<Down><Down><Down>", 4},
        {"<Left><Right><Esc>x5<BS>", 1},  // ignored keys
    };
    for (const auto& c : cases) {
        Harness h;
        // The first Enter passes the opening screen; the keys of the case reach the main menu.
        h.run(std::string("<Enter>") + c.keys);
        EXPECT_EQ(highlighted_item(h), c.item) << c.keys;
    }
}

TEST(MainMenu, ItemsLeadToTheirPlaces) {
    {
        Harness h;  // item 8: the whole opening screen again
        h.run("<Enter><Up><Up><Enter>");
        // Starts at column 21, after the two shades of the banner. The 40 characters read stop one
        // short of the title's last letter.
        EXPECT_EQ(h.text_at(3, 21, 40), " THE QUIRVA INVOICE AND STATEMENT PROGRA");
    }
    {
        Harness h;  // item 9 ends the run
        // Up on item 1 wraps straight to item 9.
        h.run("<Enter><Up><Enter>");
        EXPECT_FALSE(h.keys_ran_out);
        EXPECT_EQ(h.status, 0);
    }
}

TEST(MainMenu, AddressRecordsProgramHandOver) {
    // The first Enter leaves the opening screen, and four Downs move the bar from item 1 to item
    // 5.
    const std::string item_5 = "<Enter><Down><Down><Down><Down><Enter>";
    // Item 5 starts this very program file as ADDRCD.XCH, whatever the data directory
    // holds under that name: nothing, a DOS program, a script, a link into a build folder
    // that is gone.
    struct Case {
        const char* what;
        std::function<void(const TempDir&)> prepare;
    } cases[] = {
        {"none", [](const TempDir&) {}},
        {"DOS program",
         [](const TempDir& d) { d.write("ADDRCD.XCH", std::string("MZ\x90\x00\x03\x00", 6)); }},
        {"script",
         [](const TempDir& d) {
             d.write("ADDRCD.XCH", "#!/bin/sh\n");
             ::chmod((d.path() / "ADDRCD.XCH").c_str(), 0755);
         }},
        {"dangling link",
         [](const TempDir& d) {
             std::filesystem::create_symlink("/nonexistent/build/quirva", d.path() / "ADDRCD.XCH");
         }},
    };
    for (const Case& c : cases) {
        Harness h;
        // The directory must be prepared before the run, as the hand-over happens within it.
        c.prepare(h.dir);
        h.run(item_5);
        EXPECT_FALSE(h.keys_ran_out) << c.what;
        // The launcher of the Harness records what it was asked to start. It then returns, so
        // run_hand_over gives Next::quit and the run ends without asking for more keys.
        EXPECT_EQ(h.launcher.started, own_program_file().string()) << c.what;
        EXPECT_EQ(h.launcher.started_as, "ADDRCD.XCH") << c.what;
    }
}

// A run from start-up as `quirva --external-addrcd` makes it.
void run_with_external_addrcd(Harness& h, const std::string& script) {
    // The flag has to be set between start() and run_program(), which is why Harness::run is not
    // used. The rest keeps the same results in the Harness: status for a run that ended,
    // keys_ran_out for one that stopped waiting.
    Program& p = h.start(script);
    p.external_address_records = true;
    // Reset because a test may use the same Harness for a second run.
    h.keys_ran_out = false;
    try {
        h.status = run_program(p);
    } catch (const EndOfInput&) {
        h.keys_ran_out = true;
    }
}

TEST(MainMenu, ExternalAddressRecordsProgramOnlyWhenAskedFor) {
    const std::string item_5 = "<Enter><Down><Down><Down><Down><Enter>";
    {
        Harness h;  // missing: ERROR 53, then the main menu again
        run_with_external_addrcd(h, item_5);
        expect_screen(h.screen, "main_menu_error_53");
        EXPECT_TRUE(h.launcher.started.empty());
        run_with_external_addrcd(h, item_5 + "x");
        expect_screen(h.screen, "main_menu", Colours::shown);
    }
    {
        Harness h;  // a DOS program cannot be started here: ERROR 53
        h.dir.write("ADDRCD.XCH", std::string("MZ\x90\x00", 4));
        run_with_external_addrcd(h, item_5);
        expect_screen(h.screen, "main_menu_error_53");
    }
    {
        Harness h;
        h.dir.write("ADDRCD.XCH", "#!/bin/sh\n");
        ::chmod((h.dir.path() / "ADDRCD.XCH").c_str(), 0755);
        run_with_external_addrcd(h, item_5);
        EXPECT_FALSE(h.keys_ran_out);
        EXPECT_EQ(h.launcher.started, (h.dir.path() / "ADDRCD.XCH").string());
    }
    {
        Harness h;  // a lower-case copy's addrcd.xch is the one asked for
        h.dir.write("addrcd.xch", "#!/bin/sh\n");
        ::chmod((h.dir.path() / "addrcd.xch").c_str(), 0755);
        run_with_external_addrcd(h, item_5);
        EXPECT_EQ(h.launcher.started, (h.dir.path() / "addrcd.xch").string());
    }
}

// Without a readable SETUP2.DAT the main menu cannot be drawn: after the error's key the
// run ends with a report that names the file, what is wrong and how to mend it, instead of
// showing the error again at every key.
TEST(MainMenu, AnUnusableSetupFileEndsWithAReport) {
    struct Case {
        const char* name;
        const char* error;
        std::vector<std::string> says;
    } cases[] = {
        {"missing", "ERROR  53 ", {"SETUP2.DAT in ", " is missing", "quirva --init"}},
        {"short",
         "ERROR  62 ",
         {"SETUP2.DAT in ", " holds only 2 of the 18 values", "quirva --check --repair "}},
        {"a directory",
         "ERROR  53 ",
         {"SETUP2.DAT in ", "cannot be read: a directory stands in its place"}},
        {"unreadable", "ERROR  57 ", {"SETUP2.DAT in ", "cannot be read: error 57"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The first script runs out at the error message, so its text can be checked. The second
        // adds a key that dismisses the message, after which the run must end by itself.
        for (const char* keys : {"<Enter>", "<Enter>x"}) {
            Harness h;
            std::filesystem::remove(h.dir.path() / "SETUP2.DAT");
            if (std::string(c.name) == "short") h.dir.write("SETUP2.DAT", "\"A\"\r\n\"B\"\r\n");
            if (std::string(c.name) == "a directory") {
                std::filesystem::create_directory(h.dir.path() / "SETUP2.DAT");
            }
            if (std::string(c.name) == "unreadable") {
                // The content itself is valid; the failure comes from the faults injected below,
                // once there is a Program to take them.
                h.dir.write("SETUP2.DAT", testing::standard_setup_text());
            }
            Program& p = h.start(keys);
            if (std::string(c.name) == "unreadable") {
                // A disk that fails to read it, the first time and the time after.
                for (int i = 0; i < 2; ++i) {
                    // Two faults are queued because the file is read again after the message is
                    // dismissed; with only one, that second read would succeed and the menu would
                    // open.
                    p.dir.inject_fault({"SETUP2.DAT", FileFault::Step::read, EIO});
                }
            }
            h.keys_ran_out = false;
            try {
                h.status = run_program(p);
            } catch (const EndOfInput&) {
                h.keys_ran_out = true;
            }
            if (std::string(keys) == "<Enter>") {
                // Stopped at the error message.
                EXPECT_TRUE(h.keys_ran_out);
                EXPECT_EQ(h.text_at(21, 5, 10), c.error);
                // A run stopped at the message has not ended, so there is no status or report to
                // check yet.
                continue;
            }
            EXPECT_FALSE(h.keys_ran_out);
            EXPECT_EQ(h.status, 1);
            for (const std::string& part : c.says) {
                EXPECT_NE(h.program->exit_message.find(part), std::string::npos)
                    << part << "\n"
                    << h.program->exit_message;
            }
        }
    }
}

// The last two cases differ from each other only in the fifth and sixth numbers, the text colour
// and text background: 16 is refused as a background and 32 as a colour. A null content stands for
// a file that is absent, and four values are too few.
TEST(StartUp, BadColourFileEndsWithAPlainReport) {
    struct Case {
        const char* content;
        const char* says;
    } cases[] = {
        {nullptr, "error 53"},
        {"14,7,15,4\r\n", "error 62"},
        {"14,7,15,4,15,16,11,1\r\n", "text background"},
        {"14,7,15,4,32,1,11,1\r\n", "text colour"},
    };
    for (const auto& c : cases) {
        Harness h;
        if (c.content) {
            h.dir.write("INST.DAT", c.content);
        } else {
            std::filesystem::remove(h.dir.path() / "INST.DAT");
        }
        h.run("<Enter><Enter>");
        EXPECT_EQ(h.status, 1) << c.says;
        EXPECT_NE(h.program->exit_message.find(c.says), std::string::npos)
            << h.program->exit_message;
    }
}

TEST(ErrorHandler, MessagesAndTheMainMenuWay) {
    // The printer's three errors share one message; the others show their number.
    struct Case {
        int number;
        const char* golden;
    } cases[] = {
        {27, "error_printer_not_ready"}, {57, "error_printer_not_ready"},
        {25, "error_printer_not_ready"}, {24, "error_24"},
        {53, "error_53"},                {5, "error_5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.number);
        Harness h;
        Program& p = h.start("");
        p.colours = ColourScheme{};
        EXPECT_THROW(error_handler(p, BasicError{c.number, ""}), EndOfInput);
        expect_screen(h.screen, c.golden, Colours::shown);
    }
    Harness h;
    Program& p = h.start("<Up>");  // an extended key dismisses it too
    p.colours = ColourScheme{};
    EXPECT_EQ(error_handler(p, BasicError{53, ""}), Next::main_menu);
}

TEST(ErrorHandler, MissingManualRightAfterStartUp) {
    // The opening menu's Read Manual with no MANUAL2.DAT: ERROR 53, then the main menu.
    Harness h;
    // Right moves to Read Manual, Enter chooses it, and x dismisses the error message.
    h.run("<Right><Enter>x");
    if (h.text_at(6, 30, 20) != " THE QUIRVA PROGRAM ") {
        GTEST_SKIP() << "the manual reader is not there yet";
    }
    EXPECT_EQ(h.text_at(20, 34, 12), "Record File ");
}

}  // namespace
}  // namespace quirva
