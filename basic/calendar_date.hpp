#pragma once
// A day of the calendar (proleptic Gregorian), as the books count: the document's own date,
// the due date of money owed, the days between two dates.
#include <optional>
#include <string>
#include <string_view>

namespace quirva {

struct CalendarDate {
    int year = 1970;
    int month = 1;  // 1 to 12
    int day = 1;    // 1 to the month's length

    // "YYYY-MM-DD" naming a real day; nothing else.
    static std::optional<CalendarDate> from_iso(std::string_view text);
    // A date as typed at the document's header, in the forms the header's help shows and
    // the program's own date: "Dec 21 2026" (the month's name or its first three letters,
    // any letter case, a comma after the day allowed), "12/21/26", "12/21/2026",
    // "12-21-2026". A two-digit year 00-69 is 2000-2069, 70-99 is 1970-1999. Blanks around
    // the date are ignored; anything else, or a day the calendar does not have, reads as
    // no date.
    static std::optional<CalendarDate> from_typed(std::string_view text);
    // The days since 1970-01-01 (negative before), and back.
    long serial() const;
    static CalendarDate from_serial(long days);

    std::string iso() const;  // "YYYY-MM-DD"
    CalendarDate plus_days(long days) const { return from_serial(serial() + days); }
    // Days from `earlier` to this date: positive when this one is later.
    long days_since(const CalendarDate& earlier) const { return serial() - earlier.serial(); }

    friend bool operator==(const CalendarDate&, const CalendarDate&) = default;
    friend auto operator<=>(const CalendarDate&, const CalendarDate&) = default;
};

int days_in_month(int year, int month);

}  // namespace quirva
