// The totals of a page: sums of the line slots, discount, sales tax, shipping, payment and
// total due on a panel in the middle of the entry form, with the bar menu that adjusts them.
#include <string>

#include "basic/numbers.hpp"
#include "core/document.hpp"
#include "core/program.hpp"
#include "printing/printing_screens.hpp"
#include "ui/bar_menu.hpp"
#include "ui/box_glyphs.hpp"
#include "ui/entry_form.hpp"
#include "ui/screen_areas.hpp"
#include "ui/typed_answer.hpp"

namespace quirva {

namespace {

// Panel columns: the labels, and the ten-character money values.
constexpr int label_col = 30;
constexpr int value_col = 46;

// Panel rows.
constexpr int sub_total_row = 8;
constexpr int discount_row = 9;
constexpr int discounted_sub_total_row = 10;
constexpr int sales_tax_row = 11;
constexpr int ship_hand_row = 12;
constexpr int amount_paid_row = 13;
constexpr int total_due_row = 14;
constexpr int tax_rate_row = 16;

constexpr char message_end_mark = glyph::double_vertical;  // the end of the message field
constexpr int message_last_col = 77;
// The last columns of the typed amounts and of the tax prompt's answer: as far as each is
// blanked once it is answered.
constexpr int discount_last_col = 59;
constexpr int amount_last_col = 69;
constexpr int prompt_last_col = 74;

// Where a totals pass starts: from the top, at the discount step (after the discount prompt)
// or at the total step (after shipping, paid and tax entry).
enum class PassStep { start, discount, total };

void show_money(Program& p, int row, double value) {
    p.write_at(row, value_col, money_pattern(value));
}

double taxable_line_sum(const Document& d) {
    double sum = 0.0;
    for (const LineItem& line : d.lines) sum += line.taxable_amount;
    return sum;
}

void enter_discount(Program& p);

// Works out the totals from `from` on.
void work_out_totals(Document& d, const SetupRecord& setup, PassStep from) {
    Document::Totals& t = d.totals;
    const bool purchase_order = d.is_purchase_order();
    if (from == PassStep::start) {
        t.sub_total = 0.0;
        for (const LineItem& line : d.lines) t.sub_total += numeric_value(line.extension);
        t.discounted_sub_total = t.sub_total;
        if (purchase_order) return;  // a purchase order has a sub total only
        t.taxable_total = taxable_line_sum(d);
        // The sums were just worked out afresh from the lines, so the share of a discount
        // still in force (kept through " Return  " and " Continue  ") comes off again; a
        // discount just typed takes its share off in the discount step instead.
        if (!t.discount_pending) t.taxable_total -= t.discount_percent * t.taxable_total;
        from = PassStep::discount;
    }
    if (purchase_order) return;
    if (from == PassStep::discount) {
        t.discount_amount = round_to_cents(t.discount_percent * t.sub_total);
        t.discounted_sub_total = t.sub_total - t.discount_amount;
        if (t.discount_pending) {
            double share = t.discount_percent * t.taxable_total;
            t.discount_pending = false;
            t.taxable_total -= share;
        }
        double rate = numeric_value(t.temporary_tax_rate);
        if (rate <= 0) rate = numeric_value(setup.sales_tax_rate);
        t.sales_tax = rate * t.taxable_total;
    }
    t.total_due = t.discounted_sub_total + t.sales_tax + t.ship_hand - t.amount_paid;
}

void show_totals_labels(Program& p) {
    const Document& d = p.document;
    p.highlight_colours();
    p.write_at(sub_total_row, label_col, "Sub Total    ");
    if (d.is_purchase_order()) {
        p.write_at(18, 5, "Use NoPrint option to eliminate printing Sub Total.");
        return;
    }
    p.write_at(discount_row, label_col, "Discount %   ");
    p.write_at(discounted_sub_total_row, label_col, "Sub Total    ");
    p.write_at(sales_tax_row, label_col, "Sales Tax    ");
    p.write_at(ship_hand_row, label_col, "Ship/Hand    ");
    p.write_at(amount_paid_row, label_col, "Amount Paid  ");
    p.write_at(total_due_row, label_col, "Total Amt Due");
    // A longer line left by the tax prompt would otherwise trail after the rate.
    p.blank(tax_rate_row, 5, 70);
    if (numeric_value(d.totals.temporary_tax_rate) > 0) {
        p.write_at(tax_rate_row, 5,
                   "The Temporary Tax Rate is set at: " + d.totals.temporary_tax_rate);
    } else {
        p.write_at(tax_rate_row, 5, "The Automatic Tax Rate is set at: " + p.setup.sales_tax_rate);
    }
}

// Shows what work_out_totals worked out from `from` on.
void show_totals(Program& p, PassStep from) {
    const Document::Totals& t = p.document.totals;
    if (from == PassStep::start) {
        show_totals_labels(p);
        p.text_colours();
        p.blank(23, 2, 78);
        p.blank(21, 1, 79);
    }
    p.highlight_colours();
    if (from == PassStep::start) show_money(p, sub_total_row, t.sub_total);
    if (p.document.is_purchase_order()) return;
    if (from != PassStep::total) {
        show_money(p, discounted_sub_total_row, t.discounted_sub_total);
        show_money(p, sales_tax_row, t.sales_tax);
    }
    show_money(p, total_due_row, t.total_due);
}

// Works out and shows the totals from `from` on, up to the point where the menu is shown;
// a discount asked for on the menu is typed in between.
void totals_pass(Program& p, PassStep from) {
    Document& d = p.document;
    for (;;) {
        work_out_totals(d, p.setup, from);
        show_totals(p, from);
        if (d.is_purchase_order() || !d.totals.discount_requested) break;
        d.totals.discount_requested = false;
        enter_discount(p);
        from = PassStep::discount;
    }
    p.text_colours();
}

// The discount prompt; the caller goes on at the discount step.
void enter_discount(Program& p) {
    Document& d = p.document;
    p.write_at(17, 5, "Enter percent discount. Use decimal number. See Manual!");
    d.totals.discount_pending = true;
    // The share of the new discount comes off the taxable sum of the lines, not off a total
    // that the old discount has already reduced.
    d.totals.taxable_total = taxable_line_sum(d);
    p.blank(discount_row, value_col, 10);
    p.screen.locate(discount_row, 50);
    d.totals.discount_percent = numeric_value(read_line(p.screen, p.keys, discount_last_col));
    p.blank(17, 5, 70);
    p.blank(discount_row, 50, 10);
    show_money(p, discount_row, d.totals.discount_percent);
}

// The temporary tax rate. Returns true when the pass goes on at its total step.
bool enter_temporary_tax_rate(Program& p) {
    Document& d = p.document;
    p.screen.locate(18, 5);
    d.totals.temporary_tax_rate =
        ask_line(p.screen, p.keys,
                 "Enter temporary Tax Rate or press <ENTER> to keep the same: ", prompt_last_col);
    p.blank(17, 5, 70);
    p.blank(18, 5, 70);
    if (d.totals.temporary_tax_rate.empty()) return false;
    d.totals.sales_tax = numeric_value(d.totals.temporary_tax_rate) * d.totals.taxable_total;
    p.blank(tax_rate_row, 5, 70);
    p.write_at(tax_rate_row, 5, "The Temporary Tax Rate is: " + d.totals.temporary_tax_rate);
    show_money(p, sales_tax_row, d.totals.sales_tax);
    return true;
}

// Shipping and handling (row 12) or the amount paid (row 13); the pass goes on at its total
// step.
void enter_amount(Program& p, int row, double& field) {
    p.blank(row, value_col, 10);
    p.write_at(17, 5, "Enter dollar & cent amount! Example: 3.50");
    p.screen.locate(row, 48);
    field = numeric_value(read_line(p.screen, p.keys, amount_last_col));
    p.blank(17, 5, 70);
    p.blank(row, 50, 20);
    show_money(p, row, field);
}

// Purchase orders: leave the sub total off the printout.
void enter_no_print(Program& p) {
    p.blank(18, 4, 75);
    p.document.totals.no_print = true;
    p.blank(sub_total_row, 4, 75);
    p.blank(19, 4, 75);
    for (int row :
         {discount_row, discounted_sub_total_row, ship_hand_row, amount_paid_row, total_due_row}) {
        p.blank(row, label_col, 30);
    }
}

void enter_message(Program& p) {
    Document& d = p.document;
    p.highlight_colours();
    p.write_at(19, 5, "Type A One Line Message.");
    p.write_at(17, 78, std::string(1, message_end_mark));
    p.screen.locate(17, 5);
    // The message is kept whole; its echo stays left of the end mark.
    d.totals.message = ask_line(p.screen, p.keys, "Message: ", message_last_col);
    p.write_at(17, 78, " ");
    if (d.totals.change_message_answer == "Y") {
        d.totals.change_message_answer.clear();
        p.blank(19, 2, 78);
    } else {
        clear_message_area(p);
    }
}

Next leave_totals(Program& p) {
    Document& d = p.document;
    d.totals.discount_requested = false;
    if (d.run.multi_page_run) {
        p.text_colours();
        clear_message_area(p);
        clear_form_area_text_colours(p);
        p.flush_keyboard();
        return Next::print_menu_flush;
    }
    d.totals.discount_pending = false;
    p.highlight_colours();
    for (int row : {16, 17, 19}) p.blank(row, 4, 75);
    clear_message_area(p);
    p.highlight_colours();
    p.blank(18, 4, 75);
    return Next::address_panel_then_menu;
}

Next return_to_lines(Program& p) {
    p.document.entry.revisiting_lines = true;
    draw_entry_form(p);
    return Next::document_menu_flush;
}

enum class TotalsChoice {
    continue_on = 1,
    discount,
    tax,
    ship_hand,
    paid,
    message,
    no_print,
    return_to_lines
};

Next totals_menu(Program& p) {
    const BarMenu menu{.bar_items = {"  Cont   ", "  Disc   ", "  Tax    ", " Ship/Hd ",
                                     "  Paid   ", " Message ", " NoPrint ", " Return  "},
                       .bar_row = 21,
                       .bar_left = 5,
                       .bar_right = 80,
                       .bar_item_width = 9};
    Document& d = p.document;
    for (;;) {
        p.text_colours();
        show_hint(p, 23, 16, cursor_hint);
        TotalsChoice choice = choose<TotalsChoice>(p, menu);
        p.highlight_colours();
        const bool purchase_order = d.is_purchase_order();
        switch (choice) {
            case TotalsChoice::continue_on:
                return leave_totals(p);
            case TotalsChoice::discount:
                if (purchase_order) break;
                d.totals.discount_requested = true;
                totals_pass(p, PassStep::start);
                break;
            case TotalsChoice::tax:
                if (purchase_order) break;
                if (enter_temporary_tax_rate(p)) totals_pass(p, PassStep::total);
                break;
            case TotalsChoice::ship_hand:
                if (purchase_order) break;
                enter_amount(p, ship_hand_row, d.totals.ship_hand);
                totals_pass(p, PassStep::total);
                break;
            case TotalsChoice::paid:
                if (purchase_order) break;
                enter_amount(p, amount_paid_row, d.totals.amount_paid);
                totals_pass(p, PassStep::total);
                break;
            case TotalsChoice::message:
                enter_message(p);
                break;
            case TotalsChoice::no_print:
                if (purchase_order) enter_no_print(p);
                break;
            default:  // return_to_lines
                return return_to_lines(p);
        }
    }
}

}  // namespace

Next run_totals(Program& program) {
    totals_pass(program, PassStep::start);
    return totals_menu(program);
}

Next run_totals_menu(Program& program) {
    return totals_menu(program);
}

void ask_change_message(Program& program) {
    Document& d = program.document;
    program.write_at(21, 29, "Y");
    program.screen.locate(21, 5);
    d.totals.change_message_answer =
        ask_line(program.screen, program.keys, "CHANGE MESSAGE ?  Y/N : ");
    if (d.totals.change_message_answer.empty() || d.totals.change_message_answer == "y") {
        d.totals.change_message_answer = "Y";
    }
    if (d.totals.change_message_answer != "Y") return;
    d.totals.message.clear();
    enter_message(program);
}

Next run_change_message(Program& program) {
    ask_change_message(program);
    program.highlight_colours();
    program.blank(18, 2, 78);
    return Next::address_panel_then_menu;
}

}  // namespace quirva
