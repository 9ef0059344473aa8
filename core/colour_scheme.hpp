#pragma once
// The eight colour numbers of INST.DAT.
#include "platform/files.hpp"

namespace quirva {

inline constexpr const char* colour_file_name = "INST.DAT";

struct ColourScheme {
    double hint_fg = 14;
    double spare_colour = 0;
    double form_title_fg = 15;
    double form_title_bg = 4;
    double text_fg = 15;
    double text_bg = 1;
    double box_fg = 11;
    double box_bg = 1;
};

// Reads the eight numbers in order (each ends at a comma, a space or a line end). Missing
// or short: the file error (53, 62). A foreground outside 0 to 31 or a background outside
// 0 to 15 raises 5 here, so that a bad scheme ends start-up instead of failing on every
// drawing.
ColourScheme read_colour_scheme(const DataDirectory& dir);

}  // namespace quirva
