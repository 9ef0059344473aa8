/*
 * Reads the eight colour numbers in file order and then refuses the scheme if a checked one is out
 * of range. The second number is read to keep the later ones in place, but is not checked.
 */
#include "core/colour_scheme.hpp"

#include <cmath>
#include <string>

#include "platform/error.hpp"

namespace quirva {

ColourScheme read_colour_scheme(const DataDirectory& dir) {
    ValueReader reader = ValueReader::open(dir, colour_file_name);
    ColourScheme s;
    // The order here is the order in the file; swapping two entries swaps their colours.
    double* order[] = {&s.hint_fg, &s.spare_colour, &s.form_title_fg, &s.form_title_bg,
                       &s.text_fg, &s.text_bg,      &s.box_fg,        &s.box_bg};
    for (double* value : order) *value = reader.read_number();
    struct Check {
        const char* name;
        double value;
        int highest;
    };
    const Check checks[] = {{"hint colour (1st number)", s.hint_fg, 31},
                            {"form title colour (3rd number)", s.form_title_fg, 31},
                            {"form title background (4th number)", s.form_title_bg, 15},
                            {"text colour (5th number)", s.text_fg, 31},
                            {"text background (6th number)", s.text_bg, 15},
                            {"box colour (7th number)", s.box_fg, 31},
                            {"box background (8th number)", s.box_bg, 15}};
    for (const Check& c : checks) {
        // The range is tested on the rounded number, but the scheme keeps the number as read: 31.4
        // passes as 31, and 31.5 rounds to 32 and is refused.
        double r = std::nearbyint(c.value);
        // Written as a negation so that a value that is not a number fails too.
        if (!(r >= 0 && r <= c.highest)) {
            throw BasicError{error_number::illegal_function_call,
                             std::string(colour_file_name) + ": the " + c.name + " must be 0 to " +
                                 std::to_string(c.highest)};
        }
    }
    return s;
}

}  // namespace quirva
