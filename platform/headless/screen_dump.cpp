/*
 * Builds the text of a screen from its rows, top to bottom, converting each from code page 437 to
 * UTF-8.
 */
#include "platform/headless/screen_dump.hpp"

#include "basic/cp437.hpp"

namespace quirva {

std::string screen_row_utf8(const Screen& screen, int row) {
    return cp437_to_utf8(screen.row_text(row));
}

std::string screen_dump(const Screen& screen) {
    std::string out;
    for (int row = 1; row <= Screen::rows; ++row) {
        out += screen_row_utf8(screen, row);
        out += '\n';
    }
    return out;
}

}  // namespace quirva
