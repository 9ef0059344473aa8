// The address panel of the entry form: the ship-to question, the four typed address lines
// (or "CASH", or a record number on the first line).
#include <algorithm>
#include <array>
#include <string>

#include "basic/numbers.hpp"
#include "core/document.hpp"
#include "core/program.hpp"
#include "document/document_screens.hpp"
#include "ui/box_glyphs.hpp"
#include "ui/screen_areas.hpp"
#include "ui/typed_answer.hpp"

namespace quirva {

namespace {

// The highest record number that may be typed on the first address line.
constexpr double highest_typed_record = 1000;

// The typed address lines stay inside the panel, which is blanked up to column 69.
constexpr int address_col = 34;
constexpr int address_last_col = 69;
// The ship-to row is blanked up to column 78 once it is answered.
constexpr int ship_to_last_col = 78;

// Reads a whole typed line at (row, col) after `prompt`, its echo up to last_col.
std::string read_line_at(Program& p, int row, int col, std::string_view prompt,
                         int last_col = address_last_col) {
    p.screen.locate(row, col);
    return ask_line(p.screen, p.keys, prompt, last_col);
}

// A typed address line as the panel shows it: from column 34, cut at the panel's edge (the
// line itself is kept and printed whole).
void show_address_line(Program& p, int row, const std::string& line) {
    p.write_at(row, address_col,
               line.substr(0, static_cast<std::size_t>(address_last_col - address_col + 1)));
}

void show_options_help(Program& p) {
    static constexpr std::array<std::string_view, 3> help = {
        "OPTIONS: Press <Enter> key to save data. If blank press <Enter> for blank.",
        "Press <Space bar> and <Enter> key to erase data and leave blank.          ",
        "Type new data over old data and press <Enter> key.   \\ = Quit/Main Menu.  ",
    };
    for (int i = 0; i < 3; ++i) {
        p.highlight_colours();
        p.write_at(21 + i, 4, help[static_cast<std::size_t>(i)]);
        p.text_colours();
    }
}

void blank_panel(Program& p) {
    p.highlight_colours();
    for (int row = 7; row <= 16; ++row) p.blank(row, 20, 50);
}

// A typed address needs its third line to be printed: the lines are emptied and the
// operator goes back to the address menu.
Next missing_line_3(Program& p) {
    Document& d = p.document;
    d.address.address_line1.clear();
    d.address.address_line2.clear();
    d.address.address_line3.clear();
    d.address.address_line4.clear();
    d.address.printed_zip.clear();
    clear_message_area(p);
    p.highlight_colours();
    p.write_at(21, 6, "Line 3 must have an entry in order to print. Press any Key to Continue.");
    p.text_colours();
    p.wait_key();
    clear_message_area(p);
    d.address.skip_ship_to_once = true;
    clear_form_area(p);
    show_address_panel(p);  // skips the ship-to question this time
    clear_message_area(p);
    return Next::address_menu;
}

}  // namespace

bool show_address_panel(Program& p) {
    Document& d = p.document;
    if (d.is_statement() || d.address.skip_ship_to_once) {
        clear_message_area(p);
        d.address.skip_ship_to_once = false;
    } else {
        clear_message_area(p);
        blank_panel(p);
        p.write_at(14, 5, "SHIP TO:");
        p.write_at(14, 15, std::string(62, glyph::horizontal));
        show_options_help(p);
        p.highlight_colours();
        p.blank(17, 2, 78);
        p.write_at(14, 14, d.address.last_ship_to);
        // The typing covers the shown text; only what is typed is read.
        d.address.ship_to =
            read_over(p.screen, p.keys, {14, 14, ship_to_last_col, d.address.last_ship_to.size()});
        if (d.address.ship_to == "\\") {
            // The document is abandoned.
            p.clear_screen();
            d.totals.no_print = false;
            d.address.last_ship_to.clear();
            d.totals.message.clear();
            clear_lines_and_totals(d);
            return false;
        }
        // Enter alone keeps the previous ship-to; a single space stays as typed and prints
        // a blank ship-to line.
        if (d.address.ship_to.empty()) d.address.ship_to = d.address.last_ship_to;
        d.address.last_ship_to = d.address.ship_to;
        clear_message_area(p);
        p.highlight_colours();
        p.blank(14, 5, 74);
    }
    show_address_rows(p);
    return true;
}

void show_address_rows(Program& p) {
    blank_panel(p);
    for (int row = 10; row <= 13; ++row) p.write_at(row, 34, std::string(25, glyph::horizontal));
    p.write_at(10, 23, p.document.is_purchase_order() ? "VENDOR" : "SOLD TO");
}

Next run_address_panel_then_menu(Program& p) {
    return show_address_panel(p) ? Next::address_menu : Next::main_menu;
}

Next run_address_entry(Program& p) {
    Document& d = p.document;
    for (;;) {
        p.flush_keyboard();
        p.highlight_colours();
        p.write_at(21, 19, " Type in address or enter Recd# on 1st line.");
        d.address.address_line1 = read_line_at(p, 10, 32, "1.");
        if (d.address.address_line1 == "cash" || d.address.address_line1 == "Cash")
            d.address.address_line1 = "CASH";
        if (d.address.address_line1 == "CASH") return Next::copies_and_pages;  // a cash sale
        double number = numeric_value(d.address.address_line1);
        if (number > highest_typed_record) {
            p.blank(10, 34, 3);
            continue;
        }
        if (number >= 1) {
            // A record number: the record is fetched and the other lines are not asked.
            clear_message_area(p);
            choose_record_file(p);
            clear_address_panel(p);
            fetch_record_to_panel(p);
            p.text_colours();
            return Next::confirmation_menu;
        }
        break;
    }
    p.blank(10, 31, 30);
    show_address_line(p, 10, d.address.address_line1);
    clear_message_area(p);
    p.highlight_colours();

    d.address.address_line2 = read_line_at(p, 11, 32, "2.");
    p.blank(11, 30, 30);
    show_address_line(p, 11, d.address.address_line2);

    p.write_at(21, 20, "Line 3 must have an entry in order to print.");
    d.address.address_line3 = read_line_at(p, 12, 32, "3.");
    p.text_colours();
    p.blank(23, 5, 60);
    p.highlight_colours();
    if (d.address.address_line3.empty()) return missing_line_3(p);
    p.blank(12, 30, 30);
    show_address_line(p, 12, d.address.address_line3);

    d.address.address_line4 = read_line_at(p, 13, 32, "4.");
    p.blank(13, 30, 30);
    show_address_line(p, 13, d.address.address_line4);

    p.text_colours();
    p.blank(21, 2, 75);
    p.blank(22, 2, 78);
    p.blank(23, 5, 70);
    p.highlight_colours();
    return Next::confirmation_menu;
}

}  // namespace quirva
