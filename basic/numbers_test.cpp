/*
 * Pins the exact text and rounding of the shared number rules, one table of inputs and expected
 * results per rule. Strings are compared whole, so leading blanks, signs and trailing spaces
 * count. The two money functions differ on negative half cents: money_pattern rounds them away
 * from zero, round_to_cents towards it.
 */
#include "basic/numbers.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace quirva {
namespace {

TEST(NumericValue, TakesTheLeadingDecimalNumber) {
    struct Case {
        const char* text;
        double value;
    } cases[] = {
        {"", 0},    {"abc", 0},      {"   42", 42},       {".0775", 0.0775},
        {"3x", 3},  {"-2.5e", -2.5}, {"12 Oak Lane", 12}, {"1,250", 1},
        {" -0", 0}, {"1e3", 1000},   {"+7", 7},           {"-", 0},
        {".", 0},   {"2.5.1", 2.5},  {"0012", 12},
    };
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(numeric_value(c.text), c.value) << c.text;
}

TEST(NumberText, LeadingSpaceOrSignAndNoRounding) {
    struct Case {
        double value;
        const char* stored;
    } cases[] = {
        {42, " 42"},     {-1.5, "-1.5"},        {0, " 0"},
        {3.75, " 3.75"}, {3 * 0.333, " 0.999"}, {1001, " 1001"},
        {12.6, " 12.6"}, {0.1 + 0.2, " 0.3"},   {1250, " 1250"},
    };
    // Fifteen significant digits hide binary noise: 0.1 + 0.2 is stored slightly above 0.3 but
    // must read " 0.3".
    for (const auto& c : cases) EXPECT_EQ(number_text(c.value), c.stored) << c.value;
    EXPECT_EQ(number_print(53), " 53 ");
    EXPECT_EQ(number_print(-7), "-7 ");
}

TEST(NumberText, WholeNumberPrintIsNumberPrintOfTheSameValue) {
    for (long v : {0L, 1L, 9L, 10L, 999L, 1000L, 32767L, -1L, -42L, 2147483647L}) {
        EXPECT_EQ(WholeNumberPrint(v).text(), number_print(static_cast<double>(v))) << v;
    }
    // number_print cannot serve as the reference here, because its 15 digits are too few for the
    // lowest 64-bit long; std::to_string gives them all.
    EXPECT_EQ(WholeNumberPrint(std::numeric_limits<long>::min()).text(),
              "-" + std::to_string(std::numeric_limits<long>::min()).substr(1) + " ");
}

TEST(MoneyPattern, TenPositionsCommasAndHalfUpCents) {
    struct Case {
        double value;
        const char* shown;
    } cases[] = {
        {3 * 1.25, "      3.75"},
        {0.1, "      0.10"},
        {0, "      0.00"},
        {0.999, "      1.00"},
        {12500, " 12,500.00"},
        {0.728625, "      0.73"},
        {10.778625, "     10.78"},
        {2.675, "      2.68"},
        {-3.5, "     -3.50"},
        {999999.99, "999,999.99"},
        {-99999.99, "-99,999.99"},
        {1234567.5, "%1,234,567.50"},
        {-999999.99, "%-999,999.99"},
        {1000, "  1,000.00"},
        {-0.001, "      0.00"},
        {0.005, "      0.01"},
        {999999.995, "%1,000,000.00"},
        {0.00499999999999, "      0.00"},  // rounded once, on its own digits
        {1e15, "%1,000,000,000,000,000.00"},
        {-0.625, "     -0.63"},
    };
    // 999999.995 rounds to 100 cents, which carries through every 9 to 1,000,000.00; that is 12
    // characters, over the ten positions, hence the "%". -0.001 rounds to zero and so loses its
    // sign.
    for (const auto& c : cases) EXPECT_EQ(money_pattern(c.value), c.shown) << c.value;
}

TEST(WholeNumber, RoundsHalfToEven) {
    struct Case {
        double value;
        long whole;
    } cases[] = {{1.5, 2}, {2.5, 2}, {3.5, 4}, {-1.5, -2}, {0.4, 0}, {1000, 1000}, {2.51, 3}};
    // Ties go to the even neighbour, so 2.5 gives 2 and 3.5 gives 4, while 2.51 is past the tie
    // and gives 3.
    for (const auto& c : cases) EXPECT_EQ(whole_number(c.value), c.whole) << c.value;
}

TEST(RoundToCents, HalfCentsGoUp) {
    EXPECT_DOUBLE_EQ(round_to_cents(2.50 * 0.25), 0.63);
    // -0.625 is an exact half cent and moves up to -0.62; -1.006 below is past the half and
    // becomes -1.01.
    EXPECT_DOUBLE_EQ(round_to_cents(2.50 * -0.25), -0.62);
    EXPECT_DOUBLE_EQ(round_to_cents(3.5), 3.5);
    EXPECT_DOUBLE_EQ(round_to_cents(35 * 0.1), 3.5);
    EXPECT_DOUBLE_EQ(round_to_cents(-1.006), -1.01);
}

}  // namespace
}  // namespace quirva
