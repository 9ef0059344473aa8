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
