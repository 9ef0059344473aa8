#pragma once
// The one-line horizontal menu of every sub-screen.
#include <array>
#include <string>
#include <vector>

namespace quirva {

struct Program;

struct BarMenu {
    std::vector<std::string> bar_items;
    int bar_row = 21;
    int bar_left = 1;
    int bar_right = 80;
    int bar_item_width = 10;
    int bar_item_count() const { return static_cast<int>(bar_items.size()); }
};

// Start column of each item: the free room divided by the gaps between items, rounded
// towards minus infinity (so items may overlap).
std::vector<int> bar_columns(const BarMenu& menu);

// Draws the bar, waits for Enter and returns bar_choice, 1 to n. Cursor left and right move
// the highlight, wrapping around; every other key is ignored. Keys typed ahead act on it.
int run_bar_menu(Program& program, const BarMenu& menu);

// The same, as one of the menu's named choices: an enum whose values are the items in the
// bar's order, the first one 1.
template <typename Choice>
Choice choose(Program& program, const BarMenu& menu) {
    return static_cast<Choice>(run_bar_menu(program, menu));
}

}  // namespace quirva
