#include "utilities/manual_reader.hpp"

#include <gtest/gtest.h>

#include "core/program.hpp"
#include "tests/golden_screen.hpp"
#include "tests/test_support.hpp"

namespace quirva {
namespace {

using testing::Colours;
using testing::expect_screen;

using testing::Harness;

// A text file of `count` lines "Line 1", "Line 2", ... with CR LF line ends.
std::string numbered_lines(int count, const std::string& prefix = "Line ") {
    std::string text;
    for (int i = 1; i <= count; ++i) text += prefix + std::to_string(i) + "\r\n";
    return text;
}

// What the printer receives for lines `first` to `last` of numbered_lines.
std::string printed_lines(int first, int last, const std::string& prefix = "Line ") {
    // The same text as the file has, since each line is printed unchanged and followed by CR LF.
    std::string bytes;
    for (int i = first; i <= last; ++i) bytes += prefix + std::to_string(i) + "\r\n";
    return bytes;
}

// 39 characters long, the length given to text_at wherever this line is compared.
const std::string pause_line = "Press any key to continue. ESC to Quit.";
// Spelt out apart from page_gap_lines, so a change of that constant makes the tests fail.
const std::string six_empty_lines = std::string("\r\n\r\n\r\n\r\n\r\n\r\n");

bool on_opening_screen(const Harness& h) {
    return h.text_at(3, 21, 42) == " THE QUIRVA INVOICE AND STATEMENT PROGRAM ";
}
bool on_main_menu(const Harness& h) {
    return h.text_at(6, 30, 20) == " THE QUIRVA PROGRAM ";
}

// Leading spaces stay. In a blank row find_last_not_of returns npos, and npos + 1 wraps to 0,
// which gives an empty string.
std::string trimmed_row(const Harness& h, int row) {
    std::string text = h.row_cp437(row);
    return text.substr(0, text.find_last_not_of(' ') + 1);
}

TEST(ReadManual, ThirtyLinesMakeTwoPagesThenTheOpeningScreen) {
    Harness h;
    h.dir.write("MANUAL2.DAT", numbered_lines(30));
    h.run("", Next::read_manual);
    for (int row = 1; row <= 21; ++row)
        EXPECT_EQ(trimmed_row(h, row), "Line " + std::to_string(row));
    EXPECT_EQ(trimmed_row(h, 22), "");
    expect_screen(h.screen, "read_manual_thirty_lines_make_two_pages_then_the_opening_screen");

    h.run("x", Next::read_manual);
    for (int row = 1; row <= 9; ++row) {
        EXPECT_EQ(trimmed_row(h, row), "Line " + std::to_string(row + 21));
    }
    for (int row = 10; row <= 22; ++row) EXPECT_EQ(trimmed_row(h, row), "") << row;
    expect_screen(h.screen, "read_manual_thirty_lines_make_two_pages_then_the_opening_screen_2");

    h.run("xy", Next::read_manual);
    EXPECT_TRUE(on_opening_screen(h));
}

TEST(ReadManual, ExactlyOnePageShowsAnEmptyPageBeforeTheOpeningScreen) {
    Harness h;
    h.dir.write("MANUAL2.DAT", numbered_lines(21));
    h.run("x", Next::read_manual);
    for (int row = 1; row <= 22; ++row) EXPECT_EQ(trimmed_row(h, row), "") << row;
    expect_screen(h.screen, "read_manual_exactly_one_page_shows_an_empty_page_before_the_opening_screen");
    h.run("xy", Next::read_manual);
    EXPECT_TRUE(on_opening_screen(h));
}

TEST(ReadManual, LinesAreTakenWholeWithCommasQuotesAndEmptyLines) {
    Harness h;
    // A reader of separate values would split at the commas and drop the quotes. The last line has
    // no line end and must still appear.
    h.dir.write("MANUAL2.DAT",
                "  Indented, with \"quotes\", and commas\r\n\r\nlast line, no line end");
    h.run("", Next::read_manual);
    EXPECT_EQ(trimmed_row(h, 1), "  Indented, with \"quotes\", and commas");
    EXPECT_EQ(trimmed_row(h, 2), "");
    EXPECT_EQ(trimmed_row(h, 3), "last line, no line end");
    EXPECT_EQ(trimmed_row(h, 4), "");
}

TEST(ReadManual, EscAtAnyPauseReturnsToTheOpeningScreen) {
    for (const char* script : {"<Esc>", "x<Esc>", "xx<Esc>"}) {
        Harness h;
        // 100 lines need five pages, so all three scripts press Esc before the end and it is Esc
        // alone that leaves.
        h.dir.write("MANUAL2.DAT", numbered_lines(100));
        h.run(script, Next::read_manual);
        EXPECT_TRUE(on_opening_screen(h)) << script;
    }
}

TEST(ReadManual, LongManualLeadsToTheMainMenuAfter29Pages) {
    Harness h;
    h.dir.write("MANUAL2.DAT", numbered_lines(700));
    h.run(std::string(28, 'x'), Next::read_manual);
    EXPECT_EQ(trimmed_row(h, 1), "Line 589");
    EXPECT_EQ(trimmed_row(h, 21), "Line 609");
    h.run(std::string(29, 'x'), Next::read_manual);
    EXPECT_TRUE(on_main_menu(h));
}

TEST(ReadManual, MissingManualIsError53ThenTheMainMenu) {
    Harness h;
    h.run("", Next::read_manual);
    expect_screen(h.screen, "read_manual_missing_manual_is_error53_then_the_main_menu");
    h.run("x", Next::read_manual);
    EXPECT_TRUE(on_main_menu(h));
}

TEST(PrintManual, DotMatrixGetsSixEmptyLinesAfterEachFullPage) {
    Harness h;
    h.dir.write("MANUAL2.DAT", numbered_lines(130));
    // The printing waits for a key after each page.
    h.run("N<Enter>", Next::print_manual);
    EXPECT_EQ(h.printed(), printed_lines(1, 60) + six_empty_lines);
    expect_screen(h.screen, "print_manual_dot_matrix_gets_six_empty_lines_after_each_full_page");
    EXPECT_EQ(trimmed_row(h, 21), "");  // the question is gone; only the pause line shows
    EXPECT_EQ(trimmed_row(h, 1), "");

    Harness full;
    full.dir.write("MANUAL2.DAT", numbered_lines(130));
    full.run("N<Enter>ab", Next::print_manual);
    EXPECT_EQ(full.printed(), printed_lines(1, 60) + six_empty_lines + printed_lines(61, 120) +
                                  six_empty_lines + printed_lines(121, 130));
    expect_screen(full.screen, "print_manual_dot_matrix_gets_six_empty_lines_after_each_full_page_2");
    full.run("N<Enter>abc", Next::print_manual);
    EXPECT_TRUE(on_opening_screen(full));
}

TEST(PrintManual, LaserPrinterGetsNoEmptyLinesBetweenPages) {
    for (const char* answer : {"Y", "y"}) {
        Harness h;
        h.dir.write("MANUAL2.DAT", numbered_lines(130));
        h.run(std::string(answer) + "<Enter>abc", Next::print_manual);
        EXPECT_EQ(h.printed(), printed_lines(1, 130)) << answer;
        EXPECT_TRUE(on_opening_screen(h));
    }
}

TEST(PrintManual, QuestionIsAskedUntilAnsweredYOrN) {
    Harness h;
    h.dir.write("MANUAL2.DAT", numbered_lines(3));
    const std::string prompt = "Are you printing with a HP LaserJet or a HP DeskJet ?  Y/N  ";
    h.run("yes<Enter> Y<Enter>", Next::print_manual);
    expect_screen(h.screen, "print_manual_question_is_asked_until_answered_y_or_n");
    EXPECT_EQ(h.printed(), "");
    h.run("yes<Enter> Y<Enter>n<Enter>", Next::print_manual);
    EXPECT_EQ(h.printed(), printed_lines(1, 3));
    expect_screen(h.screen, "print_manual_question_is_asked_until_answered_y_or_n_2");
}

TEST(PrintManual, StopsAfter600LinesForTheMainMenu) {
    Harness h;
    h.dir.write("MANUAL2.DAT", numbered_lines(650));
    // Ten pages of 60 lines reach the limit, and the key at the tenth pause leaves with 50 lines
    // unprinted. Y keeps empty lines out of the comparison.
    h.run("Y<Enter>" + std::string(10, 'x'), Next::print_manual);
    EXPECT_EQ(h.printed(), printed_lines(1, 600));
    EXPECT_TRUE(on_main_menu(h));
}

TEST(PrintManual, EscAfterTheFirstPageStopsThePrinting) {
    Harness h;
    h.dir.write("MANUAL2.DAT", numbered_lines(130));
    h.run("N<Enter><Esc>", Next::print_manual);
    // The empty lines go out before the pause, so Esc comes too late to stop them.
    EXPECT_EQ(h.printed(), printed_lines(1, 60) + six_empty_lines);
    EXPECT_TRUE(on_opening_screen(h));
}

TEST(OrderForm, PrintsTheFormThenEmptyLinesOrAFormFeed) {
    struct Case {
        const char* answer;
        std::string tail;
    } cases[] = {
        {"N", std::string(19 * 2, ' ')},
        {"n", std::string(19 * 2, ' ')},
        {"Y", "\x0c"},
        {"y", "\x0c"},
    };
    for (auto& c : cases) {
        // A tail starting with a space becomes nineteen CR LF pairs, the feed after answer N; the
        // form feed tail stays as it is.
        if (c.tail[0] == ' ') {
            c.tail.clear();
            for (int i = 0; i < 19; ++i) c.tail += "\r\n";
        }
        Harness h;
        h.dir.write("ORDER2", numbered_lines(47, "Order line "));
        h.run(std::string(c.answer) + "<Enter>", Next::order_form);
        EXPECT_EQ(h.printed(), printed_lines(1, 47, "Order line ") + c.tail) << c.answer;
        EXPECT_TRUE(on_opening_screen(h)) << c.answer;
    }
}

TEST(OrderForm, AnswerOtherThanYOrNClearsTheScreenAndAsksAgain) {
    Harness h;
    h.dir.write("ORDER2", numbered_lines(2));
    const std::string prompt = " Are you printing with a Laser Printer ? Y/N ";
    h.run("yes<Enter>", Next::order_form);
    // The prompt starts in column 5, hence four spaces, and trimming takes its final space.
    // Nothing after it shows that the typed "yes" was cleared.
    EXPECT_EQ(trimmed_row(h, 21), "    " + prompt.substr(0, prompt.size() - 1));
    EXPECT_EQ(h.printed(), "");
    h.run("yes<Enter>Y<Enter>", Next::order_form);
    EXPECT_EQ(h.printed(), printed_lines(1, 2) + "\x0c");
}

TEST(OrderForm, PrintsAtMost50Lines) {
    Harness h;
    h.dir.write("ORDER2", numbered_lines(60));
    h.run("Y<Enter>", Next::order_form);
    // The ten lines over the limit are dropped, and the form feed still follows.
    EXPECT_EQ(h.printed(), printed_lines(1, 50) + "\x0c");
}

TEST(OrderForm, MissingOrEmptyFormIsReported) {
    struct Case {
        bool present;
        const char* error;
    } cases[] = {{false, "ERROR  53 "}, {true, "ERROR  62 "}};
    for (const Case& c : cases) {
        Harness h;
        if (c.present) h.dir.write("ORDER2", "");
        h.run("N<Enter>", Next::order_form);
        EXPECT_EQ(h.text_at(21, 5, 10), c.error);
        // Both errors come before the first line is printed, so even the empty lines of answer N
        // are not sent.
        EXPECT_EQ(h.printed(), "");
    }
}

}  // namespace
}  // namespace quirva
