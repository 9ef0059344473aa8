/*
 * Compares CalendarDate's results with dates known beforehand. Typed header text goes through
 * from_typed and is judged by the ISO form that comes back, while from_iso, the serial number and
 * the comparison operators are checked directly. Since plus_days and days_since both work through
 * serial, a change to that count shows up in several checks at once.
 */
#include "basic/calendar_date.hpp"

#include <gtest/gtest.h>

namespace quirva {
namespace {

TEST(CalendarDate, ReadsTheHeadersDateFormsAndNothingElse) {
    const std::pair<const char*, const char*> cases[] = {
        {"Dec 21 2026", "2026-12-21"},
        {"dec 21, 2026", "2026-12-21"},
        {"December 21 2026", "2026-12-21"},
        {"Feb 14 1991", "1991-02-14"},
        {"12/21/26", "2026-12-21"},
        {"2/14/91", "1991-02-14"},
        {"12/21/2026", "2026-12-21"},
        {"12-20-2026", "2026-12-20"},  // as the program shows today's date
        {"  1/1/70 ", "1970-01-01"},
        {"1/1/69", "2069-01-01"},
        {"Feb 29 2028", "2028-02-29"},
        // Not a date: kept as typed, with no calendar date.
        {"Feb 29 2027", ""},
        {"2/30/26", ""},
        {"13/01/2026", ""},
        {"Dez 21 2026", ""},
        {"De 21 2026", ""},
        {"12/21/202", ""},
        {"12/21-2026", ""},
        {"12/21/2026x", ""},
        {"123/1/2026", ""},
        {"end of month", ""},
        {"", ""},
        {"2026-12-21", ""},
    };
    for (const auto& [typed, iso] : cases) {
        auto date = CalendarDate::from_typed(typed);
        // An empty iso in the table stands for a refused text, so accepted and refused cases share
        // one comparison.
        EXPECT_EQ(date ? date->iso() : "", iso) << "'" << typed << "'";
    }
}

TEST(CalendarDate, IsoFormAndDayArithmetic) {
    EXPECT_EQ(CalendarDate::from_iso("2026-12-21"), (CalendarDate{2026, 12, 21}));
    for (const char* bad : {"2026-02-29", "2026-13-01", "2026-1-01", "2026/12/21", "", "0000-01-01"}) {
        EXPECT_FALSE(CalendarDate::from_iso(bad)) << bad;
    }
    CalendarDate d{2026, 12, 21};
    EXPECT_EQ(d.plus_days(15).iso(), "2027-01-05");
    // December 21 is day 355 of 2026, so 355 days back is the last day of 2025.
    EXPECT_EQ(d.plus_days(-355).iso(), "2025-12-31");
    EXPECT_EQ((CalendarDate{2028, 2, 28}).plus_days(1).iso(), "2028-02-29");
    // A century year is leap only when 400 divides it: 2100 is not, 2000 is.
    EXPECT_EQ((CalendarDate{2100, 2, 28}).plus_days(1).iso(), "2100-03-01");
    EXPECT_EQ((CalendarDate{2000, 2, 28}).plus_days(1).iso(), "2000-02-29");
    EXPECT_EQ((CalendarDate{2027, 3, 31}).days_since(CalendarDate{2027, 1, 1}), 89);
    EXPECT_EQ((CalendarDate{1970, 1, 1}).serial(), 0);
    EXPECT_EQ((CalendarDate{1969, 12, 31}).serial(), -1);
    EXPECT_LT((CalendarDate{2026, 12, 31}), (CalendarDate{2027, 1, 1}));
    // Every day of a span round-trips through its serial number.
    for (long n = -800; n < 800; ++n) {
        // Steps of 37 days run from 1943 to 2105, crossing serial 0 and February 2100.
        long serial = CalendarDate{2024, 2, 29}.serial() + n * 37;
        EXPECT_EQ(CalendarDate::from_serial(serial).serial(), serial);
    }
}

}  // namespace
}  // namespace quirva
