/*
 * Reads the part of a printer spec after its kind, WHERE?NAME=VALUE&NAME=VALUE, and the time-out
 * that may stand in it. split_port_target separates the options from the target and checks their
 * names, and port_timeout then takes the time-out from them, from the environment or from the
 * default. Bad text raises std::invalid_argument with a reason for the user.
 */
#include "platform/printers/port_options.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <stdexcept>

namespace quirva {

PortTarget split_port_target(const std::string& text, const std::vector<std::string>& allowed) {
    PortTarget target;
    auto question = text.find('?');
    // Without a question mark the npos given to substr takes the whole text.
    target.where = text.substr(0, question);
    if (question == std::string::npos) return target;
    std::string rest = text.substr(question + 1);
    std::size_t start = 0;
    while (start <= rest.size()) {
        auto amp = rest.find('&', start);
        std::string item = rest.substr(start, amp == std::string::npos ? amp : amp - start);
        // After the last item start goes past the end, which is what ends the loop. With
        // "timeout=5&timeout=6", start goes 0, 10, 20 while the size is 19.
        start = amp == std::string::npos ? rest.size() + 1 : amp + 1;
        // Empty items, as in "a=1&&b=2" or after a lone question mark, are passed over.
        if (item.empty()) continue;
        auto eq = item.find('=');
        if (eq == std::string::npos) {
            throw std::invalid_argument("option '" + item + "' needs a value (NAME=VALUE)");
        }
        std::string name = item.substr(0, eq);
        if (std::find(allowed.begin(), allowed.end(), name) == allowed.end()) {
            std::string known;
            for (const auto& a : allowed) known += (known.empty() ? "" : ", ") + a;
            throw std::invalid_argument(
                "unknown option '" + name + "'" +
                (known.empty() ? " (this kind takes none)" : " (known: " + known + ")"));
        }
        // emplace does not replace a value already there; it reports false, which is how a
        // repeated name is noticed.
        if (!target.options.emplace(name, item.substr(eq + 1)).second) {
            throw std::invalid_argument("option '" + name + "' given twice");
        }
    }
    return target;
}

Milliseconds parse_timeout(const std::string& text, const std::string& what) {
    const char* begin = text.c_str();
    char* end = nullptr;
    double seconds = std::strtod(begin, &end);
    // strtod stops at the first character it cannot use, so end must be the end of the text: "5s"
    // is refused. isfinite is needed for nan, which passes both range checks.
    if (text.empty() || end != begin + text.size() || !std::isfinite(seconds) || seconds <= 0 ||
        seconds > 86400) {
        throw std::invalid_argument(what + " must be a number of seconds above 0, not '" + text +
                                    "'");
    }
    auto ms = static_cast<long long>(std::llround(seconds * 1000));
    // A time-out above 0 must not round to none: 0.0001 s is 0.1 ms, rounds to 0 and becomes 1 ms.
    return Milliseconds(std::max(ms, 1LL));
}

Milliseconds port_timeout(const PortTarget& target) {
    if (auto it = target.options.find("timeout"); it != target.options.end()) {
        return parse_timeout(it->second, "timeout");
    }
    if (const char* env = std::getenv("QUIRVA_PRINTER_TIMEOUT"); env && *env) {
        return parse_timeout(env, "QUIRVA_PRINTER_TIMEOUT");
    }
    return default_printer_timeout;
}

std::string describe_timeout(Milliseconds timeout) {
    auto ms = timeout.count();
    std::string text = std::to_string(ms / 1000);
    if (ms % 1000 != 0) {
        // Adding 1000 keeps the leading zeros: 2050 ms leaves 50, 1050 gives "050", and without
        // its last zero the result is "2.05 s".
        std::string fraction = std::to_string(1000 + ms % 1000).substr(1);
        while (fraction.back() == '0') fraction.pop_back();
        text += "." + fraction;
    }
    return text + " s";
}

}  // namespace quirva
