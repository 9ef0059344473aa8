#include "utilities/printer_commands.hpp"
#include "core/printer_command_set.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

#include "core/program.hpp"
#include "platform/error.hpp"
#include "tests/golden_screen.hpp"
#include "tests/test_support.hpp"

namespace quirva {
namespace {

using testing::Colours;
using testing::expect_screen;

using testing::Harness;

std::string repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

// A PRTC2.DAT as the program writes it.
std::string prtc_file(const std::array<double, 9>& on, const std::array<double, 9>& off) {
    PrinterCommandSet set{on, off};
    return printer_commands_file_text(set);
}

constexpr const char* enter_item = "<Right><Right><Enter>";
constexpr const char* off_item = "<Right><Enter>";

TEST(PrinterCommands, ScreenShowsItsMenuAndReturnsToTheMainMenu) {
    Harness h;
    h.run("", Next::printer_commands_screen);
    expect_screen(h.screen, "printer_commands_screen_shows_its_menu_and_returns_to_the_main_menu");

    h.run("<Left><Enter>", Next::printer_commands_screen);
    expect_screen(h.screen, "printer_commands_screen_shows_its_menu_and_returns_to_the_main_menu_2");
}

TEST(PrinterCommands, EnterThenEmptyAnswersStoresZerosAndSendsNuls) {
    Harness h;
    // 27 and Enter on the other 17 codes, then ON Command.
    h.run(std::string(enter_item) + "27<Enter>" + repeat("<Enter>", 17) + "<Enter>",
          Next::printer_commands_screen);
    EXPECT_EQ(h.dir.read("PRTC2.DAT"), " 27 \r\n" + repeat(" 0 \r\n", 17));
    EXPECT_EQ(h.printed(), std::string("\x1b") + std::string(8, '\0') + "\r\n");
    expect_screen(h.screen, "printer_commands_enter_then_empty_answers_stores_zeros_and_sends_nuls");
}

TEST(PrinterCommands, FractionalCodeIsStoredAsTypedAndSentRounded) {
    Harness h;
    h.run(std::string(enter_item) + "12.6<Enter>" + repeat("<Enter>", 17) + "<Enter>",
          Next::printer_commands_screen);
    EXPECT_EQ(h.dir.read("PRTC2.DAT").substr(0, 8), " 12.6 \r\n");
    EXPECT_EQ(h.printed(), std::string("\x0d") + std::string(8, '\0') + "\r\n");
}

TEST(PrinterCommands, EntryAsksAtItsColumnsAndLeavesTheCodesShown) {
    Harness h;
    std::string script = enter_item;
    for (int i = 1; i <= 18; ++i) script += std::to_string(i + (i > 9 ? 1 : 0)) + "<Enter>";
    // Stop after 3 ON codes to see the prompts.
    h.run(std::string(enter_item) + "1<Enter>2<Enter>3<Enter>", Next::printer_commands_screen);
    expect_screen(h.screen, "printer_commands_entry_asks_at_its_columns_and_leaves_the_codes_shown");

    h.run(script, Next::printer_commands_screen);
    expect_screen(h.screen, "printer_commands_entry_asks_at_its_columns_and_leaves_the_codes_shown_2");
    EXPECT_EQ(h.dir.read("PRTC2.DAT"),
              prtc_file({1, 2, 3, 4, 5, 6, 7, 8, 9}, {11, 12, 13, 14, 15, 16, 17, 18, 19}));
}

TEST(PrinterCommands, OnLineSetsTheFifthCodeApartTheOffLineDoesNot) {
    Harness h;
    h.dir.write("PRTC2.DAT", prtc_file({1, 2, 3, 4, 5, 6, 7, 8, 9}, {1, 2, 3, 4, 5, 6, 7, 8, 9}));
    h.run("<Enter>", Next::printer_commands_screen);
    expect_screen(h.screen, "printer_commands_on_line_sets_the_fifth_code_apart_the_off_line_does_not");
    h.run(off_item, Next::printer_commands_screen);
    expect_screen(h.screen, "printer_commands_on_line_sets_the_fifth_code_apart_the_off_line_does_not_2");
    EXPECT_EQ(h.printed(), std::string("\x01\x02\x03\x04\x05\x06\x07\x08\x09\r\n") +
                               "\x01\x02\x03\x04\x05\x06\x07\x08\x09\r\n");
}

TEST(PrinterCommands, HandTypedFileWithSeveralNumbersPerLineReadsTheSame) {
    Harness h;
    h.dir.write("PRTC2.DAT", "27,15,0,0,0,0,0,0,0\r\n18, 0, 0, 0, 0, 0, 0, 0, 0\r\n");
    Program& p = h.start("");
    load_printer_commands(p);
    EXPECT_EQ(p.printer_commands.on_codes, (std::array<double, 9>{27, 15, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(p.printer_commands.off_codes, (std::array<double, 9>{18, 0, 0, 0, 0, 0, 0, 0, 0}));
}

TEST(PrinterCommands, CodesAreRoundedAndCheckedOneByOne) {
    struct Case {
        std::array<double, 9> codes;
        std::string sent;  // bytes that reached the printer
        bool fails;        // error 5 at the first bad code
    } cases[] = {
        {{0, 255, 255.4, 12.6, -0.4, 1, 2, 3, 4},
         std::string("\0\xff\xff\x0d\0\x01\x02\x03\x04\r\n", 11),
         false},
        {{65, 300, 66, 0, 0, 0, 0, 0, 0}, "A", true},
        {{65, 66, -1, 0, 0, 0, 0, 0, 0}, "AB", true},
        {{255.6, 0, 0, 0, 0, 0, 0, 0, 0}, "", true},
        {{-0.6, 0, 0, 0, 0, 0, 0, 0, 0}, "", true},
    };
    for (const Case& c : cases) {
        Harness h;
        Program& p = h.start("");
        p.printer_commands.on_codes = c.codes;
        if (c.fails) {
            try {
                send_printer_commands(p, CommandHalf::on);
                ADD_FAILURE() << "no error for " << c.sent;
            } catch (const BasicError& e) {
                EXPECT_EQ(e.number, error_number::illegal_function_call);
            }
        } else {
            send_printer_commands(p, CommandHalf::on);
        }
        EXPECT_EQ(h.printed(), c.sent);
    }
}

TEST(PrinterCommands, OutOfRangeCodeIsReportedAsError5AfterTheCodesBeforeIt) {
    Harness h;
    h.dir.write("PRTC2.DAT", prtc_file({65, 66, 256, 67, 0, 0, 0, 0, 0}, {}));
    h.run("<Enter>", Next::printer_commands_screen);
    expect_screen(h.screen, "printer_commands_out_of_range_code_is_reported_as_error5_after_the_codes_before_it");
    EXPECT_EQ(h.printed(), "AB");
}

TEST(PrinterCommands, MissingOrShortFileIsReported) {
    struct Case {
        bool present;
        std::string content;
        const char* error;
    } cases[] = {
        {false, "", "ERROR  53 "},
        {true, " 27 \r\n 15 \r\n", "ERROR  62 "},
    };
    for (const Case& c : cases) {
        Harness h;
        if (c.present) h.dir.write("PRTC2.DAT", c.content);
        h.run("<Enter>", Next::printer_commands_screen);
        EXPECT_EQ(h.text_at(21, 5, 10), c.error);
        EXPECT_EQ(h.printed(), "");
        // After a key the main menu follows.
        h.run("<Enter><Enter>", Next::printer_commands_screen);
        expect_screen(h.screen, "printer_commands_missing_or_short_file_is_reported");
    }
}

TEST(PrinterCommands, InterruptedEntryKeepsTheOldFileWhole) {
    Harness h;
    const std::string old = prtc_file({27, 15, 0, 0, 0, 0, 0, 0, 0}, {18, 0, 0, 0, 0, 0, 0, 0, 0});
    h.dir.write("PRTC2.DAT", old);
    // The keys run out after 11 of the 18 codes.
    h.run(std::string(enter_item) + repeat("5<Enter>", 11), Next::printer_commands_screen);
    EXPECT_TRUE(h.keys_ran_out);
    EXPECT_EQ(h.dir.read("PRTC2.DAT"), old);
    // Nothing half-written is left beside it.
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(h.dir.path())) {
        if (entry.path().filename().string().rfind("PRTC2.DAT", 0) == 0) ++files;
    }
    EXPECT_EQ(files, 1);
    // And the old codes are still the ones sent.
    h.run("<Enter>", Next::printer_commands_screen);
    EXPECT_EQ(h.printed(), std::string("\x1b\x0f") + std::string(7, '\0') + "\r\n");
}

TEST(PrinterCommands, WriteFailureLeavesTheOldFileAndIsReported) {
    Harness h;
    const std::string old = prtc_file({27, 15, 0, 0, 0, 0, 0, 0, 0}, {18, 0, 0, 0, 0, 0, 0, 0, 0});
    h.dir.write("PRTC2.DAT", old);
    std::filesystem::permissions(h.dir.path(), std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::remove);
    if (::access(h.dir.path().c_str(), W_OK) == 0)
        GTEST_SKIP() << "running with write access anyway";
    h.run(std::string(enter_item) + repeat("7<Enter>", 18), Next::printer_commands_screen);
    expect_screen(h.screen, "printer_commands_write_failure_leaves_the_old_file_and_is_reported");
    EXPECT_EQ(h.dir.read("PRTC2.DAT"), old);
}

}  // namespace
}  // namespace quirva
