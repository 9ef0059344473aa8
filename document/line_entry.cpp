#include "document/line_entry.hpp"

#include "basic/numbers.hpp"
#include "core/program.hpp"
#include "document/document_screens.hpp"
#include "platform/files.hpp"
#include "ui/entry_form.hpp"
#include "ui/screen_areas.hpp"
#include "ui/typed_answer.hpp"

namespace quirva {

namespace {

constexpr const char* description_file = "DESC.DAT";
constexpr const char* price_file = "UNIT.DAT";
// The double vertical bar (code page 437) that marks the end of the description field.
constexpr char field_end_mark = static_cast<char>(186);

// Last columns of the fields, for blanking what is left of an old value typed over.
constexpr int qty_last_col = 11;
constexpr int description_last_col = 50;
constexpr int unit_price_last_col = 63;

void show_extension(Program& p, int row, double value) {
    p.write_at(row, 67, " ");
    p.write_at(row, 68, money_pattern(value));
}

bool is_taxed(const std::string& flag) {
    return flag == "Y" || flag == "y";
}

}  // namespace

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

void show_tax_help(Program& p) {
    if (p.document.entry.entry_pass >= 2) return;
    p.highlight_colours();
    p.write_at(23, 7, "TAX = Enter a  Y  if subject to sales tax. Just press <ENTER> if not.");
    p.text_colours();
}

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

void look_up_catalogue_description(Program& p, int slot) {
    Document& d = p.document;
    LineItem& line = d.slot(slot);
    d.entry.catalogue_index = 0;
    ValueReader descriptions = ValueReader::open(p.dir, description_file);
    ValueReader prices = ValueReader::open(p.dir, price_file);
    double wanted = numeric_value(line.description);
    for (int n = 1; n <= DescriptionCatalogue::entry_count; ++n) {
        auto index = static_cast<std::size_t>(n - 1);
        p.catalogue.catalogue_description[index] = descriptions.read_value();
        p.catalogue.catalogue_price[index] = prices.read_value();
        if (wanted == n) {
            d.entry.catalogue_index = n;
            std::size_t typed_length = line.description.size();
            line.description = p.catalogue.catalogue_description[index];
            write_over(p, slot + 2, 12, line.description, typed_length, description_last_col);
            return;
        }
    }
}

void view_descriptions(Program& p, int row) {
    p.document.entry.lines_entered = 0;
    ValueReader descriptions = ValueReader::open(p.dir, description_file);
    ValueReader prices = ValueReader::open(p.dir, price_file);
    p.text_colours();
    for (int n = 1; n <= DescriptionCatalogue::entry_count; ++n) {
        auto index = static_cast<std::size_t>(n - 1);
        p.catalogue.catalogue_description[index] = descriptions.read_value();
        p.catalogue.catalogue_price[index] = prices.read_value();
        p.blank(21, 4, 70);
        p.write_at(21, 4, number_print(n) + "." + p.catalogue.catalogue_description[index]);
        p.write_at(21, 50, "Unit Price:" + p.catalogue.catalogue_price[index]);
        p.write_at(23, 5, "Press Any Key To Continue.  ESC To Quit.");
        if (p.wait_key().is_char(keys::escape)) break;
    }
    clear_message_area(p);
    p.highlight_colours();
    p.write_at(row, 6, "  ");
}

Next enter_line_items(Program& p) {
    Document& d = p.document;
    if (d.entry.entry_pass >= 2) show_all_lines(p);
    enum class Step { frame, qty, description, unit_price, tax, extension };
    int k = 1;
    Step step = Step::frame;
    while (k <= Document::slot_count) {
        LineItem& line = d.slot(k);
        int row = k + 2;
        p.highlight_colours();
        switch (step) {
            case Step::frame:
                if (d.entry.entry_pass < 2) p.write_at(row, 6, slot_separator);
                p.write_at(row, 51, std::string(1, field_end_mark));
                p.write_at(row, 2, number_print(k));
                step = Step::qty;
                break;

            case Step::qty: {
                line.qty = read_over(p, row, 6, line.qty.size(), qty_last_col);
                if (line.qty == "D" || line.qty == "d") {
                    clear_message_area(p);
                    view_descriptions(p, row);
                    break;
                }
                if (line.qty == "\\") {
                    // Redo the previous line: this slot and the one before are emptied.
                    clear_line(d, k);
                    p.highlight_colours();
                    p.blank(row, 2, 78);
                    if (k > 1) {
                        --k;
                        p.blank(k + 2, 2, 78);
                        clear_line(d, k);
                    }
                    step = Step::frame;
                    break;
                }
                if (line.qty.empty() && line.kept_qty.empty()) p.write_at(row, 6, " ");
                if (line.qty == "M" || line.qty == "m") {
                    d.entry.current_extension = 0;
                    line.qty.clear();
                    p.blank(row, 3, 70);
                    clear_message_area(p);
                    return Next::document_menu_flush;
                }
                if (line.qty.empty()) line.qty = line.kept_qty;
                line.kept_qty = line.qty;
                d.entry.lines_entered += 1;
                if (d.entry.lines_entered == 1 && d.entry.entry_pass < 2) {
                    clear_message_area(p);
                    p.highlight_colours();
                    p.write_at(21, 7,
                               "Enter \\ to redo previous item. Enter \\  in Qty to redo "
                               "previous line.");
                    p.write_at(22, 7,
                               "D in Qty to view Descriptions. M in Qty for Menu.           "
                               "         ");
                    p.text_colours();
                }
                step = Step::description;
                break;
            }

            case Step::description:
                line.description =
                    read_over(p, row, 12, line.description.size(), description_last_col);
                p.write_at(row, 51, " ");
                if (numeric_value(line.description) >= 1) {
                    d.entry.from_catalogue = true;
                    look_up_catalogue_description(p, k);
                    p.highlight_colours();
                }
                if (line.description == "\\") {
                    d.entry.from_catalogue = false;
                    step = Step::qty;
                    break;
                }
                if (line.description.empty() && line.kept_description.empty()) {
                    p.write_at(row, 12, " ");
                }
                if (line.description.empty()) line.description = line.kept_description;
                line.kept_description = line.description;
                if (d.entry.from_catalogue && d.entry.catalogue_index >= 1 &&
                    d.entry.catalogue_index <= DescriptionCatalogue::entry_count &&
                    numeric_value(p.catalogue.catalogue_price[static_cast<std::size_t>(
                        d.entry.catalogue_index - 1)]) > 0) {
                    d.entry.from_catalogue = false;
                    std::size_t shown = line.unit_price.size();
                    line.unit_price =
                        p.catalogue
                            .catalogue_price[static_cast<std::size_t>(d.entry.catalogue_index - 1)];
                    write_over(p, row, 54, line.unit_price, shown, unit_price_last_col);
                    line.kept_unit_price = line.unit_price;
                    step = Step::tax;
                    break;
                }
                d.entry.from_catalogue = false;
                step = Step::unit_price;
                break;

            case Step::unit_price:
                line.unit_price =
                    read_over(p, row, 54, line.unit_price.size(), unit_price_last_col);
                if (line.unit_price == "\\") {
                    p.blank(row, 12, 39);
                    step = Step::description;
                    break;
                }
                if (line.unit_price.empty() && line.kept_unit_price.empty()) {
                    p.write_at(row, 54, " ");
                }
                if (line.unit_price.empty()) line.unit_price = line.kept_unit_price;
                line.kept_unit_price = line.unit_price;
                step = Step::tax;
                break;

            case Step::tax: {
                if (d.is_purchase_order()) {
                    p.write_at(row, 64, " ");
                    line.tax_flag.clear();
                    line.kept_tax_flag.clear();
                    step = Step::extension;
                    break;
                }
                show_tax_help(p);
                p.highlight_colours();
                p.write_at(row, 64, " ");
                p.screen.locate(row, 64);
                line.tax_flag = read_line(p.screen, p.keys);
                if (d.entry.entry_pass < 2) {
                    p.text_colours();
                    p.blank(23, 4, 74);
                    p.highlight_colours();
                }
                if (line.tax_flag == "\\") {
                    line.kept_unit_price.clear();
                    line.unit_price.clear();
                    p.blank(row, 54, 6);
                    d.entry.from_catalogue = false;
                    step = Step::unit_price;
                    break;
                }
                if (line.tax_flag == "C" || line.tax_flag == "c") {
                    // The flag is taken off; so is the typed C on the screen.
                    line.tax_flag.clear();
                    line.kept_tax_flag.clear();
                    p.write_at(row, 64, " ");
                    step = Step::extension;
                    break;
                }
                if (!line.tax_flag.empty() && !is_taxed(line.tax_flag)) break;  // ask again
                if (line.tax_flag.empty()) {
                    line.tax_flag = line.kept_tax_flag;
                    p.write_at(row, 64, line.tax_flag);
                }
                line.kept_tax_flag = line.tax_flag;
                step = Step::extension;
                break;
            }

            case Step::extension:
                if (!line.unit_price.empty() && numeric_value(line.unit_price) > 0) {
                    d.entry.current_extension =
                        numeric_value(line.unit_price) * numeric_value(line.qty);
                    show_extension(p, row, d.entry.current_extension);
                    line.extension = number_text(d.entry.current_extension);
                } else {
                    p.screen.locate(row, 69);
                    line.extension = remove_commas(read_line(p.screen, p.keys));
                    if (line.extension.empty() && line.kept_extension.empty()) {
                        p.write_at(row, 67, " ");
                    }
                    if (line.extension.empty()) line.extension = line.kept_extension;
                    line.kept_extension = line.extension;
                    show_extension(p, row, numeric_value(line.extension));
                }
                line.taxable_amount = is_taxed(line.tax_flag) ? numeric_value(line.extension) : 0;
                ++k;
                step = Step::frame;
                break;
        }
    }
    clear_message_area(p);
    return Next::document_menu_flush;
}

Next revisit_lines(Program& p) {
    Document& d = p.document;
    d.entry.revisiting_lines = false;
    d.totals.discount_requested = false;
    clear_totals(d);
    show_all_lines(p);
    show_revisit_help(p);
    d.entry.entry_pass = 2;
    if ((d.is_invoice() || d.is_purchase_order()) && !d.header.number_text.empty()) {
        p.highlight_colours();
        p.write_at(2, 36, p.setup.document_number);
    }
    return enter_line_items(p);
}

}  // namespace quirva
