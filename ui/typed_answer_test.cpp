#include "ui/typed_answer.hpp"

#include <gtest/gtest.h>

#include "platform/error.hpp"
#include "platform/headless/key_script.hpp"

namespace quirva {
namespace {

std::string typed(const std::string& script, Screen* out = nullptr) {
    Screen screen;
    ScriptedKeys keys(script);
    screen.locate(5, 10);
    std::string answer = read_line(screen, keys);
    if (out) *out = screen;
    return answer;
}

TEST(TypedAnswer, EditingKeys) {
    struct Case {
        const char* script;
        const char* answer;
    } cases[] = {
        {"abc<Enter>", "abc"},
        {"abc<BS>d<Enter>", "abd"},
        {"abc<Left><Left>x<Enter>", "ax"},
        {"abc<Esc>xy<Enter>", "xy"},
        {"<BS><Esc><Enter>", ""},
        {"a,b \"c\"<Enter>", "a,b \"c\""},
        {"<Up><Down><Right>q<Enter>", "q"},
    };
    for (const auto& c : cases) EXPECT_EQ(typed(c.script), c.answer) << c.script;
}

TEST(TypedAnswer, EchoAndErase) {
    Screen screen;
    typed("hello<BS><BS><Enter>", &screen);
    EXPECT_EQ(screen.row_text(5).substr(9, 6), "hel   ");
    EXPECT_FALSE(screen.cursor_shown());
}

// A field of (5, 10) to (5, 19) showing `old`, answered with `script`; the screen is left
// as it was when the keys ran out or the answer ended.
struct FieldRun {
    Screen screen;
    std::string answer;
    bool ended = false;
};
FieldRun in_field(const std::string& old, const std::string& script) {
    FieldRun run;
    run.screen.write_at(5, 1, std::string(80, '|'));  // beyond the field: untouched
    run.screen.write_at(5, 10, std::string(10, ' '));
    run.screen.write_at(5, 10, old);
    ScriptedKeys keys(script);
    try {
        run.answer = read_over(run.screen, keys, {5, 10, 19, old.size()});
        run.ended = true;
    } catch (const EndOfInput&) {
    }
    return run;
}

TEST(TypedAnswer, TypedOverAnOldValue) {
    struct Case {
        const char* old;
        const char* script;
        const char* answer;
        const char* field;  // columns 10 to 19 once the answer is ended
    } cases[] = {
        {"12.50", "2<Enter>", "2", "2         "},       // nothing left of the old value
        {"12.50", "<Enter>", "", "12.50     "},         // Enter alone: it stays shown
        {"12.50", "99<Esc><Enter>", "", "12.50     "},  // all deleted: shown as it was
        {"12.50", "3.75<Enter>", "3.75", "3.75      "},
        {"12.50", "123456<BS><Enter>", "12345", "12345     "},
        {"", "abc<Enter>", "abc", "abc       "},
    };
    for (const auto& c : cases) {
        FieldRun run = in_field(c.old, c.script);
        ASSERT_TRUE(run.ended) << c.script;
        EXPECT_EQ(run.answer, c.answer) << c.script;
        EXPECT_EQ(run.screen.row_text(5).substr(9, 10), c.field) << c.script;
        EXPECT_EQ(run.screen.row_text(5).substr(0, 9), std::string(9, '|')) << c.script;
        EXPECT_EQ(run.screen.row_text(5).substr(19), std::string(61, '|')) << c.script;
    }
    // While typing, the rest of the old value is still there; a deleted character leaves a
    // blank.
    EXPECT_EQ(in_field("12.50", "2").screen.row_text(5).substr(9, 10), "22.50     ");
    EXPECT_EQ(in_field("12.50", "23<BS>").screen.row_text(5).substr(9, 10), "2 .50     ");
}

TEST(TypedAnswer, LongAnswerStaysOnItsRow) {
    const std::string long_answer = "abcdefghijklmnopqrstuvwxyz0123";  // 30 in a field of 10
    // While typing: its last 9 characters, the cursor in the field's last column.
    FieldRun typing = in_field("", long_answer);
    EXPECT_EQ(typing.screen.row_text(5).substr(9, 10), "vwxyz0123 ");
    EXPECT_EQ(typing.screen.cursor_row(), 5);
    EXPECT_EQ(typing.screen.cursor_col(), 19);
    EXPECT_TRUE(typing.screen.cursor_shown());
    // Deleting moves the shown part back.
    FieldRun shorter = in_field("", long_answer + "<BS><BS><BS>");
    EXPECT_EQ(shorter.screen.row_text(5).substr(9, 10), "stuvwxyz0 ");
    // Ended: kept whole, shown from its start; nothing beyond the field or on the next row.
    FieldRun ended = in_field("", long_answer + "<Enter>");
    ASSERT_TRUE(ended.ended);
    EXPECT_EQ(ended.answer, long_answer);
    EXPECT_EQ(ended.screen.row_text(5).substr(9, 10), "abcdefghij");
    EXPECT_EQ(ended.screen.row_text(5).substr(19), std::string(61, '|'));
    EXPECT_EQ(ended.screen.row_text(6), std::string(80, ' '));

    // At the cursor, the field runs to column 79: column 80 (the entry form's frame) and the
    // next row are never written.
    Screen screen;
    screen.write_at(3, 80, "|");
    ScriptedKeys keys(std::string(75, 'm') + "<Enter>");
    screen.locate(3, 14);
    EXPECT_EQ(read_line(screen, keys), std::string(75, 'm'));
    EXPECT_EQ(screen.row_text(3).substr(13), std::string(66, 'm') + "|");
    EXPECT_EQ(screen.row_text(4), std::string(80, ' '));
}

TEST(TypedAnswer, PromptThatFillsItsRowAnswersOnTheNext) {
    Screen screen;
    ScriptedKeys keys("ok<Enter>");
    screen.locate(7, 1);
    EXPECT_EQ(ask_line(screen, keys, std::string(80, 'P')), "ok");
    EXPECT_EQ(screen.row_text(8).substr(0, 3), "ok ");
}

TEST(TypedAnswer, AtMost255Characters) {
    EXPECT_EQ(typed(std::string(300, 'z') + "<Enter>").size(), 255u);
}

TEST(TypedAnswer, TextQuestionRules) {
    struct Case {
        const char* typed;
        const char* kept;
    } cases[] = {
        {"  spaced", "spaced"}, {"a,b", "a"}, {"\"a,b\" c", "a,b"},
        {"\"open", "open"},     {"", ""},     {" \"q\"", "q"},
    };
    for (const auto& c : cases) EXPECT_EQ(text_answer_of(c.typed), c.kept) << c.typed;
    Screen screen;
    ScriptedKeys keys("  4.5x<Enter>");
    screen.locate(1, 1);
    EXPECT_DOUBLE_EQ(ask_number(screen, keys, "N"), 4.5);
    EXPECT_EQ(screen.row_text(1).substr(0, 3), "N? ");
}

TEST(KeyScript, Parsing) {
    auto keys = parse_key_script("a<Enter><<\n<Esc><BS><Up><Down><Left><Right><Now>x");
    ASSERT_EQ(keys.size(), 10u);
    EXPECT_EQ(keys[0].key, Key::character('a'));
    EXPECT_EQ(keys[1].key, Key::character(13));
    EXPECT_EQ(keys[2].key, Key::character('<'));
    EXPECT_EQ(keys[3].key, Key::character(27));
    EXPECT_EQ(keys[4].key, Key::character(8));
    EXPECT_EQ(keys[5].key, keys::up);
    EXPECT_EQ(keys[8].key, keys::right);
    EXPECT_FALSE(keys[8].now);
    EXPECT_TRUE(keys[9].now);
    EXPECT_THROW(parse_key_script("<Bogus>"), std::invalid_argument);
    EXPECT_THROW(parse_key_script("a<Enter"), std::invalid_argument);
}

TEST(KeyScript, ReadWithoutWaitingSeesOnlyNowKeys) {
    ScriptedKeys keys("a<Now>b");
    EXPECT_TRUE(keys.read_key_now().is_none());
    EXPECT_EQ(keys.wait_key(), Key::character('a'));
    EXPECT_EQ(keys.read_key_now(), Key::character('b'));
    EXPECT_THROW(keys.wait_key(), EndOfInput);
}

TEST(Screen, WritingRules) {
    Screen s;
    s.select_colours(15, 1);
    s.write_at(3, 75, "abcdefgh");  // does not fit: starts on the next row
    EXPECT_EQ(s.row_text(3).substr(74), "      ");
    EXPECT_EQ(s.row_text(4).substr(0, 8), "abcdefgh");
    s.write_at(25, 70, std::string(20, 'z'));  // row 25 never scrolls: the rest is cut
    EXPECT_EQ(s.row_text(25).substr(69), std::string(11, 'z'));
    EXPECT_EQ(s.row_text(24), std::string(80, ' '));
    s.write_at(25, 1, std::string(80, 'y'));
    EXPECT_EQ(s.row_text(25), std::string(80, 'y'));
    EXPECT_EQ(s.row_text(1).substr(0, 1), " ");
    EXPECT_EQ(s.cell(4, 1).attr, 0x1f);
    s.select_foreground(20);  // blinking red keeps the background
    EXPECT_EQ(s.current_attribute(), 0x80 | 0x10 | 4);
    s.select_colours(0, 15);  // background 15 shows as 7
    EXPECT_EQ(s.current_attribute(), 0x70);
    s.show_cursor(true);
    s.locate(2, 2);
    EXPECT_FALSE(s.cursor_shown());  // positioning hides the cursor
    s.clear();
    EXPECT_EQ(s.cell(12, 40).attr, 0x70);
}

TEST(Screen, ACountIsDrawnInItsColoursBeforeTheNextWriteOrAtSettle) {
    Screen s;
    s.select_colours(14, 1);
    for (long c = 1; c <= 1000; ++c) s.count_at(23, 55, c);
    s.select_colours(7, 0);
    s.locate(5, 10);
    EXPECT_EQ(s.row_text(23).substr(54, 6), "      ") << "not drawn until shown";
    s.settle();
    EXPECT_EQ(s.row_text(23).substr(54, 6), " 1000 ");
    EXPECT_EQ(s.cell(23, 56).attr, 0x1e) << "the colours selected with the count";
    EXPECT_EQ(s.cursor_row(), 5);
    EXPECT_EQ(s.cursor_col(), 10);
    EXPECT_EQ(s.current_attribute(), 0x07);
    // A write after a count: the count first, so the write lands over it as it would have.
    s.count_at(23, 55, 7);
    s.write_at(23, 57, "X");
    EXPECT_EQ(s.row_text(23).substr(54, 6), " 7X00 ");
    s.count_at(2, 1, -42);
    s.clear();
    EXPECT_EQ(s.row_text(2).substr(0, 4), "    ") << "cleared after the count was drawn";
}

TEST(Screen, ColourOutOfRangeIs5) {
    Screen s;
    for (auto [fg, bg] : {std::pair{32.0, 1.0}, {-1.0, 1.0}, {1.0, 16.0}, {1.0, -1.0}}) {
        try {
            s.select_colours(fg, bg);
            ADD_FAILURE() << fg << "," << bg;
        } catch (const BasicError& e) {
            EXPECT_EQ(e.number, 5);
        }
    }
    s.select_colours(31.4, 15.4);  // rounded to the nearest whole number
    EXPECT_EQ(s.current_attribute(), 0x80 | 0x70 | 0x0f);
}

}  // namespace
}  // namespace quirva
