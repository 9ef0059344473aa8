#pragma once
// Screens tested as pictures: the whole screen against a golden text beside the test, in
// <folder of the test>/golden/NAME.txt. The text is the 25 rows of 80 columns as UTF-8 (the
// code page 437 cells as the terminal shows them); with Colours::shown it is followed by the
// colour map: a key line naming each attribute by a letter, then 25 rows of those letters.
// A difference fails with the first differing row, expected and actual.
//
// QUIRVA_UPDATE_GOLDEN=1 writes the goldens instead (look at each new one once).
#include <source_location>
#include <string>
#include <string_view>

#include "platform/screen.hpp"

namespace quirva::testing {

enum class Colours { left_out, shown };

// The picture of `screen` as a golden file holds it.
std::string screen_picture(const Screen& screen, Colours colours);

void expect_screen(const Screen& screen, std::string_view name,
                   Colours colours = Colours::left_out,
                   std::source_location where = std::source_location::current());

}  // namespace quirva::testing
