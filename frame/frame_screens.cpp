/*
 * Draws the opening screen and the main menu, and hands the terminal over to the address-records
 * program. Each run_ function works on the shared Program and returns a Next value that says what
 * follows, so the screens never call one another. The draw_ helpers write at fixed rows and
 * columns counted from 1, in whatever colours are current, except draw_main_item, which selects
 * its own. Both menus turn a position counted from 1 into a Next.
 */
#include "frame/frame_screens.hpp"
#include "core/document.hpp"

#include "basic/numbers.hpp"
#include "core/program.hpp"
#include "platform/error.hpp"
#include "ui/bar_menu.hpp"
#include "ui/box_glyphs.hpp"
#include "ui/screen_areas.hpp"

namespace quirva {

// The order is tied to two places: draw_main_item picks a text by row - 10, and the switch in
// run_main_menu acts on row - 9. A text moved here needs its case moved too.
const std::array<std::string, 9> main_menu_items = {
    " 1.   Invoice           ", " 2.   Statement         ", " 3.   Purchase Order    ",
    " 4.   Set Up            ", " 5.   Address Records   ", " 6.   Printer Commands  ",
    " 7.   Descriptions      ", " 8.   Read Manual       ", " 9.   Quit              "};

namespace {

using namespace glyph;

// count must not be negative, as the cast would turn it into a huge size.
std::string repeat(char ch, int count) {
    return std::string(static_cast<std::size_t>(count), ch);
}

// All three rows are 46 wide, columns 19 to 64. The title row adds up as 2 shades, 42 characters
// of title with its outer spaces, and 2 shades.
void draw_title_banner(Program& p) {
    p.write_at(2, 19, repeat(light_shade, 46));
    p.write_at(3, 19,
               repeat(light_shade, 2) + " THE QUIRVA INVOICE AND STATEMENT PROGRAM " +
                   repeat(light_shade, 2));
    p.write_at(4, 19, repeat(light_shade, 46));
}

void draw_welcome_text(Program& p) {
    p.write_at(10, 9, "Welcome to the QUIRVA program! Quirva is really User Friendly, easy");
    p.write_at(11, 9, "to use and highly productive. Select Read Manual for features and   ");
    p.write_at(12, 9, "instructions. For help, see the manual's Troubleshooting chapter.   ");
    p.write_at(13, 9, "Use cursor key to select then press Enter key.");
}

// Rows 1 and 23 fill 80 columns, 1 + 78 + 1. Between them only columns 1 and 80 are written, so
// the banner and welcome text drawn before stay on the screen.
void draw_outer_frame(Program& p) {
    p.write_at(1, 1, text(double_top_left) + repeat(double_horizontal, 78) + double_top_right);
    for (int row = 2; row <= 22; ++row) {
        p.write_at(row, 1, repeat(double_vertical, 1));
        p.write_at(row, 80, repeat(double_vertical, 1));
    }
    p.write_at(23, 1,
               text(double_bottom_left) + repeat(double_horizontal, 78) + double_bottom_right);
}

// Leaves the colours it chose selected, so a caller that writes on after a highlighted item calls
// text_colours() first. row must be 10 to 18, which gives index 0 to 8.
void draw_main_item(Program& p, int row, bool highlighted) {
    if (highlighted) {
        p.highlight_colours();
    } else {
        p.text_colours();
    }
    p.write_at(row, 28, main_menu_items[static_cast<std::size_t>(row - 10)]);
}

}  // namespace

// Counts from 1 because the bar menu reports its first item as 1. The order must match bar_items
// in run_opening_screen.
enum class OpeningChoice { continue_on = 1, read_manual, print_manual, order_form, quit };

Next run_opening_screen(Program& p) {
    p.text_colours();
    p.clear_screen();
    draw_title_banner(p);
    draw_welcome_text(p);
    draw_outer_frame(p);
    // The width of 18 exceeds the 14 characters of each text, which makes the gap negative: (80 -
    // 5 - 5 * 18) / 4 is -3.75, rounded down to -4. Items therefore start 18 - 4 = 14 columns
    // apart, at 5, 19, 33, 47 and 61, and meet without overlapping.
    BarMenu menu{.bar_items = {"  Continue    ", " Read Manual  ", " Print Manual ",
                               "  Order Form  ", "    Quit      "},
                 .bar_row = 18,
                 .bar_left = 5,
                 .bar_right = 80,
                 .bar_item_width = 18};
    switch (choose<OpeningChoice>(p, menu)) {
        case OpeningChoice::continue_on:
            p.clear_screen();
            return Next::main_menu;
        case OpeningChoice::read_manual:
            return Next::read_manual;
        case OpeningChoice::print_manual:
            return Next::print_manual;
        case OpeningChoice::order_form:
            return Next::order_form;
        default:  // quit
            p.clear_screen();
            return Next::quit;
    }
}

Next run_main_menu(Program& p) {
    p.text_colours();
    p.clear_screen();
    p.flush_keyboard();
    // Shaded title band.
    p.screen.select_colours(p.colours.box_fg, p.colours.box_bg);
    for (int row = 5; row <= 8; ++row) p.write_at(row, 21, repeat(light_shade, 39));
    p.text_colours();
    // Frame with its divider on row 9.
    p.write_at(4, 20, text(double_top_left) + repeat(double_horizontal, 39) + double_top_right);
    for (int row = 5; row <= 8; ++row) {
        p.write_at(row, 20, repeat(double_vertical, 1));
        p.write_at(row, 60, repeat(double_vertical, 1));
    }
    // The glyph whose arm points right stands at the left end, and the other at the right end.
    p.write_at(9, 20, text(double_tee_right) + repeat(double_horizontal, 39) + double_tee_left);
    for (int row = 10; row <= 18; ++row) {
        p.write_at(row, 20, repeat(double_vertical, 1));
        p.write_at(row, 60, repeat(double_vertical, 1));
    }
    p.write_at(19, 20,
               text(double_bottom_left) + repeat(double_horizontal, 39) + double_bottom_right);
    // Comes after the shading because it replaces 20 of the shaded cells on row 6.
    p.write_at(6, 30, " THE QUIRVA PROGRAM ");
    for (int row = 10; row <= 18; ++row) draw_main_item(p, row, false);
    // Must run before the next line, which shows a value it loads. If it fails with an error, the
    // key loop is not reached.
    load_setup(p.setup, p.dir);
    p.write_at(20, 34, "Record File " + p.setup.home_record_file);
    draw_main_item(p, 10, true);
    p.text_colours();
    // The bar's screen row is the whole selection state; it starts on the item just highlighted.
    int menu_bar_row = 10;
    p.write_at(21, 26, "Use The Up And Down Cursor Keys");
    p.write_at(22, 26, " To Move Bar To Your Selection ");
    p.write_at(23, 26, "   Then Press The Enter Key    ");
    p.screen.select_foreground(p.colours.hint_fg);
    p.write_at(25, 16, "QUIRVA for Linux - Billing Program - Version 2.8");
    p.text_colours();
    p.flush_keyboard();
    for (;;) {
        Key key = p.wait_key();
        if (key.is_char(keys::enter)) break;
        if (key == keys::up) {
            --menu_bar_row;
        } else if (key == keys::down) {
            ++menu_bar_row;
        } else {
            continue;
        }
        // Up from row 10 gives 9, which becomes 18; Down from row 18 gives 19, which becomes 10.
        if (menu_bar_row < 10) menu_bar_row = 18;
        if (menu_bar_row > 18) menu_bar_row = 10;
        // The bar moves one step at a time, so the row it left is one of its two neighbours.
        // Redrawing both as plain saves remembering the direction: after Up from 10 the bar is on
        // 18, and below is 10, the row to clear.
        int above = menu_bar_row == 10 ? 18 : menu_bar_row - 1;
        int below = menu_bar_row == 18 ? 10 : menu_bar_row + 1;
        draw_main_item(p, menu_bar_row, true);
        draw_main_item(p, above, false);
        draw_main_item(p, below, false);
        p.text_colours();
    }
    p.clear_screen();
    switch (menu_bar_row - 9) {
        case 1:
            return Next::start_invoice;
        case 2:
            return Next::start_statement;
        case 3:
            return Next::start_purchase_order;
        case 4:
            p.document.address.address_source = AddressSource::none;
            load_setup(p.setup, p.dir);
            return Next::setup_screen;
        case 5:
            return Next::hand_over;
        case 6:
            return Next::printer_commands_screen;
        case 7:
            return Next::descriptions_screen;
        case 8:
            // Read Manual goes by way of the opening screen, whose own bar offers the manual.
            return Next::opening_screen;
        default:
            return Next::quit;
    }
}

// Main-menu item 5: the terminal is given back and the address-records program takes this
// program's place; leaving it starts the billing program again. A data directory copied
// from elsewhere may hold any ADDRCD.XCH (a DOS program, a link into a build folder that is
// gone), so that file is started only when the operator asked for it.
Next run_hand_over(Program& p) {
    p.clear_screen();
    // Let go before the launcher runs, since a program that has been replaced does not come back
    // here to do it.
    p.record_file.reset();
    if (p.external_address_records) {
        // Found whatever the case of its name (addrcd.xch of a lower-case copy).
        p.launcher.replace_with(p.dir.dir(), p.dir.actual_name(address_records_program));
    } else {
        p.launcher.replace_with_self(p.dir.dir(), address_records_program);
    }
    return Next::quit;  // a launcher that returns has handed over in its own way
}

Next run_quit(Program&) {
    return Next::quit;
}

}  // namespace quirva
