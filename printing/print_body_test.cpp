// The item lines, the totals block, the foot and the page footer of a printed document.
#include <gtest/gtest.h>

#include "core/document.hpp"
#include "core/program.hpp"
#include "printing/print_golden.hpp"
#include "printing/printed_form.hpp"
#include "tests/test_support.hpp"

namespace quirva {
namespace {

using testing::at;
using testing::columns;
using testing::Harness;
using testing::Printout;
using testing::same_printout;

// Amounts are passed as text, because print_line_items converts them itself when it prints.
LineItem item(std::string qty, std::string description, std::string unit_price,
              std::string tax_flag, std::string extension) {
    LineItem line;
    line.qty = std::move(qty);
    line.description = std::move(description);
    line.unit_price = std::move(unit_price);
    line.tax_flag = std::move(tax_flag);
    line.extension = std::move(extension);
    return line;
}

// GoogleTest builds a new fixture for each test, so changes to the document last only within one
// test. The members depend on their order: `p` refers to the program that `h` starts, and `d`
// refers into `p`.
class PrintedBody : public ::testing::Test {
protected:
    Harness h;
    Program& p = h.start("");
    Document& d = p.document;

    // An invoice gets the full totals block; a test that needs another kind sets it over this one.
    void SetUp() override { d.header.kind = DocumentKind::invoice; }
    // Empties the printer output between cases, so that each comparison sees only the lines of its
    // own case.
    void fresh() { h.dir.write("PRINTER.OUT", ""); }
    // The last element is whatever follows the final CR LF, so complete lines are followed by one
    // empty string.
    std::vector<std::string> printed_lines() const { return testing::split_printed(h.printed()); }
};

// The long fields test where a line breaks. Eight characters of quantity from column 5 fill column
// 12, where the description should start, so it moves to a new line. A description starts at
// column 12: 39 characters end at column 50 and leave 51 free for the price, while 40 take it.
// Without a price, 53 characters reach column 64 and push the tax mark down instead.
TEST_F(PrintedBody, ItemLines) {
    struct Case {
        const char* name;
        LineItem line;
        std::vector<std::string> printed;
    } cases[] = {
        {"taxable",
         item("2", "WIDGETS", "12.50", "Y", " 25"),
         {columns(
             {{5, "2"}, {12, "WIDGETS"}, {51, "     12.50"}, {64, "Tx"}, {67, "     25.00"}})}},
        {"small y",
         item("1", "NUT", "0.255", "y", " .255"),
         {columns({{5, "1"}, {12, "NUT"}, {51, "      0.26"}, {64, "Tx"}, {67, "      0.26"}})}},
        {"no price, no extension",
         item("3", "LABOUR", "", "", ""),
         {columns({{5, "3"}, {12, "LABOUR"}, {67, " "}})}},
        {"zero price",
         item("3", "FREE SAMPLE", "0", "", "0"),
         {columns({{5, "3"}, {12, "FREE SAMPLE"}, {67, " "}})}},
        {"typed amount",
         item("", "DEPOSIT", "", "", "-1500.5"),
         {columns({{12, "DEPOSIT"}, {67, " -1,500.50"}})}},
        {"empty slot", LineItem{}, {at(67, " ")}},
        // A long field pushes the next one to a new line at its column.
        {"long quantity",
         item("12345678", "BOLTS", "1", "", " 1"),
         {at(5, "12345678"), columns({{12, "BOLTS"}, {51, "      1.00"}, {67, "      1.00"}})}},
        {"long description",
         item("1", std::string(40, 'D'), "9", "", " 9"),
         {columns({{5, "1"}, {12, std::string(40, 'D')}}),
          columns({{51, "      9.00"}, {67, "      9.00"}})}},
        {"long description, no price",
         item("1", std::string(53, 'D'), "", "Y", " 9"),
         {columns({{5, "1"}, {12, std::string(53, 'D')}}),
          columns({{64, "Tx"}, {67, "      9.00"}})}},
        {"description just short of the price",
         item("1", std::string(39, 'D'), "9", "", " 9"),
         {columns({{5, "1"}, {12, std::string(39, 'D')}, {51, "      9.00"}, {67, "      9.00"}})}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        // Clears what the case before left in the slots, including a tax flag already rewritten to
        // "Tx". The case's own line is copied into slot 1, so printing does not alter the table.
        d.lines = {};
        d.slot(1) = c.line;
        print_line_items(p);
        Printout expected;
        expected.lines(c.printed);
        // The other 16 slots still print a line each: a zero extension prints as one space at
        // column 67.
        for (int k = 2; k <= 17; ++k) expected.line(at(67, " "));
        EXPECT_TRUE(same_printout(h.printed(), expected));
    }
}

// Printing changes the document itself: "y" is stored back as "Tx", while "N" is left alone. The
// second printing finds "Tx", which matches neither "Y" nor "y", and prints it as it stands.
TEST_F(PrintedBody, TaxMarkStaysReplaced) {
    d.slot(4).tax_flag = "y";
    d.slot(5).tax_flag = "N";
    print_line_items(p);
    EXPECT_EQ(d.slot(4).tax_flag, "Tx");
    EXPECT_EQ(d.slot(5).tax_flag, "N");
    fresh();
    print_line_items(p);
    // Slot 4 is the fourth line printed, hence index 3.
    EXPECT_EQ(printed_lines()[3], columns({{64, "Tx"}, {67, " "}}));
}

// A zero amount prints its label alone, and for the discount and shipping lines the label itself
// differs from the one used with an amount. The last line reads "Sub Total $" only while
// sheets_before_last_page is above 0, so both 0 and -1 give "Total Due $".
TEST_F(PrintedBody, TotalsOfAStatementOrInvoice) {
    struct Case {
        const char* name;
        double discount_percent, discounted_sub_total, sales_tax, ship_hand, amount_paid;
        double sheets_before_last_page;
        std::vector<std::string> lines;  // from the discount line on
    } cases[] = {
        {"nothing added",
         0,
         0,
         0,
         0,
         0,
         0,
         {"Discount  : ", "Sub Total : ", "Sales Tax : ", "Ship/Hand : ", "Amt Paid  : ",
          "Total Due $     150.00"}},
        {"everything",
         0.1,
         1350,
         81,
         12.5,
         1000,
         0,
         {"Discount  %       0.10", "Sub Total :   1,350.00", "Sales Tax :      81.00",
          "Shipping  :      12.50", "Amt Paid  :   1,000.00", "Total Due $     150.00"}},
        {"a page before the last",
         0,
         0,
         0,
         0,
         0,
         1,
         {"Discount  : ", "Sub Total : ", "Sales Tax : ", "Ship/Hand : ", "Amt Paid  : ",
          "Sub Total $     150.00"}},
        {"the last page",
         0,
         0,
         0,
         0,
         0,
         -1,
         {"Discount  : ", "Sub Total : ", "Sales Tax : ", "Ship/Hand : ", "Amt Paid  : ",
          "Total Due $     150.00"}},
    };
    for (DocumentKind kind : {DocumentKind::invoice, DocumentKind::statement}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(kind_code(kind)) + " " + c.name);
            fresh();
            d.header.kind = kind;
            d.totals.sub_total = 1500;
            d.totals.discount_percent = c.discount_percent;
            d.totals.discounted_sub_total = c.discounted_sub_total;
            d.totals.sales_tax = c.sales_tax;
            d.totals.ship_hand = c.ship_hand;
            d.totals.amount_paid = c.amount_paid;
            // The block prints stored totals and calculates nothing. In the "everything" case 1350
            // + 81 + 12.5 - 1000 would be 443.50, yet the 150 set here is what must appear.
            d.totals.total_due = 150;
            d.run.sheets_before_last_page = c.sheets_before_last_page;
            print_totals_block(p);
            Printout expected;
            expected.empty_lines(3).line(at(55, "Sub Total $   1,500.00"));
            for (const auto& l : c.lines) expected.line(at(55, l));
            EXPECT_TRUE(same_printout(h.printed(), expected));
        }
    }
}

// The total due goes through the form of print_total that prints any amount it is given, so 0
// shows as 0.00 and not as a bare label.
TEST_F(PrintedBody, ZeroTotalDueIsPrinted) {
    print_totals_block(p);
    // Index 9 follows three empty lines, the sub total and five further totals lines.
    EXPECT_EQ(printed_lines()[9], at(55, "Total Due $       0.00"));
}

// Both forms take ten lines, so what is printed below keeps its place: with no_print four empty
// lines stand in for three and the sub total, and six lines follow either way. The sub total
// 99.999 also shows the rounding to 100.00.
TEST_F(PrintedBody, PurchaseOrderTotalsKeepTenLines) {
    d.header.kind = DocumentKind::purchase_order;
    d.totals.sub_total = 99.999;
    d.totals.total_due = 1e6;  // a purchase order shows no total due
    for (int no_print : {0, 1}) {
        fresh();
        d.totals.no_print = no_print;
        print_totals_block(p);
        Printout expected;
        if (no_print == 1) {
            expected.empty_lines(4);
        } else {
            expected.empty_lines(3).line(at(55, "Sub Total $     100.00"));
        }
        // The first empty string is the line end before "Authorized By:"; the last three are the
        // empty lines that close the block.
        expected.lines({"", at(5, "Authorized By:"), at(19, std::string(19, '-')), "", "", ""});
        EXPECT_TRUE(same_printout(h.printed(), expected)) << "no_print " << no_print;
    }
}

// Without a message its line is still ended, so THANK YOU! stays on the third line in both cases.
TEST_F(PrintedBody, FootOfASinglePage) {
    for (const char* message : {"", "ALL PRICES NET"}) {
        fresh();
        d.totals.message = message;
        print_foot(p);
        auto lines = printed_lines();
        // Three complete lines and the empty rest after the last CR LF.
        ASSERT_EQ(lines.size(), 4u);
        EXPECT_EQ(lines[0], *message ? at(5, message) : "");
        EXPECT_EQ(lines[1], "");
        EXPECT_EQ(lines[2].find("THANK YOU!"), 35u);  // columns 36 to 45
        // Four spaces up to column 5, then 31 spaces, the ten characters of THANK YOU! and six
        // spaces after it.
        EXPECT_EQ(lines[2].size(), 51u);
    }
    // With page_footer_wanted unset, print_foot prints its own closing line and never enters
    // print_page_footer, which would set this flag.
    EXPECT_EQ(d.run.page_footer_done, false);
}

// The page and copy counters and reprint flags that print_page_footer reads or moves. The case
// table fills them by position, so a change in the order of the fields changes the meaning of each
// row.
struct FooterState {
    int page_number = 0, page_count = 0;
    double page_copies_left = 0, copies_left = 0;
    bool reprint_running_page = false, reprint_after_run = false;
    int last_run_page = 0, last_run_page_count = 0;
    double run_sheets = 0;
    // Compares every field, so a case also fails when the footer changes a counter it should have
    // left alone.
    bool operator==(const FooterState&) const = default;
};

// The values are listed in the order of FooterState's fields and must be kept in step with it.
FooterState state_of(const Document& d) {
    return {d.header.page_number, d.header.page_count,        d.run.page_copies_left,
            d.run.copies_left,    d.run.reprint_running_page, d.run.reprint_after_run,
            d.run.last_run_page,  d.run.last_run_page_count,  d.run.run_sheets};
}

// Sets all the fields, so nothing a previous case moved carries into the next one.
void set_state(Document& d, const FooterState& s) {
    d.header.page_number = s.page_number;
    d.header.page_count = s.page_count;
    d.run.page_copies_left = s.page_copies_left;
    d.run.copies_left = s.copies_left;
    d.run.reprint_running_page = s.reprint_running_page;
    d.run.reprint_after_run = s.reprint_after_run;
    d.run.last_run_page = s.last_run_page;
    d.run.last_run_page_count = s.last_run_page_count;
    d.run.run_sheets = s.run_sheets;
}

// One case for each way through print_page_footer. With pages 1 of 3 and one page copy left, the
// footer prints page 1, moves to page 2 and refills the page copies from the copies text, here 2.
// On the last page copies_left is counted down instead, and reaching 0 or -1 ends the run. A
// reprint during the run prints page_number - 1; one after the run uses the remembered last page
// and leaves its flag set.
TEST_F(PrintedBody, PageFooterMovesThroughTheRun) {
    const std::string thanks = std::string(19, ' ') + "THANK YOU!";
    struct Case {
        const char* name;
        FooterState before;
        std::string footer;
        FooterState after;
    } cases[] = {
        {"another copy of this page follows",
         {1, 2, 2, 2, 0, 0, 0, 0, 4},
         "PAGE 1 OF 2 ",
         {1, 2, 1, 2, 0, 0, 0, 0, 4}},
        {"last copy of a page moves to the next",
         {1, 3, 1, 2, 0, 0, 0, 0, 6},
         "PAGE 1 OF 3 ",
         {2, 3, 2, 2, 0, 0, 0, 0, 6}},
        {"a copy of the last page",
         {2, 2, 2, 2, 0, 0, 0, 0, 4},
         "PAGE 2 OF 2 " + thanks,
         {2, 2, 2, 1, 0, 0, 0, 0, 4}},
        {"the last copy ends the run",
         {2, 2, 1, 1, 0, 0, 0, 0, 2},
         "PAGE 2 OF 2 " + thanks,
         {0, 0, 1, 0, 0, 0, 2, 2, 0}},
        {"an empty copies answer ends it too",
         {2, 2, 1, 0, 0, 0, 0, 0, 2},
         "PAGE 2 OF 2 " + thanks,
         {0, 0, 1, -1, 0, 0, 2, 2, 0}},
        {"reprint of the page printed last",
         {2, 3, 1, 1, 1, 0, 0, 0, 4},
         "PAGE 1 OF 3 ",
         {2, 3, 1, 1, 0, 0, 0, 0, 4}},
        {"reprint of the last page after the run",
         {0, 0, 1, 0, 0, 1, 3, 3, 0},
         "PAGE 3 OF 3 " + thanks,
         {0, 0, 1, 0, 0, 1, 3, 3, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        set_state(d, c.before);
        // The number of copies page_copies_left returns to when the run moves to its next page.
        d.run.last_copies_text = "2";
        d.run.page_footer_done = false;
        // Counted down before the footer chooses its branch, so each case, reprints included, must
        // end at 0.
        d.run.sheets_before_last_page = 1;
        print_page_footer(p);
        EXPECT_TRUE(same_printout(h.printed(), Printout().lines({"", at(5, c.footer)})));
        EXPECT_TRUE(state_of(d) == c.after);
        EXPECT_EQ(d.run.page_footer_done, true);
        EXPECT_EQ(d.run.sheets_before_last_page, 0);
    }
}

// Goes through print_foot, with the footer wanted, to cover multi_page_run and pages_left, which
// FooterState does not hold. One copy is left of page 2 of 2, so this footer brings copies_left to
// 0 and ends the run.
TEST_F(PrintedBody, RunEndClearsTheMultiPageState) {
    d.header.page_number = 2;
    d.header.page_count = 2;
    d.run.copies_left = 1;
    d.run.multi_page_run = true;
    d.run.pages_left = 1;
    d.run.run_sheets = 2;
    d.run.page_footer_wanted = true;
    d.totals.message = "LAST PAGE";
    print_foot(p);
    EXPECT_EQ(d.run.multi_page_run, false);
    EXPECT_EQ(d.run.pages_left, 0);
    EXPECT_EQ(d.run.run_sheets, 0);
    // The footer still reads 2 OF 2 because it is printed before the page numbers are set to 0.
    EXPECT_TRUE(same_printout(
        h.printed(),
        Printout().lines({at(5, "LAST PAGE"), "",
                          at(5, "PAGE 2 OF 2 " + std::string(19, ' ') + "THANK YOU!")})));
}

}  // namespace
}  // namespace quirva
