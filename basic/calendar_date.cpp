/*
 * Reads calendar dates from ISO text or from what a user typed, writes them as ISO, and converts
 * them to day numbers and back. Both ways of reading end in one range check, so a date they return
 * exists and lies in the years 1 to 9999; other text gives nullopt. Typed text goes by its first
 * character to a reader for numbers or for month names, and both move a shared position through
 * the text. Day numbers count from 1970-01-01, so adding days or taking a difference is plain
 * arithmetic.
 */
#include "basic/calendar_date.hpp"

#include <array>
#include <cstdio>

namespace quirva {

namespace {

bool is_leap(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// The month is tested before its length is looked up. For 2027-02-30 the length is 28, so the
// result is nullopt.
std::optional<CalendarDate> checked(int year, int month, int day) {
    if (year < 1 || year > 9999 || month < 1 || month > 12) return std::nullopt;
    if (day < 1 || day > days_in_month(year, month)) return std::nullopt;
    return CalendarDate{year, month, day};
}

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// Reads 1 to `max` digits at `at`.
std::optional<int> digits(std::string_view t, std::size_t& at, std::size_t max,
                          std::size_t* count = nullptr) {
    std::size_t start = at;
    int value = 0;
    while (at < t.size() && at - start < max && is_digit(t[at]))
        value = value * 10 + (t[at++] - '0');
    // A digit left over after max is a failure, not a stopping point: 123 read with a max of 2
    // gives nullopt, not 12. The position may have moved by then, so callers give up.
    if (at == start || (at < t.size() && is_digit(t[at]))) return std::nullopt;
    if (count) *count = at - start;
    return value;
}

std::string_view trimmed(std::string_view t) {
    while (!t.empty() && (t.front() == ' ' || t.front() == '\t')) t.remove_prefix(1);
    while (!t.empty() && (t.back() == ' ' || t.back() == '\t')) t.remove_suffix(1);
    return t;
}

char lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

int year_of(int typed, std::size_t count) {
    // Two digits turn at 70: 69 is 2069 and 70 is 1970. The count is needed because 0027, typed in
    // full, stays the year 27.
    if (count == 2) return typed < 70 ? 2000 + typed : 1900 + typed;
    return typed;
}

std::optional<CalendarDate> numeric(std::string_view t) {
    std::size_t at = 0;
    auto month = digits(t, at, 2);
    if (!month || at >= t.size() || (t[at] != '/' && t[at] != '-')) return std::nullopt;
    // Month comes first, and the second separator must equal this one, so 03/30-27 is refused.
    char separator = t[at++];
    auto day = digits(t, at, 2);
    if (!day || at >= t.size() || t[at] != separator) return std::nullopt;
    ++at;
    std::size_t count = 0;
    auto year = digits(t, at, 4, &count);
    if (!year || at != t.size() || (count != 2 && count != 4)) return std::nullopt;
    return checked(year_of(*year, count), *month, *day);
}

std::optional<CalendarDate> named(std::string_view t) {
    static const std::array<const char*, 12> names = {
        "january", "february", "march",     "april",   "may",      "june",
        "july",    "august",   "september", "october", "november", "december"};
    std::size_t at = 0;
    std::string word;
    while (at < t.size() && t[at] != ' ' && t[at] != '.') word += lower(t[at++]);
    if (word.size() < 3) return std::nullopt;
    int month = 0;
    for (std::size_t m = 0; m < names.size(); ++m) {
        std::string_view full = names[m];
        // A name counts in full or as exactly three letters, so "sept" is refused.
        if (word == full || (word.size() == 3 && full.substr(0, 3) == word)) {
            month = static_cast<int>(m) + 1;
        }
    }
    if (month == 0) return std::nullopt;
    if (at < t.size() && t[at] == '.') ++at;
    if (at >= t.size() || t[at] != ' ') return std::nullopt;
    while (at < t.size() && t[at] == ' ') ++at;
    auto day = digits(t, at, 2);
    if (!day) return std::nullopt;
    if (at < t.size() && t[at] == ',') ++at;
    // A blank must follow the day even after a comma: "Dec 16, 2026" reads, "Dec 16,2026" doesn't.
    if (at >= t.size() || t[at] != ' ') return std::nullopt;
    while (at < t.size() && t[at] == ' ') ++at;
    std::size_t count = 0;
    auto year = digits(t, at, 4, &count);
    if (!year || at != t.size() || (count != 2 && count != 4)) return std::nullopt;
    return checked(year_of(*year, count), month, *day);
}

}  // namespace

int days_in_month(int year, int month) {
    static constexpr std::array<int, 12> lengths = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Returning 0 also keeps the table from being indexed out of bounds.
    if (month < 1 || month > 12) return 0;
    return month == 2 && is_leap(year) ? 29 : lengths[static_cast<std::size_t>(month - 1)];
}

std::optional<CalendarDate> CalendarDate::from_iso(std::string_view t) {
    // The length comes first, so the fixed positions below exist.
    if (t.size() != 10 || t[4] != '-' || t[7] != '-') return std::nullopt;
    for (std::size_t i : {0, 1, 2, 3, 5, 6, 8, 9}) {
        if (!is_digit(t[i])) return std::nullopt;
    }
    auto number = [&](std::size_t from, std::size_t n) {
        int v = 0;
        for (std::size_t i = from; i < from + n; ++i) v = v * 10 + (t[i] - '0');
        return v;
    };
    return checked(number(0, 4), number(5, 2), number(8, 2));
}

std::optional<CalendarDate> CalendarDate::from_typed(std::string_view text) {
    std::string_view t = trimmed(text);
    if (t.empty()) return std::nullopt;
    // An ISO date typed here goes to numeric and fails there, because its first group has more
    // than two digits.
    if (is_digit(t.front())) return numeric(t);
    return named(t);
}

// Days from civil dates and back, after Howard Hinnant's public-domain algorithms.
long CalendarDate::serial() const {
    // Years are counted from March, which puts the leap day last: January and February belong to
    // the year before.
    long y = year - (month <= 2 ? 1 : 0);
    long era = (y >= 0 ? y : y - 399) / 400;
    long yoe = y - era * 400;
    long mp = (month + 9) % 12;
    // The fraction gives the days before the month, counted from March: for April, mp is 1 and
    // (153 + 2) / 5 = 31.
    long doy = (153 * mp + 2) / 5 + day - 1;
    long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

// Undoes serial. For 0 the steps give era 4, yoe 369, doy 306 and mp 10, which is January 1; the
// year 1969 counted from March then becomes 1970.
CalendarDate CalendarDate::from_serial(long z) {
    z += 719468;
    long era = (z >= 0 ? z : z - 146096) / 146097;
    long doe = z - era * 146097;
    long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    long y = yoe + era * 400;
    long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    long mp = (5 * doy + 2) / 153;
    long d = doy - (153 * mp + 2) / 5 + 1;
    long m = mp < 10 ? mp + 3 : mp - 9;
    return {static_cast<int>(y + (m <= 2 ? 1 : 0)), static_cast<int>(m), static_cast<int>(d)};
}

std::string CalendarDate::iso() const {
    char out[16];
    // Padding with zeros makes text order equal date order for the years 1 to 9999.
    std::snprintf(out, sizeof out, "%04d-%02d-%02d", year, month, day);
    return out;
}

}  // namespace quirva
