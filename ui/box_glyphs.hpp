#pragma once
// The box-drawing and shading characters of code page 437 that frame the screens.
#include <string>

namespace quirva::glyph {

// Single lines.
inline constexpr char horizontal = static_cast<char>(196);
inline constexpr char vertical = static_cast<char>(179);
inline constexpr char top_left = static_cast<char>(218);
inline constexpr char top_right = static_cast<char>(191);
inline constexpr char bottom_left = static_cast<char>(192);
inline constexpr char bottom_right = static_cast<char>(217);

// Double lines.
inline constexpr char double_horizontal = static_cast<char>(205);
inline constexpr char double_vertical = static_cast<char>(186);
inline constexpr char double_top_left = static_cast<char>(201);
inline constexpr char double_top_right = static_cast<char>(187);
inline constexpr char double_bottom_left = static_cast<char>(200);
inline constexpr char double_bottom_right = static_cast<char>(188);
inline constexpr char double_tee_right = static_cast<char>(204);  // the left side's tee
inline constexpr char double_tee_left = static_cast<char>(185);   // the right side's tee

inline constexpr char light_shade = static_cast<char>(176);
inline constexpr char right_arrow = static_cast<char>(26);

// One glyph as a text.
inline std::string text(char glyph, std::size_t count = 1) {
    return std::string(count, glyph);
}

}  // namespace quirva::glyph
