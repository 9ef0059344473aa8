/*
 * Draws the document form on the text screen and reads its date, number and terms from the
 * keyboard. draw_entry_form paints the box and, in the ordinary case, goes on to draw_form_header,
 * which finishes with show_header_values. The values shown come from the setup record, and
 * enter_header writes its answers back there, so what is typed for one document becomes the
 * default for the next. Calls such as draw_form_header leave a different colour selection behind,
 * so callers select their own colours again.
 */
#include "document/entry_form.hpp"

#include <algorithm>

#include "app/program.hpp"
#include "basic/numbers.hpp"
#include "basic/typed_answer.hpp"
#include "document/document_screens.hpp"
#include "frame/screen_areas.hpp"
#include "setup/setup_record.hpp"

namespace quirva {

namespace {

// Single-line box characters of code page 437.
constexpr char horizontal = static_cast<char>(196);
constexpr char vertical = static_cast<char>(179);
constexpr char top_left = static_cast<char>(218);
constexpr char top_right = static_cast<char>(191);
constexpr char bottom_left = static_cast<char>(192);
constexpr char bottom_right = static_cast<char>(217);

// The shown document number is always the setup's, as a number (" 1001 ").
void show_document_number(Program& p) {
    // number_print puts a space before the digits, so they start at column 37, where enter_header
    // places the cursor. Text that is not a number, such as ABC, shows as 0.
    p.write_at(2, 36, number_print(numeric_value(p.setup.document_number)));
}

// Clears what a shorter text leaves of a longer one, stopping at last_col so that the neighbouring
// field is kept. With 3/1/91 (6 characters) over 2/14/91 (7) at column 9, from and to are both 15
// and one cell is blanked.
void blank_tail(Program& p, int row, int col, std::size_t typed_length, std::size_t shown_length,
                int last_col) {
    if (typed_length >= shown_length) return;
    int from = col + static_cast<int>(typed_length);
    int to = std::min(col + static_cast<int>(shown_length) - 1, std::min(last_col, Screen::cols));
    if (from > to) return;
    p.blank(row, from, to - from + 1);
}

}  // namespace

std::string read_over(Program& p, int row, int col, std::size_t shown_length, int last_col) {
    p.screen.locate(row, col);
    std::string typed = read_line(p.screen, p.keys);
    // Enter alone leaves the shown text standing; the empty result tells the caller to keep the
    // old value.
    if (!typed.empty()) blank_tail(p, row, col, typed.size(), shown_length, last_col);
    return typed;
}

void write_over(Program& p, int row, int col, const std::string& text, std::size_t shown_length,
                int last_col) {
    p.write_at(row, col, text);
    blank_tail(p, row, col, text.size(), shown_length, last_col);
}

void draw_entry_form(Program& p) {
    Document& d = p.document;
    p.text_colours();
    p.clear_screen();
    clear_form_area_text_colours(p);
    p.write_at(1, 2, std::string(79, horizontal));
    p.write_at(1, 1, std::string(1, top_left));
    p.write_at(1, 80, std::string(1, top_right));
    for (int row = 2; row <= 20; ++row) {
        p.write_at(row, 1, std::string(1, vertical));
        p.write_at(row, 80, std::string(1, vertical));
    }
    // Must follow the loop, which has just put vertical bars in both corners of row 20.
    p.write_at(20, 1, std::string(1, bottom_left));
    p.write_at(20, 80, std::string(1, bottom_right));
    p.write_at(20, 2, std::string(78, horizontal));
    if (d.revisiting_lines == 1) {
        p.highlight_colours();
        p.write_at(2, 3, column_header);
        p.text_colours();
        return;
    }
    // The flag is used up here, so the drawing after this one has its header again. The line-item
    // view returns earlier and leaves the flag set.
    if (d.frame_only_once == 1) {
        d.frame_only_once = 0;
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
    if (d.is_statement()) {
        p.write_at(2, 23, " STATEMENT ");
    } else if (d.is_invoice()) {
        p.write_at(2, 24, " INVOICE ");
    } else if (d.is_purchase_order()) {
        p.write_at(2, 23, "PURCHASE ORD");
    }
    p.highlight_colours();
    p.write_at(3, 3, "Terms:");
    p.write_at(2, 55, "Page" + number_print(d.page_number) + "Of" + number_print(d.page_count));
    p.write_at(19, 55, "Todays Date: " + p.clock.today());
    show_header_values(p);
}

void show_header_values(Program& p) {
    const Document& d = p.document;
    p.highlight_colours();
    // In this state just the number is refreshed; date and terms are not written.
    if (d.number_adjusted > 0) {
        show_document_number(p);
        return;
    }
    p.write_at(2, 9, p.setup.saved_date);
    // number_text decides whether a number appears, but the digits come from the setup. The two
    // agree because enter_header stores an accepted number in both.
    if (!d.is_statement() && !d.number_text.empty()) show_document_number(p);
    p.write_at(3, 10, p.setup.saved_terms);
}

void draw_column_header(Program& p) {
    const Document& d = p.document;
    p.highlight_colours();
    p.write_at(2, 3, column_header);
    if (d.revisiting_lines == 1) {
        p.text_colours();
        return;
    }
    // Clears the terms row, columns 2 to 71, because the first line item goes there.
    p.blank(3, 2, 70);
    if ((d.is_invoice() || d.is_purchase_order()) && !d.number_text.empty()) {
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

void enter_header(Program& p) {
    Document& d = p.document;
    SetupRecord& setup = p.setup;
    p.highlight_colours();
    // The date runs up to the title, which starts at column 23.
    std::string date = read_over(p, 2, 9, setup.saved_date.size(), 22);
    if (!date.empty()) setup.saved_date = date;
    // A statement goes straight from the date to the terms, and its number_text stays as it was.
    if (!d.is_statement()) {
        p.highlight_colours();
        p.screen.locate(2, 37);
        d.number_text = read_line(p.screen, p.keys);
        bool few_spaces = !d.number_text.empty() && d.number_text.size() <= 5 &&
                          d.number_text.find_first_not_of(' ') == std::string::npos;
        if (few_spaces) {
            // One to five spaces: this document has no number; the setup keeps its own.
            // The old number is taken off the screen too.
            d.number_text.clear();
            p.blank(2, 36, 9);
        } else {
            // Enter alone takes the setup's number, which also gives a number back to a document
            // whose number was removed earlier.
            if (d.number_text.empty()) d.number_text = setup.document_number;
            p.blank(2, 36, 8);
            p.blank(2, 36, 9);
            p.write_at(2, 36, number_print(numeric_value(d.number_text)));
            setup.document_number = d.number_text;
        }
    }
    std::string typed_terms = read_over(p, 3, 10, setup.saved_terms.size(), 79);
    d.terms = typed_terms.empty() ? setup.saved_terms : typed_terms;
    setup.saved_terms = d.terms;
    save_setup(setup, p.dir);
}

}  // namespace quirva
