// Answers typed over a value shown before, and answers longer than their row, on every
// screen that asks them: once an answer is ended the screen shows the value taken and
// nothing else, and no echo runs over a frame or onto another row.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "core/description_catalogue.hpp"
#include "core/document.hpp"
#include "tests/test_support.hpp"
#include "utilities/printer_commands.hpp"

namespace quirva {
namespace {

using testing::Harness;
using testing::setup_text_with;

std::string repeat(const std::string& keys, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += keys;
    return out;
}

// From the opening screen to main-menu item n.
std::string main_menu_item(int n) {
    return "<Enter>" + repeat("<Down>", n - 1) + "<Enter>";
}

std::string seventeen_lines(const std::string& first, const std::string& others) {
    std::string text = first + "\r\n";
    for (int k = 2; k <= 17; ++k) text += others + "\r\n";
    return text;
}

TEST(TypedOver, ShorterAnswerLeavesNothingOfTheOldValue) {
    struct Case {
        const char* what;
        std::function<void(Harness&)> prepare;
        std::string keys;
        int row, col;
        std::string shown;  // what the row shows there afterwards
    } cases[] = {
        {"setup screen: 12 Elm Rd over 12 Main Street",
         [](Harness& h) {
             h.dir.write("SETUP2.DAT", setup_text_with({{2, "12 Main Street"}}));
         },
         main_menu_item(4) + "<Enter>12 Elm Rd<Enter>", 5, 43, "12 Elm Rd      "},
        {"catalogue entry, then VIEW: 2 over the unit price 12.50",
         [](Harness& h) {
             h.dir.write(description_file_name, seventeen_lines("Bolt", " "));
             h.dir.write(price_file_name, seventeen_lines("12.50", " "));
         },
         main_menu_item(7) + "<Enter><Enter>2<Enter>" + repeat("<Enter>", 32) + "<Right><Enter>", 1,
         50, "Unit Price: 2    "},
        {"catalogue entry: Nut over the description Bolt washer",
         [](Harness& h) {
             h.dir.write(description_file_name, seventeen_lines("Bolt washer", " "));
             h.dir.write(price_file_name, seventeen_lines("1", " "));
         },
         main_menu_item(7) + "<Enter>Nut<Enter>", 1, 3, " 1 .Nut        "},
        {"printer codes: 1 over 27",
         [](Harness& h) {
             PrinterCommandSet set{{27, 15, 0, 0, 0, 0, 0, 0, 0}, {18, 0, 0, 0, 0, 0, 0, 0, 0}};
             h.dir.write("PRTC2.DAT", printer_commands_file_text(set));
         },
         main_menu_item(6) + "<Right><Right><Enter>1<Enter>", 8, 33, "1    15   0"},
        {"header date: 2/1 over 2/14/91", [](Harness&) {},
         main_menu_item(1) + "<Right><Enter>2/1<Enter>", 2, 9, "2/1     "},
        {"header terms: COD over NET 30", [](Harness&) {},
         main_menu_item(1) + "<Right><Enter><Enter><Enter>COD<Enter>", 3, 10, "COD    "},
    };
    for (const Case& c : cases) {
        Harness h;
        c.prepare(h);
        h.run(c.keys);
        EXPECT_TRUE(h.keys_ran_out) << c.what;
        EXPECT_EQ(h.text_at(c.row, c.col, static_cast<int>(c.shown.size())), c.shown)
            << c.what << "\n"
            << h.dump();
    }
}

TEST(PrinterCodes, EnterKeepsEachShownCode) {
    Harness h;
    PrinterCommandSet set{{27, 15, 1, 2, 3, 4, 5, 6, 12.6}, {18, 0, 0, 0, 0, 0, 0, 0, 7}};
    const std::string file = printer_commands_file_text(set);
    h.dir.write("PRTC2.DAT", file);
    // " ENTER Commands ", then the ON codes stand where they are typed.
    h.run(main_menu_item(6) + "<Right><Right><Enter>");
    EXPECT_EQ(h.text_at(8, 33, 44), "27   15   1    2    3    4    5    6    12.6");
    // Enter 18 times keeps all 18 codes; one code typed changes that one only.
    h.run(main_menu_item(6) + "<Right><Right><Enter>" + repeat("<Enter>", 18));
    EXPECT_EQ(h.dir.read("PRTC2.DAT"), file);
    EXPECT_EQ(h.text_at(10, 33, 42), "18   0    0    0    0    0    0    0    7 ");
    h.run(main_menu_item(6) + "<Right><Right><Enter><Enter>9<Enter>" + repeat("<Enter>", 16));
    set.on_codes[1] = 9;
    EXPECT_EQ(h.dir.read("PRTC2.DAT"), printer_commands_file_text(set));
    EXPECT_EQ(h.text_at(8, 33, 7), "27   9 ");
}

TEST(PrinterCodes, WithoutAFileEnterGivesZerosAndWritesIt) {
    Harness h;
    h.run(main_menu_item(6) + "<Right><Right><Enter>" + repeat("<Enter>", 18));
    EXPECT_EQ(h.dir.read("PRTC2.DAT"), repeat(" 0 \r\n", 18));
    EXPECT_EQ(h.text_at(12, 3, 24), "     Commands are saved!");
}

// An invoice with one line up to the totals menu.
const std::string invoice_to_totals =
    main_menu_item(1) + "<Right><Right><Enter>3<Enter>Widget<Enter>1.25<Enter>Y<Enter>M<Enter>" +
    "<Enter>";
const std::string message_item = "<Right><Right><Right><Right><Right><Enter>";

TEST(LongAnswers, MessageOfSeventyFiveCharactersStaysOnItsRow) {
    // 75 characters: the room from column 14 to the end mark at column 78 is 64.
    const std::string message = repeat("q", 60) + "0123456789ABCDE";
    auto count_q_outside_row_17 = [](const Harness& h) {
        int n = 0;
        for (int row = 1; row <= 25; ++row) {
            if (row == 17) continue;
            for (char c : h.row_cp437(row)) n += c == 'q';
        }
        return n;
    };
    {
        Harness h;  // while typing: the end of the message and the cursor show
        h.run(invoice_to_totals + message_item + message);
        EXPECT_EQ(h.text_at(17, 5, 9), "Message: ");
        EXPECT_EQ(h.text_at(17, 62, 16), "0123456789ABCDE ");
        EXPECT_EQ(h.text_at(17, 78, 1), "\xBA");  // the end mark stays
        EXPECT_EQ(h.screen.cursor_col(), 77);
        EXPECT_EQ(count_q_outside_row_17(h), 0) << h.dump();
    }
    {
        Harness h;  // ended: shown from its start inside the frame, kept whole
        h.run(invoice_to_totals + message_item + message + "<Enter>");
        EXPECT_EQ(h.program->document.totals.message, message);
        EXPECT_EQ(h.text_at(17, 14, 64), message.substr(0, 64));
        EXPECT_EQ(h.text_at(17, 78, 1), " ");  // the end mark is taken off as before
        EXPECT_EQ(h.text_at(17, 80, 1), "\xB3");
        EXPECT_EQ(count_q_outside_row_17(h), 0) << h.dump();
    }
    {
        Harness h;  // the ship-to and address screens show nothing of it; it prints whole
        h.run(invoice_to_totals + message_item + message + "<Enter>" +
              "<Enter><Enter>"  // totals Cont, ship-to
              "<Enter>JOHN SMITH<Enter>12 OAK LANE<Enter>SPRINGFIELD IL<Enter><Enter>");
        EXPECT_EQ(count_q_outside_row_17(h), 0) << h.dump();
        for (char c : h.row_cp437(17)) EXPECT_NE(c, 'q') << h.dump();
        h.run(invoice_to_totals + message_item + message + "<Enter>" +
              "<Enter><Enter>"
              "<Enter>JOHN SMITH<Enter>12 OAK LANE<Enter>SPRINGFIELD IL<Enter><Enter>"
              "<Enter><Enter><Enter><Enter>");  // CONTINUE, copies, pages, Print
        EXPECT_NE(h.printed().find(message), std::string::npos);
    }
}

TEST(LongAnswers, StayInsideTheirScreen) {
    const std::string long_text = repeat("~", 50);
    struct Case {
        const char* what;
        std::string keys;
        int row, first_col, last_col;  // where the answer may show
        bool shown_after = true;       // its row still shows it (the ship-to row is blanked)
    } cases[] = {
        {"setup name", main_menu_item(4) + long_text + "<Enter>", 4, 43, 80},
        {"catalogue price", main_menu_item(7) + "<Enter><Enter>" + long_text + "<Enter>", 1, 62,
         80},
        {"ship-to", invoice_to_totals + "<Enter>" + long_text + "<Enter>", 14, 14, 78, false},
        {"address line 2",
         invoice_to_totals + "<Enter><Enter><Enter>JOHN SMITH<Enter>" + long_text + "<Enter>", 11,
         34, 69},
        {"terms", main_menu_item(1) + "<Right><Enter><Enter><Enter>" + long_text + "<Enter>", 3, 10,
         71},
    };
    for (const Case& c : cases) {
        Harness h;
        h.dir.write(description_file_name, seventeen_lines("Bolt", " "));
        h.dir.write(price_file_name, seventeen_lines("1", " "));
        h.run(c.keys);
        if (c.shown_after) {
            EXPECT_EQ(h.text_at(c.row, c.first_col, 5), "~~~~~") << c.what << "\n" << h.dump();
        }
        for (int row = 1; row <= 25; ++row) {
            std::string text = h.row_cp437(row);
            for (int col = 1; col <= 80; ++col) {
                bool inside = row == c.row && col >= c.first_col && col <= c.last_col;
                if (!inside && text[static_cast<std::size_t>(col - 1)] == '~') {
                    ADD_FAILURE() << c.what << ": row " << row << ", column " << col << "\n"
                                  << h.dump();
                    row = 26;
                    break;
                }
            }
        }
    }
}

}  // namespace
}  // namespace quirva
