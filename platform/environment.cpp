/*
 * Reads and sets variables through the C library's environment; a value is handed out as a copy,
 * which outlives later changes.
 */
#include "platform/environment.hpp"

#include <cstdlib>

namespace quirva {

std::optional<std::string> environment_value(const std::string& name) {
    const char* value = std::getenv(name.c_str());
    if (value == nullptr || *value == '\0') return std::nullopt;
    return std::string(value);
}

void set_environment_value(const std::string& name, const std::string& value) {
    ::setenv(name.c_str(), value.c_str(), 1);
}

}  // namespace quirva
