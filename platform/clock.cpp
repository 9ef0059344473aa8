/*
 * Formats the local date and time as fixed-width text, read from the system clock or from a fixed
 * date and time.
 */
#include "platform/clock.hpp"

#include <cstdio>
#include <ctime>

namespace quirva {

std::string SystemClock::today() const {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "%02d-%02d-%04d", local.tm_mon + 1, local.tm_mday,
                  local.tm_year + 1900);
    return buffer;
}

std::string SystemClock::now() const {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char buffer[32];
    std::strftime(buffer, sizeof buffer, "%Y-%m-%d %H:%M:%S", &local);
    return buffer;
}

std::string FixedClock::now() const {
    // A date of any other length cannot be cut up, so a fixed day stands in.
    if (date_.size() != 10) return "1980-01-01 " + time_;
    // Puts the year first: 03-15-2024 becomes 2024-03-15.
    return date_.substr(6, 4) + "-" + date_.substr(0, 2) + "-" + date_.substr(3, 2) + " " + time_;
}

}  // namespace quirva
