// The body of a printed document: the 17 item lines, the totals block, the message and the
// footer, which also keeps the page count of a multi-page run.
#include <cmath>
#include <optional>
#include <string>

#include "basic/numbers.hpp"
#include "core/document.hpp"
#include "core/program.hpp"
#include "printing/printed_form.hpp"

namespace quirva {

namespace {

void print_empty_lines(Program& p, int count) {
    for (int i = 0; i < count; ++i) p.printer.end_line();
}

// A totals line: the label at column 55, the amount (when there is one) right after it.
void print_total(Program& p, std::string_view label, std::optional<double> amount) {
    p.printer.tab(55);
    p.printer.print(label);
    if (amount) p.printer.print(money_pattern(*amount));
    p.printer.end_line();
}

// A total that prints its label alone when it is 0.
void print_total(Program& p, std::string_view zero_label, std::string_view label, double amount) {
    if (amount == 0) {
        print_total(p, zero_label, std::nullopt);
    } else {
        print_total(p, label, amount);
    }
}

void print_footer_line(Program& p, double page, double count, bool thank_you) {
    p.printer.end_line();
    p.printer.tab(5);
    p.printer.print("PAGE");
    p.printer.print(number_print(page));
    p.printer.print("OF");
    p.printer.print(number_print(count));
    if (thank_you) p.printer.print("                   THANK YOU!");
    p.printer.end_line();
}

}  // namespace

void print_line_items(Program& program) {
    Program& p = program;
    PrinterChannel& printer = p.printer;
    for (LineItem& line : p.document.lines) {
        // A taxable line reads "Tx" from its first printing on, in line entry too.
        if (line.tax_flag == "Y" || line.tax_flag == "y") line.tax_flag = "Tx";
        printer.tab(5);
        printer.print(line.qty);
        printer.tab(12);
        printer.print(line.description);
        double unit_price = numeric_value(line.unit_price);
        if (unit_price != 0) {
            printer.tab(51);
            printer.print(money_pattern(unit_price));
        }
        printer.tab(64);
        printer.print(line.tax_flag);
        double extension = numeric_value(line.extension);
        printer.tab(67);
        printer.print(extension == 0 ? std::string(" ") : money_pattern(extension));
        printer.end_line();
    }
}

void print_totals_block(Program& program) {
    Program& p = program;
    const Document& d = p.document;
    if (d.is_purchase_order() && d.totals.no_print) {
        print_empty_lines(p, 4);
    } else {
        print_empty_lines(p, 3);
        print_total(p, "Sub Total $ ", d.totals.sub_total);
    }

    if (d.is_purchase_order()) {
        p.printer.end_line();
        print_line_at(p, 5, "Authorized By:");
        print_line_at(p, 19, "-------------------");
        print_empty_lines(p, 3);
        return;
    }

    print_total(p, "Discount  : ", "Discount  % ", d.totals.discount_percent);
    print_total(p, "Sub Total : ", "Sub Total : ", d.totals.discounted_sub_total);
    print_total(p, "Sales Tax : ", "Sales Tax : ", d.totals.sales_tax);
    print_total(p, "Ship/Hand : ", "Shipping  : ", d.totals.ship_hand);
    print_total(p, "Amt Paid  : ", "Amt Paid  : ", d.totals.amount_paid);
    // Before the sheets of the last page the running total is only a page's sub total.
    print_total(p, d.run.sheets_before_last_page > 0 ? "Sub Total $ " : "Total Due $ ",
                d.totals.total_due);
}

void print_foot(Program& program) {
    Program& p = program;
    print_line_at(p, 5, p.document.totals.message);
    if (p.document.run.page_footer_wanted) {
        print_page_footer(p);
    } else {
        p.printer.end_line();
        print_line_at(p, 5, "                               THANK YOU!      ");
    }
}

void print_page_footer(Program& program) {
    Program& p = program;
    Document& d = p.document;
    d.run.page_footer_done = true;
    d.run.sheets_before_last_page -= 1;

    bool reprint = d.run.reprint_running_page || d.run.reprint_after_run;
    if (!reprint && d.header.page_number == d.header.page_count) {
        // The last page: each copy of it finishes one copy of the document.
        print_footer_line(p, d.header.page_number, d.header.page_count, true);
        d.run.copies_left -= 1;
        if (d.run.copies_left == 0 || d.run.copies_left == -1) {
            d.run.last_run_page = d.header.page_number;
            d.run.last_run_page_count = d.header.page_count;
            d.run.multi_page_run = false;
            d.run.pages_left = 0;
            d.run.run_sheets = 0;
            d.header.page_number = 0;
            d.header.page_count = 0;
        }
        return;
    }
    if (!reprint && d.run.page_copies_left > 1) {
        d.run.page_copies_left -= 1;
        print_footer_line(p, d.header.page_number, d.header.page_count, false);
        return;
    }
    if (d.run.reprint_running_page) {
        // page_number has already moved past the page printed last.
        print_footer_line(p, d.header.page_number - 1, d.header.page_count, false);
        d.run.reprint_running_page = false;
        d.run.reprint_after_run = false;
        return;
    }
    if (d.run.reprint_after_run) {
        print_footer_line(p, d.run.last_run_page, d.run.last_run_page_count, true);
        return;
    }
    print_footer_line(p, d.header.page_number, d.header.page_count, false);
    d.header.page_number += 1;
    d.run.page_copies_left = std::trunc(numeric_value(d.run.last_copies_text));
}

}  // namespace quirva
