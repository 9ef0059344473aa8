/*
 * Runs translate_key over a table of curses reports and compares each result with the expected
 * Key. The rows cover named keys, control characters, typed characters that need conversion, and
 * input that must give the empty key.
 */
#include "platform/terminal/key_translation.hpp"

#include <curses.h>
#include <gtest/gtest.h>

namespace quirva {
namespace {

TEST(TerminalKeys, WhatTheTerminalSendsBecomesThePcKey) {
    struct Case {
        const char* name;
        bool function_key;
        std::uint32_t code;
        Key key;
    };
    // Enter and Backspace each arrive in three forms that must come out alike. Their results are
    // written as the numbers 13 and 8, so a changed constant in keys would show up here. F1 and
    // F10 are the two ends of the function key range, and F12 lies beyond it.
    const Case cases[] = {
        {"cursor up", true, KEY_UP, keys::up},
        {"cursor down", true, KEY_DOWN, keys::down},
        {"cursor left", true, KEY_LEFT, keys::left},
        {"cursor right", true, KEY_RIGHT, keys::right},
        {"keypad Enter", true, KEY_ENTER, Key::character(13)},
        {"carriage return", false, '\r', Key::character(13)},
        {"line feed", false, '\n', Key::character(13)},
        {"Backspace as curses names it", true, KEY_BACKSPACE, Key::character(8)},
        {"Backspace as DEL", false, 127, Key::character(8)},
        {"Backspace as ^H", false, 8, Key::character(8)},
        {"Escape", false, 27, Key::character(27)},
        {"Ctrl-C is only a key", false, 3, Key::character(3)},
        {"a letter", false, 'q', Key::character('q')},
        {"e acute", false, 0x00E9, Key::character(0x82)},
        {"pound sign", false, 0x00A3, Key::character(0x9C)},
        {"a box line", false, 0x2550, Key::character(0xCD)},
        {"no CP437 form: euro sign", false, 0x20AC, Key{}},
        {"no CP437 form: a CJK character", false, 0x4E2D, Key{}},
        {"NUL", false, 0, Key{}},
        {"Home", true, KEY_HOME, Key::extended(71)},
        {"Delete", true, KEY_DC, Key::extended(83)},
        {"F1", true, static_cast<std::uint32_t>(KEY_F(1)), Key::extended(59)},
        {"F10", true, static_cast<std::uint32_t>(KEY_F(10)), Key::extended(68)},
        {"F12: no PC key here", true, static_cast<std::uint32_t>(KEY_F(12)), Key{}},
        {"mouse: nothing", true, KEY_MOUSE, Key{}},
    };
    for (const Case& c : cases) {
        Key got = translate_key(c.function_key, c.code);
        // A mismatch does not stop the loop, so one run reports every failing row; the name tells
        // which one, and the kind and code show what came back instead.
        EXPECT_EQ(got, c.key) << c.name << ": got kind " << int(got.kind) << " code "
                              << int(got.code);
    }
}

}  // namespace
}  // namespace quirva
