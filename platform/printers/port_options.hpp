#pragma once
// The parts of a printer specification after the kind: "WHERE?name=value&name=value".
#include <chrono>
#include <map>
#include <string>
#include <vector>

namespace quirva {

using Milliseconds = std::chrono::milliseconds;

// How long a printer may make no progress before the job fails with error 24.
inline constexpr Milliseconds default_printer_timeout{10'000};

struct PortTarget {
    std::string where;                           // the path, host or queue
    std::map<std::string, std::string> options;  // name -> value, from after '?'
};

// Splits "WHERE?a=1&b=2". Raises std::invalid_argument for an option not in `allowed`, an
// option without '=' or one given twice.
PortTarget split_port_target(const std::string& text, const std::vector<std::string>& allowed);

// A time-out in seconds as typed (a positive number, fractions allowed, at most a day).
// Raises std::invalid_argument for anything else; `what` names the setting in the message.
Milliseconds parse_timeout(const std::string& text, const std::string& what);

// The time-out of a port: its "timeout" option, else $QUIRVA_PRINTER_TIMEOUT, else 10 s.
Milliseconds port_timeout(const PortTarget& target);

// "10 s", "0.5 s": a time-out for messages.
std::string describe_timeout(Milliseconds timeout);

}  // namespace quirva
