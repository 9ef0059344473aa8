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

}  // namespace quirva
