/*
 * Lays out a one-line menu and runs it until Enter picks an item. The start columns are computed
 * once, before anything is drawn, and each later key redraws only the item left and the item
 * reached.
 */
#include "ui/bar_menu.hpp"

#include <stdexcept>

#include "core/program.hpp"

namespace quirva {

std::vector<int> bar_columns(const BarMenu& menu) {
    int n = menu.bar_item_count();
    if (n < 2) throw std::invalid_argument("a bar menu needs at least two items");
    int free = menu.bar_right - menu.bar_left - menu.bar_item_width * n;
    // Plain division would round a negative gap towards zero, so it is rounded down by hand. Five
    // items of width 10 on columns 1 to 80 leave 29, a gap of 7 and starts 1, 18, 35, 52, 69;
    // eight leave -1, a gap of -1 and a step of 9.
    int gap = free >= 0 ? free / (n - 1) : -((-free + (n - 2)) / (n - 1));
    int step = menu.bar_item_width + gap;
    std::vector<int> cols(static_cast<std::size_t>(n));
    cols[0] = menu.bar_left;
    for (int i = 1; i < n; ++i) cols[i] = cols[i - 1] + step;
    return cols;
}

int run_bar_menu(Program& program, const BarMenu& menu) {
    std::vector<int> cols = bar_columns(menu);
    int n = menu.bar_item_count();
    Screen& screen = program.screen;
    auto item_text = [&](int i) {
        const std::string& text = menu.bar_items[static_cast<std::size_t>(i - 1)];
        return text.substr(0, static_cast<std::size_t>(menu.bar_item_width));
    };
    auto draw_item = [&](int i, bool highlighted) {
        if (highlighted) {
            program.highlight_colours();
        } else {
            program.text_colours();
        }
        screen.write_at(menu.bar_row, cols[static_cast<std::size_t>(i - 1)], item_text(i));
    };
    int width = menu.bar_right - menu.bar_left;
    if (width > 0) screen.write_at(menu.bar_row, menu.bar_left, std::string(width, ' '));
    for (int i = 1; i <= n; ++i) draw_item(i, i == 1);
    int current = 1;
    for (;;) {
        Key key = program.wait_key();
        if (key.is_char(keys::enter)) {
            program.text_colours();
            return current;
        }
        int previous = current;
        if (key == keys::right) {
            current = current == n ? 1 : current + 1;
        } else if (key == keys::left) {
            current = current == 1 ? n : current - 1;
        } else {
            continue;
        }
        // The new item is drawn last, so its highlight stays whole where neighbours overlap.
        draw_item(previous, false);
        draw_item(current, true);
    }
}

}  // namespace quirva
