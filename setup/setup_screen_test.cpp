#include "setup/setup_screen.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/program.hpp"
#include "platform/error.hpp"
#include "tests/golden_screen.hpp"
#include "tests/test_support.hpp"

namespace quirva {
namespace {

using testing::expect_screen;
using testing::Harness;

// A file whose four values the screen sets on every pass hold something else.
const std::vector<std::string> odd_values = {"ACME SUPPLY",
                                             "1 MAIN ST",
                                             "SPRINGFIELD, IL 62701",
                                             "",
                                             ".06",
                                             "N",
                                             "left over",
                                             "NET 30",
                                             "2/14/91",
                                             "5",
                                             "1001",
                                             "Y",
                                             "Y",
                                             "1",
                                             "2",
                                             "6",
                                             "7",
                                             "99"};

// Each empty answer keeps the item's value, so enters(11) passes through all items and stops at
// the choice question.
std::string enters(int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += "<Enter>";
    return s;
}

// One complete run of the screen, done in the constructor; the tests only look at what it left
// behind. The harness stays alive as a member, so screen, program and directory can still be read.
struct SetupRun {
    Harness h;
    // Stays at quit when the keys run out, so main_menu shows that the screen really returned.
    Next next = Next::quit;
    bool ran_out = false;

    explicit SetupRun(const std::string& script,
                      const std::vector<std::string>& file = odd_values) {
        h.dir.write("SETUP2.DAT", testing::setup_file_text(file));
        Program& p = h.start(script);
        // The screen edits what is already in memory and reads the file only for choice 2, so the
        // values must be loaded first.
        load_setup(p.setup, p.dir);
        try {
            next = run_setup_screen(p);
        } catch (const EndOfInput&) {
            ran_out = true;
        }
    }
    SetupRecord& setup() { return h.program->setup; }
    std::string saved() const { return h.dir.read("SETUP2.DAT"); }
};

TEST(SetupScreen, EnterOnEveryItemThenSaveChangesOnlyTheFixedValues) {
    SetupRun run(enters(11) + "1<Enter>");
    ASSERT_FALSE(run.ran_out);
    EXPECT_EQ(run.next, Next::main_menu);
    // The screen sets four values on every pass; the other fourteen must come back from the save
    // exactly as they were read.
    std::vector<std::string> expected = odd_values;
    expected[6] = "";    // reserved_7
    expected[11] = "N";  // address_spacing_flag
    expected[16] = "1";  // reserved_17
    expected[17] = "30";
    EXPECT_EQ(run.saved(), testing::setup_file_text(expected));
}

TEST(SetupScreen, LayoutOfTheItems) {
    SetupRun run(enters(11));
    ASSERT_TRUE(run.ran_out);
    const Harness& h = run.h;
    expect_screen(h.screen, "all_items_then_what_number");
    EXPECT_EQ(h.screen.cursor_row(), 23);
    EXPECT_EQ(h.screen.cursor_col(), 52);
}

TEST(SetupScreen, NextLabelWaitsForTheAnswer) {
    SetupRun run("NEW NAME<Enter>");
    ASSERT_TRUE(run.ran_out);
    expect_screen(run.h.screen, "item_2_asked");
    EXPECT_EQ(run.setup().return_name, "NEW NAME");
}

// Answers typed at one checked item (the items before and after take Enter) and the value it
// keeps, or "asked again" when the answers ran out at the item.
struct ItemCase {
    int item;
    std::string answers;
    std::string expected;  // empty: still asking
};

std::string& value_of(SetupRecord& s, int item) {
    switch (item) {
        case 6:
            return s.print_return_address;
        case 7:
            return s.address_line_feeds;
        case 10:
            return s.home_record_file;
        // Stands for item 11, the one remaining item in the cases.
        default:
            return s.laser_printer;
    }
}

// Items 6 and 11 look at the first character alone, so "no" gives N, but item 6 refuses " y" while
// item 11 stores "maybe" as typed. Item 7 has only an upper limit: 4.5 is asked again, while -3
// and abc are kept. Item 10 wants exactly one character from 1 to 5, so " 1" and 12 are refused.
TEST(SetupScreen, CheckedItems) {
    const ItemCase cases[] = {
        {6, "x<Enter> y<Enter>Yes<Enter>", "Y"},
        {6, "no<Enter>", "N"},
        {6, "<Enter>", "N"},  // the file holds N
        {6, "x<Enter>", ""},
        {6, " y<Enter>", ""},
        {7, "5<Enter>4.5<Enter>0<Enter>", "0"},
        {7, "abc<Enter>", "abc"},
        {7, "-3<Enter>", "-3"},
        {7, "4<Enter>", "4"},
        {7, "5<Enter>", ""},
        {7, "4.5<Enter>", ""},
        {10, "6<Enter>0<Enter> 1<Enter>3<Enter>", "3"},
        {10, "<Enter>", "1"},
        {10, "6<Enter>", ""},
        {10, " 1<Enter>", ""},
        {10, "12<Enter>", ""},
        {11, "maybe<Enter>", "maybe"},
        {11, "no<Enter>", "N"},
        {11, "yes<Enter>", "Y"},
        {11, "<Enter>", "Y"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("item " + std::to_string(c.item) + ": " + c.answers);
        // Enter on the later items, unless the answers leave the item still asking.
        SetupRun run(enters(c.item - 1) + c.answers +
                     (c.expected.empty() ? "" : enters(11 - c.item)));
        ASSERT_TRUE(run.ran_out);  // at the choice, or still at the item
        // Item 1 stands on row 4.
        int row = c.item + 3;
        if (c.expected.empty()) {
            // Still at the item: the next item's label is not drawn yet.
            EXPECT_EQ(run.h.text_at(row + 1, 1, 3), "   ");
            EXPECT_EQ(run.h.screen.cursor_row(), row);
            EXPECT_EQ(run.h.screen.cursor_col(), 43);
        } else {
            EXPECT_EQ(run.h.text_at(23, 37, 13), " What Number ");
            EXPECT_EQ(value_of(run.setup(), c.item), c.expected);
        }
    }
}

// A rate of 1 or more is most likely a percentage: the screen asks before it keeps it.
TEST(SetupScreen, RateOfOneOrMoreIsAskedAbout) {
    {
        // The question below the items waits for its answer, the cursor after it; the next
        // item is not drawn yet.
        SetupRun run(enters(4) + "5.5<Enter>");
        ASSERT_TRUE(run.ran_out);
        expect_screen(run.h.screen, "rate_question_asked");
        EXPECT_EQ(run.h.screen.cursor_row(), 16);
        EXPECT_EQ(run.h.screen.cursor_col(), 55);
    }
    {
        // An answer other than Y or N is blanked and asked again.
        SetupRun run(enters(4) + "5.5<Enter>maybe<Enter>");
        expect_screen(run.h.screen, "rate_question_asked");
    }
    {
        SetupRun run(enters(4) + "12<Enter>");
        expect_screen(run.h.screen, "rate_question_twelve");
    }
    {
        // Once answered, the question's row is empty again and item 6 is asked.
        SetupRun run(enters(4) + "12<Enter>Y<Enter>");
        expect_screen(run.h.screen, "rate_question_answered");
        EXPECT_EQ(run.h.screen.cursor_row(), 9);
    }
    struct Case {
        std::string answers;  // at item 5
        std::string kept;
    };
    const Case cases[] = {
        {"5.5<Enter>x<Enter>yes<Enter>", "5.5"},    // confirmed: kept as typed
        {"5.5<Enter>N<Enter>.055<Enter>", ".055"},  // asked again, the corrected rate
        {"5.5<Enter>n<Enter><Enter>", ".06"},       // asked again, Enter keeps the old one
        {"12%<Enter>Y<Enter>", "12%"},
        {"1<Enter>y<Enter>", "1"},
        {".99<Enter>", ".99"},  // below 1: no question
        {"0<Enter>", "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answers);
        SetupRun run(enters(4) + c.answers + enters(6) + "1<Enter>");
        ASSERT_FALSE(run.ran_out);
        EXPECT_EQ(run.setup().sales_tax_rate, c.kept);
        EXPECT_NE(run.saved().find("\"" + c.kept + "\"\r\n"), std::string::npos);
    }
}

TEST(SetupScreen, RejectedAnswersAreBlanked) {
    {
        SetupRun run(enters(5) + "xxxxxxxxxxx<Enter>");
        // 8 spaces from column 43; the rest of the answer stays until it is typed over.
        expect_screen(run.h.screen, "print_return_address_rejected");
    }
    {
        SetupRun run(enters(9) + "777777<Enter>");
        expect_screen(run.h.screen, "record_file_rejected");
    }
    {
        // Item 7 starts again from its label and value; nothing of the answer is left.
        SetupRun run(enters(6) + "99<Enter>");
        expect_screen(run.h.screen, "line_feeds_asked_again");
    }
}

TEST(SetupScreen, ChoiceAskedAgainUntilOneToFour) {
    SetupRun run(enters(11) + "0<Enter>");
    ASSERT_TRUE(run.ran_out);
    expect_screen(run.h.screen, "all_items_then_what_number");
    for (const char* answer : {"5", "abc", "-1", "4.5"}) {
        SCOPED_TRACE(answer);
        SetupRun again(enters(11) + answer + "<Enter><Enter>");
        ASSERT_TRUE(again.ran_out);
        expect_screen(again.h.screen, "all_items_then_what_number");  // no new pass
    }
}

TEST(SetupScreen, OtherAcceptedAnswerStartsOverKeepingTheEdits) {
    for (const char* answer : {"4", "1.5", "2x"}) {
        SetupRun run("NEW NAME<Enter>" + enters(10) + answer + "<Enter>");
        ASSERT_TRUE(run.ran_out) << answer;
        SCOPED_TRACE(answer);
        expect_screen(run.h.screen, "new_name_fresh_pass");  // a fresh pass at item 1
        EXPECT_EQ(run.saved(), testing::setup_file_text(odd_values)) << answer;
    }
    SetupRun saved("NEW NAME<Enter>" + enters(10) + "4<Enter>" + enters(11) + "1<Enter>");
    EXPECT_EQ(saved.next, Next::main_menu);
    EXPECT_EQ(saved.setup().return_name, "NEW NAME");
    EXPECT_NE(saved.saved().find("\"NEW NAME\"\r\n"), std::string::npos);
}

TEST(SetupScreen, StartOverDiscardsTheEdits) {
    SetupRun run("NEW NAME<Enter>" + enters(10) + "2<Enter>");
    ASSERT_TRUE(run.ran_out);
    EXPECT_EQ(run.setup().return_name, "ACME SUPPLY");
    expect_screen(run.h.screen, "fresh_pass");
    EXPECT_EQ(run.saved(), testing::setup_file_text(odd_values));
}

TEST(SetupScreen, MainMenuLeavesWithoutSaving) {
    // From the main menu: item 4, record file 3 on item 10, then "3".
    Harness h;
    h.run("<Down><Down><Down><Enter>" + enters(9) + "3<Enter><Enter>3<Enter>", Next::main_menu);
    ASSERT_TRUE(h.keys_ran_out);
    EXPECT_EQ(h.dir.read("SETUP2.DAT"), testing::standard_setup_text());
    expect_screen(h.screen, "main_menu_record_file_1");
    EXPECT_EQ(h.program->setup.home_record_file, "1");
}

TEST(SetupScreen, SaveFromTheMainMenuShowsTheNewRecordFile) {
    Harness h;
    h.run("<Down><Down><Down><Enter>" + enters(9) + "3<Enter><Enter>1<Enter>", Next::main_menu);
    ASSERT_TRUE(h.keys_ran_out);
    expect_screen(h.screen, "main_menu_record_file_3");
    EXPECT_NE(h.dir.read("SETUP2.DAT").find("\"3\"\r\n\"2\"\r\n\"6\"\r\n"), std::string::npos);
}

TEST(SetupScreen, LongValueWrapsToTheNextRowButIsTypedOnItsOwn) {
    std::vector<std::string> file = odd_values;
    file[0] = std::string(39, 'N');
    SetupRun run("", file);
    ASSERT_TRUE(run.ran_out);
    expect_screen(run.h.screen, "long_name_wrapped");
    EXPECT_EQ(run.h.screen.cursor_row(), 4);
    EXPECT_EQ(run.h.screen.cursor_col(), 43);

    file[0] = std::string(38, 'N');  // fits exactly
    SetupRun fits("", file);
    expect_screen(fits.h.screen, "long_name_fits");
}

TEST(SetupScreen, MissingFileAtStartOverIsReported) {
    Harness h;
    Program& p = h.start(enters(11) + "2<Enter>");
    load_setup(p.setup, p.dir);
    // Removed only after the first load, so that the reload for choice 2 is the one that fails.
    // The screen does not catch the error; it must reach the caller.
    std::filesystem::remove(h.dir.path() / "SETUP2.DAT");
    try {
        run_setup_screen(p);
        FAIL() << "no error";
    } catch (const BasicError& e) {
        EXPECT_EQ(e.number, error_number::file_not_found);
    }
}

}  // namespace
}  // namespace quirva
