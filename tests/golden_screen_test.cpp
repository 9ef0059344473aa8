#include "tests/golden_screen.hpp"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cstdlib>

namespace quirva {
namespace {

using testing::Colours;
using testing::expect_screen;

Screen titled(const std::string& title) {
    Screen s;
    s.write_at(3, 5, title);
    return s;
}

TEST(GoldenScreen, SameScreenPasses) {
    expect_screen(titled("TITLE"), "titled", Colours::shown);
}

// A difference names the first differing row with both versions of it; a colour alone is a
// difference in the colour map.
TEST(GoldenScreen, DifferenceShowsTheFirstDifferingRow) {
    if (std::getenv("QUIRVA_UPDATE_GOLDEN")) GTEST_SKIP() << "the goldens are being written";
    EXPECT_NONFATAL_FAILURE(expect_screen(titled("TITEL"), "titled", Colours::shown),
                            "at row 3\n  expected: |    TITLE   ");
    EXPECT_NONFATAL_FAILURE(expect_screen(titled("TITEL"), "titled", Colours::shown),
                            "|\n  actual:   |    TITEL   ");
    Screen coloured;
    coloured.select_colours(15, 4);
    coloured.write_at(3, 5, "TITLE");
    EXPECT_NONFATAL_FAILURE(expect_screen(coloured, "titled", Colours::shown), "at colour key");
}

}  // namespace
}  // namespace quirva
