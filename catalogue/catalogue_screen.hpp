#pragma once
#include "core/next.hpp"

namespace quirva {
struct Program;
// Main-menu item 7: the catalogue screen and its bar menu, until "      MENU         ".
Next run_descriptions_screen(Program& program);
// Reads the 17 descriptions and prices of DESC.DAT and UNIT.DAT into the catalogue. A
// missing file raises 53 and one with fewer than 17 values 62; the catalogue is then left
// as it was.
void load_catalogue(Program& program);
// The 17 entries on rows 1 to 17: number and description from column 3, the price after
// "Unit Price: " from column 50.
void show_catalogue(Program& program);
// Asks all 17 entries over the shown ones and replaces both files when the last is answered.
void enter_catalogue(Program& program);
}  // namespace quirva
