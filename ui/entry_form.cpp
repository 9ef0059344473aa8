/*
 * Paints the framed screen for entering a document and rewrites parts of it on request. A full
 * draw clears the screen, lays the frame, then passes on to the header labels and from there to
 * the saved values; flags in the document's entry state cut that path short. The header and the
 * line-item heading share row 2, so whichever is drawn last shows.
 */
#include "ui/entry_form.hpp"
#include "core/document.hpp"

#include <algorithm>

#include "basic/numbers.hpp"
#include "core/program.hpp"
#include "ui/box_glyphs.hpp"
#include "ui/screen_areas.hpp"
#include "ui/typed_answer.hpp"

namespace quirva {

namespace {

using namespace glyph;

// The shown document number is always the setup's, as a number (" 1001 "), exactly.
void show_document_number(Program& p) {
    p.write_at(2, 36, shown_document_number(p));
}

}  // namespace

void draw_entry_form(Program& p) {
    Document& d = p.document;
    p.text_colours();
    p.clear_screen();
    clear_form_area_text_colours(p);
    // These 79 characters run from column 2 to column 80, so the right corner has to be written
    // after them.
    p.write_at(1, 2, std::string(79, horizontal));
    p.write_at(1, 1, std::string(1, top_left));
    p.write_at(1, 80, std::string(1, top_right));
    for (int row = 2; row <= 20; ++row) {
        p.write_at(row, 1, std::string(1, vertical));
        p.write_at(row, 80, std::string(1, vertical));
    }
    p.write_at(20, 1, std::string(1, bottom_left));
    p.write_at(20, 80, std::string(1, bottom_right));
    p.write_at(20, 2, std::string(78, horizontal));
    if (d.entry.revisiting_lines) {
        p.highlight_colours();
        p.write_at(2, 3, column_header);
        p.text_colours();
        return;
    }
    // The flag serves one draw: it is cleared here, so a later draw can go on to the labels. The
    // revisiting branch returns earlier and leaves it set.
    if (d.entry.frame_only_once) {
        d.entry.frame_only_once = false;
        return;
    }
    p.highlight_colours();
    if (p.setup.laser_printer == "Y") {
        p.write_at(19, 3, "LASER!");
    } else if (p.setup.laser_printer == "N") {
        p.write_at(19, 3, "DOT MATRIX!");
    }
    p.text_colours();
    draw_form_header(p);
}

void draw_form_header(Program& p) {
    const Document& d = p.document;
    p.highlight_colours();
    p.write_at(2, 3, "Date:");
    p.screen.select_colours(p.colours.form_title_fg, p.colours.form_title_bg);
    // The titles end by column 34 (PURCHASE ORD fills 23 to 34), clear of the document number at
    // column 36.
    if (d.is_statement()) {
        p.write_at(2, 23, " STATEMENT ");
    } else if (d.is_invoice()) {
        p.write_at(2, 24, " INVOICE ");
    } else if (d.is_purchase_order()) {
        p.write_at(2, 23, "PURCHASE ORD");
    }
    p.highlight_colours();
    p.write_at(3, 3, "Terms:");
    p.write_at(
        2, 55,
        "Page" + number_print(d.header.page_number) + "Of" + number_print(d.header.page_count));
    p.write_at(19, 55, "Todays Date: " + p.clock.today());
    show_header_values(p);
}

void show_header_values(Program& p) {
    const Document& d = p.document;
    p.highlight_colours();
    if (d.entry.number_adjusted) {
        show_document_number(p);
        return;
    }
    p.write_at(2, 9, p.setup.saved_date);
    if (!d.is_statement() && !d.header.number_text.empty()) show_document_number(p);
    p.write_at(3, 10, p.setup.saved_terms);
}

void draw_column_header(Program& p) {
    const Document& d = p.document;
    p.highlight_colours();
    p.write_at(2, 3, column_header);
    if (d.entry.revisiting_lines) {
        p.text_colours();
        return;
    }
    p.blank(3, 2, 70);
    // The heading spans column 36, so the number has to be written after it, into the gap before
    // Unit Price.
    if ((d.is_invoice() || d.is_purchase_order()) && !d.header.number_text.empty()) {
        show_document_number(p);
    }
}

void show_header_help(Program& p) {
    clear_message_area(p);
    p.highlight_colours();
    p.write_at(21, 7, "Enter Date as Feb 14 1991 or 2/14/91 and Press <Enter> Key.        ");
    p.write_at(22, 7, "Enter Inv/Stmt/PO number if change wanted, and Press <Enter> Key.  ");
    if (p.document.is_purchase_order()) {
        p.write_at(23, 7, "Enter Your Terms of Payment and Routing wanted and Press <Enter>.  ");
    } else {
        p.write_at(23, 7, "Enter Your Terms of Payment of this Stmt/Inv and Press <Enter> Key.");
    }
    p.text_colours();
}

// The panel ends at column 59, so a line starting at column 34 has 26 columns; a longer one would
// run past what the next clearing blanks.
void show_record_in_panel(Program& p) {
    clear_address_panel(p);
    const AddressRecord& r = p.record;
    p.write_at(10, 34, r.name);
    p.write_at(11, 34, r.addr);
    p.write_at(12, 34, r.city);
    p.write_at(13, 34, r.opt);
    p.write_at(14, 34, r.zip);  // as stored, without the dash
}

}  // namespace quirva
