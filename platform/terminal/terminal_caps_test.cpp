/*
 * Compares TerminalCaps::param with curses' tiparm, byte for byte, on capability strings read from
 * the terminfo entries of several terminal types. The one test loads each type through for_type,
 * skips a type that is not known and a capability that came back empty, and runs the rest over a
 * grid of parameters.
 */
#include "platform/terminal/terminal_caps.hpp"

#include <curses.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>

namespace quirva {
namespace {

// The program fills in the simple parameterised strings itself; curses' tiparm, the
// interpreter of every terminfo string, must give the same bytes for each of them.
TEST(TerminalCaps, ParametersAreFilledInAsCursesDoes) {
    int types_checked = 0;
    for (const char* type :
         {"xterm-256color", "xterm", "tmux-256color", "screen", "screen-256color", "linux", "vt100",
          "vte-256color", "putty-256color", "rxvt", "ansi"}) {
        SCOPED_TRACE(type);
        ::setenv("QUIRVA_TERMINAL_REP", "1", 1);  // rep too
        TerminalCaps caps;
        bool known = TerminalCaps::for_type(type, caps);
        ::unsetenv("QUIRVA_TERMINAL_REP");
        if (!known) continue;
        ++types_checked;
        for (const std::string* cap :
             {&caps.column_address, &caps.row_address, &caps.parm_right_cursor,
              &caps.parm_left_cursor, &caps.parm_down_cursor, &caps.parm_up_cursor,
              &caps.erase_chars, &caps.parm_ich}) {
            if (cap->empty()) continue;
            // Entries that use %i send one more than they are given, so 9 and 99 also cover the
            // step to another digit: 9 goes out as 10.
            for (int n : {0, 1, 2, 9, 10, 24, 79, 99, 100, 254, 1000}) {
                const char* curses = tiparm(cap->c_str(), n);
                ASSERT_NE(curses, nullptr) << *cap;
                EXPECT_EQ(TerminalCaps::param(*cap, n), curses) << *cap << " " << n;
            }
        }
        for (const std::string* cap : {&caps.cursor_address, &caps.repeat_char}) {
            if (cap->empty()) continue;
            for (int a : {0, 1, 9, 24, 99, int{'x'}}) {
                for (int b : {0, 1, 9, 10, 79, 99, 100, 300}) {
                    const char* curses = tiparm(cap->c_str(), a, b);
                    ASSERT_NE(curses, nullptr) << *cap;
                    EXPECT_EQ(TerminalCaps::param(*cap, a, b), curses) << *cap;
                }
            }
        }
    }
    // Without this the test would pass on a machine where every type was skipped.
    EXPECT_GT(types_checked, 0);
}

}  // namespace
}  // namespace quirva
