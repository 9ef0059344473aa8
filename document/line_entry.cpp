/*
 * Takes the line items of a document from the keyboard, field by field, as a small state machine.
 * enter_line_items holds the current slot and step and calls run_step until the slots are used up
 * or the operator asks for the menu; each step reads or works out one field, stores it in the slot
 * and names the step to follow. The kept_ fields carry values from one pass to the next, so that
 * Enter alone can bring them back. entry_pass tells a first entry from a revisit and chooses the
 * help texts; revisit_lines sets it to 2 before handing over to the same loop.
 */
#include "document/line_entry.hpp"
#include "core/document.hpp"

#include "basic/numbers.hpp"
#include "core/description_catalogue.hpp"
#include "core/program.hpp"
#include "document/document_screens.hpp"
#include "ui/box_glyphs.hpp"
#include "ui/entry_form.hpp"
#include "ui/screen_areas.hpp"
#include "ui/typed_answer.hpp"

namespace quirva {

namespace {

// The double vertical bar that marks the end of the description field.
constexpr char field_end_mark = glyph::double_vertical;

// Last columns of the fields, for blanking what is left of an old value typed over.
constexpr int qty_last_col = 11;
// The description takes columns 12 to 50, just short of the end mark at 51; the price takes 54 to
// 63 and the tax 64 to 66, next to the extension at 67.
constexpr int description_last_col = 50;
constexpr int unit_price_last_col = 63;
constexpr int tax_last_col = 66;

void show_extension(Program& p, int row, double value) {
    p.write_at(row, 67, " ");
    p.write_at(row, 68, money_pattern(value));
}

bool is_taxed(const std::string& flag) {
    return flag == "Y" || flag == "y";
}

}  // namespace

// Turns a typed 1,250.00 into 1250.00 so that the amount is stored without separators.
std::string remove_commas(std::string text) {
    for (std::size_t at = text.find(','); at != std::string::npos; at = text.find(',')) {
        text.erase(at, 1);
    }
    return text;
}

void show_line_help(Program& p) {
    if (p.document.entry.entry_pass >= 2) {
        show_revisit_help(p);
        return;
    }
    clear_message_area(p);
    p.highlight_colours();
    p.write_at(21, 4, "QTY - Numbers, D to View Descriptions or M for Menu and press <Enter>.    ");
    p.write_at(22, 4, "DESCRIPTION - Enter Description or a Description Number and press <ENTER>.");
    p.write_at(23, 4, "UNIT PRICE = Enter numbers, decimal point and zeroes and press <ENTER>.   ");
    p.text_colours();
}

void show_revisit_help(Program& p) {
    clear_message_area(p);
    p.highlight_colours();
    p.write_at(21, 4, "Just press <ENTER> to save old data or type new data over old. Press Space");
    p.write_at(22, 4, "Bar once and press <ENTER> to leave blank. If Tax has Tx and you want to  ");
    p.write_at(23, 4, "change enter a C in Tax and press <ENTER>. Enter a M in blank Qty for Menu");
    p.text_colours();
}

// On a revisit row 23 belongs to the revisit help, so nothing is written over it.
void show_tax_help(Program& p) {
    if (p.document.entry.entry_pass >= 2) return;
    p.highlight_colours();
    p.write_at(23, 7, "TAX = Enter a  Y  if subject to sales tax. Just press <ENTER> if not.");
    p.text_colours();
}

// Slot k stands at row k + 2, so the 17 slots fill rows 3 to 19. Row 19 is cleared first because
// the form shows the printer type and today's date there. An extension of zero is shown as blanks.
void show_all_lines(Program& p) {
    p.highlight_colours();
    p.blank(19, 2, 78);
    for (int k = 1; k <= Document::slot_count; ++k) {
        const LineItem& line = p.document.slot(k);
        int row = k + 2;
        p.write_at(row, 2, number_print(k));
        p.write_at(row, 6, line.qty);
        p.write_at(row, 12, line.description);
        p.write_at(row, 54, line.unit_price);
        p.write_at(row, 64, line.tax_flag);
        double extension = numeric_value(line.extension);
        if (extension == 0) {
            p.blank(row, 67, 11);
        } else {
            show_extension(p, row, extension);
        }
    }
}

// Reads the catalogue in order until an entry's number equals the typed one; 12 takes element 11
// of the zero-based table. With no match, the typed text stays as the description and
// catalogue_index stays 0. That index is reset first so that an entry found for an earlier line
// cannot supply its price here.
void look_up_catalogue_description(Program& p, int slot) {
    Document& d = p.document;
    LineItem& line = d.slot(slot);
    d.entry.catalogue_index = 0;
    CatalogueReader catalogue(p.dir, p.catalogue);
    double wanted = numeric_value(line.description);
    while (!catalogue.at_last()) {
        int n = catalogue.read_next();
        if (wanted == n) {
            d.entry.catalogue_index = n;
            // Measured before the description is replaced, because the typed number is what stands
            // on the screen.
            std::size_t typed_length = line.description.size();
            line.description = p.catalogue.catalogue_description[static_cast<std::size_t>(n - 1)];
            write_over(p.screen, slot + 2, 12, line.description, typed_length,
                       description_last_col);
            return;
        }
    }
}

// Shows the catalogue one entry at a time in the message area until its end or Escape. Setting
// lines_entered to 0 makes the next accepted quantity count as the first, so a first pass shows
// its help again after the listing has overwritten it.
void view_descriptions(Program& p, int row) {
    p.document.entry.lines_entered = 0;
    CatalogueReader catalogue(p.dir, p.catalogue);
    p.text_colours();
    while (!catalogue.at_last()) {
        int n = catalogue.read_next();
        auto index = static_cast<std::size_t>(n - 1);
        p.blank(21, 4, 70);
        p.write_at(21, 4, number_print(n) + "." + p.catalogue.catalogue_description[index]);
        p.write_at(21, 50, "Unit Price:" + p.catalogue.catalogue_price[index]);
        p.write_at(23, 5, "Press Any Key To Continue.  ESC To Quit.");
        if (p.wait_key().is_char(keys::escape)) break;
    }
    clear_message_area(p);
    p.highlight_colours();
    // Removes the typed D, since the quantity is asked again in the same cells.
    p.write_at(row, 6, "  ");
}

namespace {

// The fields of one slot in the order they are asked; each step returns the next.
enum class Step { frame, qty, description, unit_price, tax, extension, menu };

// Where a pass over the slots stands.
struct LineCursor {
    int k = 1;  // the slot, 1 to 17
    int row() const { return k + 2; }
};

// "\" typed in a field goes back to the field before; it is never a field's value.
bool is_go_back(const std::string& answer) {
    return answer == "\\";
}

// Enter alone keeps the value of the previous pass; with none, the start of the field is
// blanked. The value taken is kept for the next pass.
void keep_previous(Program& p, std::string& value, std::string& kept, int row, int col) {
    // With 5 kept, Enter alone gives 5 again, and typing 8 makes both value and kept 8. A single
    // space is not empty, so it replaces the kept value; that is how a field is left blank on a
    // revisit.
    if (value.empty() && kept.empty()) p.write_at(row, col, " ");
    if (value.empty()) value = kept;
    kept = value;
}

Step draw_slot(Program& p, const LineCursor& at) {
    // On a revisit column 6 already shows the old quantity, which the separator would overwrite.
    if (p.document.entry.entry_pass < 2) p.write_at(at.row(), 6, slot_separator);
    p.write_at(at.row(), 51, std::string(1, field_end_mark));
    p.write_at(at.row(), 2, number_print(at.k));
    return Step::qty;
}

void show_first_line_help(Program& p) {
    clear_message_area(p);
    p.highlight_colours();
    p.write_at(21, 7, "Enter \\ to redo previous item. Enter \\  in Qty to redo previous line.");
    p.write_at(22, 7, "D in Qty to view Descriptions. M in Qty for Menu.                    ");
    p.text_colours();
}

// Besides a quantity this field takes commands: D lists the catalogue, a backslash goes back a
// line and M leaves for the menu. They are tested before keep_previous, so a command letter never
// reaches kept_qty.
Step ask_qty(Program& p, LineCursor& at) {
    Document& d = p.document;
    LineItem& line = d.slot(at.k);
    const int row = at.row();
    line.qty = read_over(p.screen, p.keys, {row, 6, qty_last_col, line.qty.size()});
    if (line.qty == "D" || line.qty == "d") {
        clear_message_area(p);
        view_descriptions(p, row);
        return Step::qty;
    }
    if (is_go_back(line.qty)) {
        // Redo the previous line: this slot and the one before are emptied.
        clear_line(d, at.k);
        p.highlight_colours();
        p.blank(row, 2, 78);
        // From slot 4, rows 6 and 5 are cleared and entry resumes at slot 3. In slot 1 there is no
        // line before, so just that slot is emptied and drawn again.
        if (at.k > 1) {
            --at.k;
            p.blank(at.row(), 2, 78);
            clear_line(d, at.k);
        }
        return Step::frame;
    }
    if (line.qty == "M" || line.qty == "m") {
        d.entry.current_extension = 0;
        line.qty.clear();
        p.blank(row, 3, 70);
        clear_message_area(p);
        return Step::menu;
    }
    keep_previous(p, line.qty, line.kept_qty, row, 6);
    // Counts accepted quantities rather than finished lines: going back from the description and
    // answering again counts once more.
    d.entry.lines_entered += 1;
    if (d.entry.lines_entered == 1 && d.entry.entry_pass < 2) show_first_line_help(p);
    return Step::description;
}

// The catalogue's price of the entry the description was taken from, if it has one.
const std::string* catalogue_price_of(const Program& p) {
    // from_catalogue is tested because catalogue_index keeps its value after a line is done. The
    // range check protects the table access below, and a price that is not above zero gives null,
    // so the operator is asked instead.
    const Document::Entry& e = p.document.entry;
    if (!e.from_catalogue || e.catalogue_index < 1 ||
        e.catalogue_index > DescriptionCatalogue::entry_count) {
        return nullptr;
    }
    const std::string& price =
        p.catalogue.catalogue_price[static_cast<std::size_t>(e.catalogue_index - 1)];
    return numeric_value(price) > 0 ? &price : nullptr;
}

Step ask_description(Program& p, const LineCursor& at) {
    Document& d = p.document;
    LineItem& line = d.slot(at.k);
    const int row = at.row();
    const std::string before = line.description;
    line.description =
        read_over(p.screen, p.keys, {row, 12, description_last_col, line.description.size()});
    p.write_at(row, 51, " ");
    if (is_go_back(line.description)) {
        line.description = before;
        // The old length is 1, that of the backslash, so it disappears even when the earlier
        // description was empty.
        write_over(p.screen, row, 12, before, 1, description_last_col);
        d.entry.from_catalogue = false;
        return Step::qty;
    }
    // An answer worth 1 or more is tried as a catalogue number; other text is taken as the
    // description itself.
    if (numeric_value(line.description) >= 1) {
        d.entry.from_catalogue = true;
        look_up_catalogue_description(p, at.k);
        p.highlight_colours();
    }
    keep_previous(p, line.description, line.kept_description, row, 12);
    const std::string* price = catalogue_price_of(p);
    // Cleared before the next line can see it. The price pointer stays good, as it points into the
    // catalogue.
    d.entry.from_catalogue = false;
    if (!price) return Step::unit_price;
    // A catalogue entry with a price fills the unit price too.
    std::size_t shown = line.unit_price.size();
    // The price field is skipped, so the kept price is set here as keep_previous would have done.
    line.unit_price = *price;
    write_over(p.screen, row, 54, line.unit_price, shown, unit_price_last_col);
    line.kept_unit_price = line.unit_price;
    return Step::tax;
}

Step ask_unit_price(Program& p, const LineCursor& at) {
    LineItem& line = p.document.slot(at.k);
    const int row = at.row();
    const std::string before = line.unit_price;
    line.unit_price =
        read_over(p.screen, p.keys, {row, 54, unit_price_last_col, line.unit_price.size()});
    if (is_go_back(line.unit_price)) {
        line.unit_price = before;
        write_over(p.screen, row, 54, before, 1, unit_price_last_col);
        // Clears columns 12 to 50 on the screen; the stored description remains, and Enter alone
        // keeps it.
        p.blank(row, 12, 39);
        return Step::description;
    }
    keep_previous(p, line.unit_price, line.kept_unit_price, row, 54);
    return Step::tax;
}

Step ask_tax(Program& p, const LineCursor& at) {
    Document& d = p.document;
    LineItem& line = d.slot(at.k);
    const int row = at.row();
    // Purchase orders carry no tax: emptying both flags makes the taxable amount 0 in the next
    // step.
    if (d.is_purchase_order()) {
        p.write_at(row, 64, " ");
        line.tax_flag.clear();
        line.kept_tax_flag.clear();
        return Step::extension;
    }
    show_tax_help(p);
    p.highlight_colours();
    p.write_at(row, 64, " ");
    p.screen.locate(row, 64);
    const std::string before = line.tax_flag;
    line.tax_flag = read_line(p.screen, p.keys, tax_last_col);
    // A first pass wipes the tax help once it is answered. On a revisit none was shown, and the
    // revisit help must stay.
    if (d.entry.entry_pass < 2) {
        p.text_colours();
        p.blank(23, 4, 74);
        p.highlight_colours();
    }
    if (is_go_back(line.tax_flag)) {
        // Back to the unit price, which is asked afresh.
        line.tax_flag = before;
        p.write_at(row, 64, before.empty() ? " " : before);
        // The kept price goes as well; otherwise Enter alone would bring back the price being
        // redone.
        line.kept_unit_price.clear();
        line.unit_price.clear();
        p.blank(row, 54, 6);
        d.entry.from_catalogue = false;
        return Step::unit_price;
    }
    if (line.tax_flag == "C" || line.tax_flag == "c") {
        // The flag is taken off; so is the typed C on the screen.
        line.tax_flag.clear();
        line.kept_tax_flag.clear();
        p.write_at(row, 64, " ");
        return Step::extension;
    }
    if (!line.tax_flag.empty() && !is_taxed(line.tax_flag)) return Step::tax;  // ask again
    if (line.tax_flag.empty()) {
        line.tax_flag = line.kept_tax_flag;
        p.write_at(row, 64, line.tax_flag);
    }
    line.kept_tax_flag = line.tax_flag;
    return Step::extension;
}

// The line amount: worked out from a unit price, or typed where there is none. Then on to
// the next slot.
Step work_out_extension(Program& p, LineCursor& at) {
    Document& d = p.document;
    LineItem& line = d.slot(at.k);
    const int row = at.row();
    // A price of 12.50 and a quantity of 4 give 50. Without a price above zero the operator types
    // the amount, and Enter alone keeps that of the previous pass.
    if (!line.unit_price.empty() && numeric_value(line.unit_price) > 0) {
        d.entry.current_extension = numeric_value(line.unit_price) * numeric_value(line.qty);
        show_extension(p, row, d.entry.current_extension);
        line.extension = number_text(d.entry.current_extension);
    } else {
        p.screen.locate(row, 69);
        line.extension = remove_commas(read_line(p.screen, p.keys));
        keep_previous(p, line.extension, line.kept_extension, row, 67);
        show_extension(p, row, numeric_value(line.extension));
    }
    // Set anew each time, so taking the tax flag off during a revisit brings the amount down to 0.
    line.taxable_amount = is_taxed(line.tax_flag) ? numeric_value(line.extension) : 0;
    // After slot 17 this makes k 18, which ends the loop in enter_line_items.
    ++at.k;
    return Step::frame;
}

Step run_step(Program& p, Step step, LineCursor& at) {
    // Selected before each step because the help routines leave the text colours behind.
    p.highlight_colours();
    switch (step) {
        case Step::frame:
            return draw_slot(p, at);
        case Step::qty:
            return ask_qty(p, at);
        case Step::description:
            return ask_description(p, at);
        case Step::unit_price:
            return ask_unit_price(p, at);
        case Step::tax:
            return ask_tax(p, at);
        case Step::extension:
            return work_out_extension(p, at);
        case Step::menu:
            break;
    }
    return Step::menu;
}

}  // namespace

Next enter_line_items(Program& p) {
    if (p.document.entry.entry_pass >= 2) show_all_lines(p);
    LineCursor at;
    Step step = Step::frame;
    while (at.k <= Document::slot_count) {
        step = run_step(p, step, at);
        if (step == Step::menu) return Next::document_menu_flush;
    }
    // Reached when the slots are used up; the M answer has already cleared the message area
    // itself.
    clear_message_area(p);
    return Next::document_menu_flush;
}

Next revisit_lines(Program& p) {
    Document& d = p.document;
    d.entry.revisiting_lines = false;
    d.totals.discount_requested = false;
    // Totals from the earlier pass are dropped, since the lines they were built from may now
    // change.
    clear_totals(d);
    show_all_lines(p);
    show_revisit_help(p);
    // Must be set before enter_line_items, which would otherwise treat this as a first entry and
    // write separators over the old quantities.
    d.entry.entry_pass = 2;
    if ((d.is_invoice() || d.is_purchase_order()) && !d.header.number_text.empty()) {
        p.highlight_colours();
        p.write_at(2, 36, p.setup.document_number);
    }
    return enter_line_items(p);
}

}  // namespace quirva
