#pragma once
#include <array>

namespace quirva {

// The nine "on" and nine "off" printer codes of PRTC2.DAT.
struct PrinterCommandSet {
    std::array<double, 9> on_codes{};
    std::array<double, 9> off_codes{};
};

}  // namespace quirva
