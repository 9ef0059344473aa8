#pragma once
// The program's environment: the variables its user sets for it (QUIRVA_PRINTER, ...).
#include <optional>
#include <string>

namespace quirva {

// The value of the variable `name`; none when it is not set or empty.
std::optional<std::string> environment_value(const std::string& name);
// Sets the variable for this program and the programs it starts.
void set_environment_value(const std::string& name, const std::string& value);

}  // namespace quirva
