#pragma once
#include "app/next.hpp"

namespace quirva {
struct Program;
Next run_descriptions_screen(Program& program);
// Reads the 17 descriptions and prices of DESC.DAT and UNIT.DAT into the catalogue.
void load_catalogue(Program& program);
}  // namespace quirva
