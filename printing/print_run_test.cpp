// Whole printed documents, compared byte for byte with printouts written out from the form's
// layout, and the copies and pages of a print run.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/error_handler.hpp"
#include "basic/numbers.hpp"
#include "core/colour_scheme.hpp"
#include "core/document.hpp"
#include "core/document_numbers.hpp"
#include "core/program.hpp"
#include "document/document_screens.hpp"
#include "frame/frame_screens.hpp"
#include "platform/error.hpp"
#include "printing/print_golden.hpp"
#include "printing/print_test_support.hpp"
#include "printing/printed_form.hpp"
#include "printing/printing_screens.hpp"
#include "records/search_series.hpp"
#include "tests/golden_screen.hpp"
#include "tests/test_support.hpp"

namespace quirva {
namespace {

using testing::Colours;
using testing::expect_screen;

using testing::at;
using testing::columns;
using testing::Harness;
using testing::Printout;
using testing::same_printout;

const std::string rule = "    " + std::string(72, '-');
const std::string heading =
    columns({{5, "QTY"}, {12, "DESCRIPTION"}, {51, "UNIT PRICE"}, {63, "TAX"}, {68, "EXTENSION"}});
const std::string thank_you = at(5, std::string(31, ' ') + "THANK YOU!" + std::string(6, ' '));
const std::string empty_item = at(67, " ");

// The standard setup: ACME SUPPLY, margin 5, number 1001, address line feeds 2, laser.
Printout return_address() {
    return Printout().lines(
        {at(5, "ACME SUPPLY"), at(5, "1 MAIN ST"), at(5, "SPRINGFIELD, IL 62701"), ""});
}

Printout invoice_head(const std::string& number = "1001") {
    return Printout()
        .lines({at(35, "***INVOICE***"), at(61, "Date: 2/14/91"), at(63, "No. " + number + " ")})
        .then(return_address())
        .empty_lines(2)
        .line(at(5, "SOLD TO:"));
}

Printout typed_address_block() {
    return Printout().lines({"", at(5, "BAKER BROS."), at(5, "ATTN: MARY BAKER"),
                             at(5, "22 RIVER RD"), at(5, "DAYTON, OH 45402"), ""});
}

Printout ship_to_and_terms(const std::string& ship_to, const std::string& terms = "NET 30") {
    Printout out;
    if (ship_to.empty()) {
        out.empty_lines(3);
    } else {
        out.empty_lines(2).line(at(5, "SHIP TO: " + ship_to));
    }
    return out.lines({"", at(5, "TERMS: " + terms), rule, heading, rule, ""});
}

// Slots 1 to 3 of the sample lines, then 14 empty slots.
Printout sample_items() {
    Printout out;
    out.line(
        columns({{5, "2"}, {12, "WIDGETS"}, {51, "     12.50"}, {64, "Tx"}, {67, "     25.00"}}));
    out.line(columns({{5, "1"}, {12, "SERVICE CALL"}, {51, "     45.00"}, {67, "     45.00"}}));
    out.line(columns({{12, "NOTE ONLY"}, {67, " "}}));
    for (int i = 4; i <= 17; ++i) out.line(empty_item);
    return out;
}

Printout sample_invoice_totals(const std::string& last_label = "Total Due $ ") {
    return Printout().empty_lines(3).lines({
        at(55, "Sub Total $      70.00"),
        at(55, "Discount  : "),
        at(55, "Sub Total :      70.00"),
        at(55, "Sales Tax :       1.50"),
        at(55, "Ship/Hand : "),
        at(55, "Amt Paid  : "),
        at(55, last_label + "     71.50"),
    });
}

Printout thank_you_foot(const std::string& message) {
    return Printout().lines({message.empty() ? "" : at(5, message), "", thank_you});
}

Printout sample_invoice(const std::string& number = "1001") {
    return invoice_head(number)
        .then(typed_address_block())
        .then(ship_to_and_terms("DOCK 4"))
        .then(sample_items())
        .then(sample_invoice_totals())
        .then(thank_you_foot("PLEASE PAY WITHIN 30 DAYS"));
}

class PrintRun : public testing::PrintTest {
protected:
    void sample_lines() {
        LineItem& one = d->slot(1);
        one.qty = "2";
        one.description = "WIDGETS";
        one.unit_price = "12.50";
        one.tax_flag = "Y";
        one.extension = " 25";
        LineItem& two = d->slot(2);
        two.qty = "1";
        two.description = "SERVICE CALL";
        two.unit_price = "45";
        two.extension = " 45";
        d->slot(3).description = "NOTE ONLY";
        d->totals.sub_total = 70;
        d->totals.discounted_sub_total = 70;
        d->totals.sales_tax = 1.5;
        d->totals.total_due = 71.5;
        d->totals.message = "PLEASE PAY WITHIN 30 DAYS";
    }

    void sample_invoice_fields() {
        typed_address();
        sample_lines();
    }

    // A new run on the standard files: nothing printed yet, the number back at 1001.
    // A fresh shop: the standard files, nothing printed yet.
    void fresh_files() {
        h.dir.write("PRINTER.OUT", "");
        testing::write_standard_files(h.dir);
        for (const char* name : {"JOURNAL.DB", "JOURNAL.DB-wal", "JOURNAL.DB-shm"}) {
            std::filesystem::remove(h.dir.path() / name);
        }
    }

    std::string saved_number() const {
        SetupRecord saved;
        load_setup(saved, p->dir);
        return saved.document_number;
    }
};

TEST_F(PrintRun, InvoiceWithReturnAddressAndTypedAddress) {
    start();
    sample_invoice_fields();
    EXPECT_EQ(run_print_document(*p), Next::after_print_menu);
    EXPECT_TRUE(same_printout(h.printed(), sample_invoice().raw("\f")));
    // One copy: the number moves on at once, and is saved.
    EXPECT_EQ(d->header.number_text, " 1002");
    EXPECT_EQ(saved_number(), " 1002");
    EXPECT_EQ(d->slot(1).tax_flag, "Tx");
}

TEST_F(PrintRun, ACopyHasAFixedNumberOfLines) {
    start();
    sample_invoice_fields();
    run_print_document(*p);
    // 8 top lines and 2 address line feeds, a 6-line address, 9 for ship-to, terms and
    // heading, 17 items, 10 totals, the message and 2 footer lines; then the form feed.
    auto lines = testing::split_printed(h.printed());
    EXPECT_EQ(lines.size(), 10u + 6 + 9 + 17 + 10 + 1 + 2 + 1);
    EXPECT_EQ(lines.back(), "\f");
}

TEST_F(PrintRun, PrintingTwiceShowsTheTaxMarkBothTimes) {
    start();
    sample_invoice_fields();
    run_print_document(*p);
    d->run.same_one = true;  // "  Prt Same One  "
    run_print_document(*p);
    // The form feed takes the first column of the next copy's title line.
    std::string copy = sample_invoice().bytes();
    EXPECT_TRUE(
        same_printout(h.printed(), Printout().raw(copy).raw("\f").raw(copy.substr(1)).raw("\f")));
}

TEST_F(PrintRun, Statement) {
    start();
    sample_invoice_fields();
    d->header.kind = DocumentKind::statement;
    d->address.ship_to = "NOT PRINTED ON A STATEMENT";
    d->totals.sales_tax = 0;
    d->totals.total_due = 70;
    d->totals.discount_percent = 0.1;  // the block prints the totals as they stand
    run_print_document(*p);
    Printout expected;
    expected.lines({at(35, "**STATEMENT**"), at(61, "Date: 2/14/91"), ""})
        .then(return_address())
        .empty_lines(2)
        .line(at(5, "SOLD TO:"))
        .then(typed_address_block())
        .then(ship_to_and_terms(""))
        .then(sample_items())
        .empty_lines(3)
        .lines({at(55, "Sub Total $      70.00"), at(55, "Discount  %       0.10"),
                at(55, "Sub Total :      70.00"), at(55, "Sales Tax : "), at(55, "Ship/Hand : "),
                at(55, "Amt Paid  : "), at(55, "Total Due $      70.00")})
        .then(thank_you_foot("PLEASE PAY WITHIN 30 DAYS"))
        .raw("\f");
    EXPECT_TRUE(same_printout(h.printed(), expected));
    // A statement has no number to move on.
    EXPECT_EQ(saved_number(), "1001");
}

TEST_F(PrintRun, PurchaseOrderWithAndWithoutNoPrint) {
    for (int no_print : {0, 1}) {
        SCOPED_TRACE(no_print);
        fresh_files();
        start();
        typed_address();
        sample_lines();
        d->header.kind = DocumentKind::purchase_order;
        d->slot(1).tax_flag = "";  // a purchase order has no tax column
        d->totals.no_print = no_print;
        d->totals.message = "";
        run_print_document(*p);
        Printout expected;
        expected.lines({at(32, "**PURCHASE ORDER**"), at(61, "Date: 2/14/91"), at(63, "No. 1001 ")})
            .then(return_address())
            .empty_lines(2)
            .line(at(5, "TO: "))
            .then(typed_address_block())
            .then(ship_to_and_terms("DOCK 4"));
        auto items = testing::split_printed(sample_items().bytes());
        items[0] = columns({{5, "2"}, {12, "WIDGETS"}, {51, "     12.50"}, {67, "     25.00"}});
        items.pop_back();  // the empty piece after the last line end
        expected.lines(items);
        if (no_print == 1) {
            expected.empty_lines(4);
        } else {
            expected.empty_lines(3).line(at(55, "Sub Total $      70.00"));
        }
        expected.line("")
            .line(at(5, "Authorized By:"))
            .line(at(19, "-------------------"))
            .empty_lines(3)
            .then(thank_you_foot(""))
            .raw("\f");
        EXPECT_TRUE(same_printout(h.printed(), expected));
        EXPECT_EQ(saved_number(), " 1002");
    }
}

TEST_F(PrintRun, CashSale) {
    start();
    sample_lines();
    d->address.address_source = AddressSource::typed;
    d->address.address_line1 = "CASH";
    run_print_document(*p);
    Printout expected = invoice_head()
                            .line("")
                            .line(at(5, "CASH SALE"))
                            .empty_lines(5)
                            .then(ship_to_and_terms(""))
                            .then(sample_items())
                            .then(sample_invoice_totals())
                            .then(thank_you_foot("PLEASE PAY WITHIN 30 DAYS"))
                            .raw("\f");
    EXPECT_TRUE(same_printout(h.printed(), expected));
}

// Records of CUST1 written the way the address-records program lays them out.
void write_records(const testing::TempDir& dir, const std::vector<AddressRecord>& records) {
    std::string bytes;
    for (const auto& r : records) {
        auto b = r.to_bytes();
        bytes.append(reinterpret_cast<const char*>(b.data()), b.size());
    }
    dir.write("CUST1", bytes);
}

std::string field(const std::string& text) {
    return text + std::string(25 - text.size(), ' ');
}

TEST_F(PrintRun, InvoiceForARecordFetchedByItsNumber) {
    write_records(h.dir,
                  {
                      {"JONES", "JONES HARDWARE", "12 ELM ST", "PEORIA, IL", "", "616021234"},
                      {"SMITH", "SMITH & SONS", "400 LAKE SHORE DRIVE", "CHICAGO IL",
                       "ATTN: PURCHASING", "60611    "},
                  });
    struct Case {
        const char* number;
        std::vector<std::string> block;
    } cases[] = {
        // Three lines: the cut city, a space and the ZIP code with its extension; an empty
        // line in place of the fourth.
        {"1",
         {"", at(5, field("JONES HARDWARE")), at(5, field("12 ELM ST")),
          at(5, "PEORIA, IL     " + std::string(" ") + "61602-1234"), "", ""}},
        // Four lines: the city whole, then the cut optional line and the five digits.
        {"2",
         {"", at(5, field("SMITH & SONS")), at(5, field("400 LAKE SHORE DRIVE")),
          at(5, field("CHICAGO IL")), at(5, "ATTN: PURCHASING  60611"), ""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.number);
        fresh_files();
        start();
        sample_invoice_fields();
        d->address.address_line1 = c.number;
        run_print_document(*p);
        // The ship-to line is left off: the record's fields were cleared before reading it.
        Printout expected = invoice_head()
                                .lines(c.block)
                                .then(ship_to_and_terms(""))
                                .then(sample_items())
                                .then(sample_invoice_totals())
                                .then(thank_you_foot("PLEASE PAY WITHIN 30 DAYS"))
                                .raw("\f");
        EXPECT_TRUE(same_printout(h.printed(), expected));
    }
}

TEST_F(PrintRun, ThreeCopiesOnALaserPrinterCarryOneNumber) {
    start();
    sample_invoice_fields();
    d->run.copies_text = "3";
    d->run.advance_number_later = true;
    run_print_document(*p);
    // Each copy ends with a form feed, which the printer's column count takes as the first
    // column of the next copy's title line.
    std::string copy = sample_invoice().bytes();
    std::string after_form_feed = copy.substr(1);
    Printout expected;
    expected.raw(copy).raw("\f").raw(after_form_feed).raw("\f").raw(after_form_feed).raw("\f");
    EXPECT_TRUE(same_printout(h.printed(), expected));
    // Used from the first byte on: a program ended now never prints 1001 again.
    EXPECT_EQ(d->header.printed_number, " 1001");
    EXPECT_EQ(saved_number(), " 1002");
}

// A typing slip of 1000 copies: Esc stops the run after the copy being printed, the
// after-print menu follows, and the number has moved on once.
TEST_F(PrintRun, EscStopsTheRunAfterTheCurrentCopy) {
    struct Case {
        const char* name;
        const char* keys;
        int copies_printed;
    };
    const Case cases[] = {
        {"Esc during the first copy", "<Now><Esc>", 1},
        {"other keys are dropped, then Esc", "<Now>a<Now>b<Now><Esc>", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh_files();
        start(c.keys);
        sample_invoice_fields();
        d->run.copies_text = "1000";
        d->run.advance_number_later = true;
        p->write_at(23, 16, "Use cursur keys to select. Then press <enter> key.");
        EXPECT_EQ(run_print_document(*p), Next::after_print_menu);
        // The message stands alone on its row: nothing of the print menu's hint is left.
        expect_screen(h.screen, "print_run_esc_stops_the_run_after_the_current_copy");
        std::string copy = sample_invoice().bytes();
        EXPECT_TRUE(same_printout(h.printed(), Printout().raw(copy).raw("\f")));
        expect_screen(h.screen, "print_run_esc_stops_the_run_after_the_current_copy_2");
        EXPECT_EQ(saved_number(), " 1002");
        EXPECT_EQ(d->run.multi_page_run, false);
    }
}

TEST_F(PrintRun, EscStopsAMultiPageRun) {
    start("<Now><Esc>");
    sample_invoice_fields();
    d->run.copies_text = "3";
    d->run.last_copies_text = "3";
    d->run.pages_left = 10;
    d->header.page_number = 1;
    d->header.page_count = 10;
    d->run.page_footer_wanted = true;
    d->run.multi_page_run = true;
    d->run.page_copies_left = 3;
    d->run.run_sheets = 30;
    d->run.sheets_before_last_page = 27;
    d->run.advance_number_later = true;
    run_print_document(*p);
    expect_screen(h.screen, "print_run_esc_stops_a_multi_page_run");
    // The run is over: the next print is a document of its own.
    EXPECT_EQ(d->run.multi_page_run, false);
    EXPECT_EQ(d->run.pages_left, 0);
    EXPECT_EQ(d->header.page_count, 0);
    EXPECT_EQ(saved_number(), " 1002");
}

TEST_F(PrintRun, DotMatrixPrinterFeedsToTheNextForm) {
    for (const char* feeds : {"6", "0", ""}) {
        SCOPED_TRACE(feeds);
        fresh_files();
        start();
        sample_invoice_fields();
        p->setup.laser_printer = "N";
        p->setup.document_line_feeds = feeds;
        d->run.copies_text = "2";
        d->run.advance_number_later = true;
        run_print_document(*p);
        int n = numeric_value(feeds) > 0 ? 6 : 0;
        Printout expected = sample_invoice().empty_lines(n).then(sample_invoice()).empty_lines(n);
        EXPECT_TRUE(same_printout(h.printed(), expected));
    }
}

// A line-feed setting of a thousand million (a typing slip) gives at most 99 empty lines;
// the setting stays as typed.
TEST_F(PrintRun, LineFeedSettingsAreBoundedByWhatPaperHolds) {
    start();
    sample_invoice_fields();
    p->setup.laser_printer = "N";
    p->setup.document_line_feeds = "1000000000";
    p->setup.address_line_feeds = "1e9";
    run_print_document(*p);
    std::string copy = sample_invoice().bytes();
    auto lines = [](const std::string& bytes) {
        std::size_t n = 0;
        for (std::size_t at = bytes.find("\r\n"); at != std::string::npos;
             at = bytes.find("\r\n", at + 2))
            ++n;
        return n;
    };
    // The sample has 2 address line feeds; here 99 stand there, and 99 follow the copy.
    EXPECT_EQ(lines(h.printed()), lines(copy) - 2 + 99 + 99);
    EXPECT_EQ(p->setup.document_line_feeds, "1000000000");
}

// The operator's way between the pages of a multi-page run: "    Continue    " clears the
// lines and totals and settles a held number; the next page's lines are entered; the print
// menu takes the copies of the first page.
void next_page(Document& d, Program& p) {
    clear_lines_and_totals(d);
    if (d.run.advance_number_later) {
        d.run.advance_number_later = false;
        advance_document_number(p);
    }
    clear_series_state(d);
    d.slot(1).qty = "1";
    d.slot(1).description = "PAGE TWO ITEM";
    d.slot(1).unit_price = "10";
    d.slot(1).extension = " 10";
    d.totals.sub_total = 10;
    d.totals.discounted_sub_total = 10;
    d.totals.total_due = 10;
    d.run.copies_text = d.run.last_copies_text;
}

Printout page_two(const std::string& footer) {
    Printout items;
    items.line(columns({{5, "1"}, {12, "PAGE TWO ITEM"}, {51, "     10.00"}, {67, "     10.00"}}));
    for (int i = 2; i <= 17; ++i) items.line(empty_item);
    // The first page's ship-to line was cleared with its totals.
    return invoice_head()
        .then(typed_address_block())
        .then(ship_to_and_terms(""))
        .then(items)
        .empty_lines(3)
        .lines({at(55, "Sub Total $      10.00"), at(55, "Discount  : "),
                at(55, "Sub Total :      10.00"), at(55, "Sales Tax : "), at(55, "Ship/Hand : "),
                at(55, "Amt Paid  : "), at(55, "Total Due $      10.00"), "", "", footer});
}

Printout page_one(const std::string& footer) {
    return invoice_head()
        .then(typed_address_block())
        .then(ship_to_and_terms("DOCK 4"))
        .then(sample_items())
        .then(sample_invoice_totals("Sub Total $ "))
        .lines({at(5, "PLEASE PAY WITHIN 30 DAYS"), "", footer});
}

TEST_F(PrintRun, TwoPagesOneCopy) {
    start("<Enter>2<Enter>");  // copies left empty count as one
    sample_invoice_fields();
    EXPECT_EQ(run_copies_and_pages(*p), Next::print_menu);
    d->run.copies_text = d->run.last_copies_text;
    run_print_document(*p);
    EXPECT_EQ(d->header.page_number, 2);
    // The number is used from the run's first byte on; the later pages carry it too.
    EXPECT_EQ(saved_number(), " 1002");
    next_page(*d, *p);
    run_print_document(*p);

    std::string page_2_of_2 = at(5, "PAGE 2 OF 2 " + std::string(19, ' ') + "THANK YOU!");
    Printout expected;
    std::string second = page_two(page_2_of_2).bytes();
    expected.then(page_one(at(5, "PAGE 1 OF 2 "))).raw("\f").raw(second.substr(1)).raw("\f");
    EXPECT_TRUE(same_printout(h.printed(), expected));
    EXPECT_EQ(d->header.page_number, 0);
    EXPECT_EQ(d->header.page_count, 0);
    EXPECT_EQ(d->run.last_run_page, 2);
    EXPECT_EQ(d->run.last_run_page_count, 2);
    EXPECT_EQ(d->run.multi_page_run, false);
    // The number moved on once for the whole run.
    EXPECT_EQ(saved_number(), " 1002");
}

TEST_F(PrintRun, TwoPagesTwoCopies) {
    start("2<Enter>2<Enter>");
    sample_invoice_fields();
    run_copies_and_pages(*p);
    EXPECT_EQ(d->run.advance_number_later, true);
    d->run.copies_text = d->run.last_copies_text;
    run_print_document(*p);
    EXPECT_EQ(d->run.multi_page_run, true);
    next_page(*d, *p);
    EXPECT_EQ(d->run.pages_left, 1);
    run_print_document(*p);

    std::string one = page_one(at(5, "PAGE 1 OF 2 ")).bytes();
    std::string two = page_two(at(5, "PAGE 2 OF 2 " + std::string(19, ' ') + "THANK YOU!")).bytes();
    Printout expected;
    expected.raw(one)
        .raw("\f")
        .raw(one.substr(1))
        .raw("\f")
        .raw(two.substr(1))
        .raw("\f")
        .raw(two.substr(1))
        .raw("\f");
    EXPECT_TRUE(same_printout(h.printed(), expected));
    EXPECT_EQ(d->header.page_count, 0);
    EXPECT_EQ(d->run.multi_page_run, false);
    EXPECT_EQ(saved_number(), " 1002");
}

TEST_F(PrintRun, PrintSameOneReprintsWithTheSameNumber) {
    h.dir.write("SETUP2.DAT", [] {
        std::string s = testing::standard_setup_text();
        return s.replace(s.find("\"1001\""), 6, "\"57\"");
    }());
    // Copies and pages left empty; Print; after it "  Prt Same One  "; Print again.
    start(
        "<Enter><Enter>"
        "<Enter>"
        "<Right><Enter>"
        "<Enter>");
    sample_invoice_fields();
    d->run.copies_text.clear();
    d->run.last_copies_text.clear();
    Next next = run_copies_and_pages(*p);
    ASSERT_EQ(next, Next::print_menu);
    ASSERT_EQ(run_print_menu(*p, false), Next::print_document);
    run_print_document(*p);
    EXPECT_EQ(saved_number(), " 58");
    // The reprint never steps the saved number back: a program ended now still goes on
    // from 58.
    ASSERT_EQ(run_after_print_menu(*p), Next::print_menu);
    EXPECT_EQ(saved_number(), " 58");
    ASSERT_EQ(run_print_menu(*p, false), Next::print_document);
    run_print_document(*p);
    EXPECT_EQ(saved_number(), " 58");
    std::string copy = sample_invoice("57").bytes();
    Printout expected;
    expected.raw(copy).raw("\f").raw(copy.substr(1)).raw("\f");
    EXPECT_TRUE(same_printout(h.printed(), expected));
}

TEST_F(PrintRun, CopiesAndPagesAnswers) {
    struct Case {
        const char* script;
        const char* copies_text;
        const char* pages_text;
        double copies_left;
        int multi_page_run;
        double pages_left;
        int page_count;
        double page_copies_left, run_sheets, sheets_before_last_page;
        bool advance_number_later;
    } cases[] = {
        {"<Enter><Enter>", "1", "1", 0, 0, 0, 0, 0, 0, 0, false},
        {"3<Enter><Enter>", "3", "1", 3, 0, 0, 0, 0, 0, 0, true},
        // Copies 0 and pages 2 are asked again; letters count 0.
        {"0<Enter>2<Enter>x<Enter><Enter>1<Enter><Enter>", "1", "1", 1, 0, 0, 0, 0, 0, 0, false},
        // "\\" asks for the copies again.
        {"2<Enter>\\<Enter>3<Enter>2<Enter>", "3", "2", 3, 1, 2, 2, 3, 6, 3, true},
        {"<Enter>2<Enter>", "1", "2", 0, 1, 2, 2, 1, 2, 1, false},
        // Whole copies and pages: 2.5 of each is two of each.
        {"2.5<Enter>2.5<Enter>", "2.5", "2.5", 2, 1, 2, 2, 2, 4, 2, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        start(c.script);
        d->run.copies_text.clear();
        d->run.last_copies_text.clear();
        EXPECT_EQ(run_copies_and_pages(*p), Next::print_menu);
        EXPECT_EQ(d->run.copies_text, c.copies_text);
        EXPECT_EQ(d->run.last_copies_text, c.copies_text);
        EXPECT_EQ(d->run.pages_text, c.pages_text);
        EXPECT_EQ(d->run.copies_left, c.copies_left);
        EXPECT_EQ(d->run.multi_page_run, c.multi_page_run);
        EXPECT_EQ(d->run.page_footer_wanted, c.multi_page_run);
        EXPECT_EQ(d->run.pages_left, c.pages_left);
        EXPECT_EQ(d->header.page_count, c.page_count);
        EXPECT_EQ(d->header.page_number, c.multi_page_run);
        EXPECT_EQ(d->run.page_copies_left, c.page_copies_left);
        EXPECT_EQ(d->run.run_sheets, c.run_sheets);
        EXPECT_EQ(d->run.sheets_before_last_page, c.sheets_before_last_page);
        EXPECT_EQ(d->run.advance_number_later, c.advance_number_later);
        EXPECT_EQ(h.row(21), std::string(80, ' '));
    }
}

TEST_F(PrintRun, CopiesAndPagesQuestionsOnScreen) {
    start("");  // the keys run out at the copies question
    EXPECT_THROW(run_copies_and_pages(*p), EndOfInput);
    expect_screen(h.screen, "print_run_copies_and_pages_questions_on_screen", Colours::shown);

    start("7<Enter>");  // now at the pages question
    EXPECT_THROW(run_copies_and_pages(*p), EndOfInput);
    expect_screen(h.screen, "print_run_copies_and_pages_questions_on_screen_2", Colours::shown);
}

TEST_F(PrintRun, LaterPageOfARunAsksNothing) {
    start("");
    d->run.pages_left = 1;
    d->run.last_copies_text = "2";
    d->run.copies_text = "9";
    EXPECT_EQ(run_copies_and_pages(*p), Next::print_menu);
    EXPECT_EQ(d->run.copies_text, "2");
}

// A printer that runs out of paper after `good` bytes: the simulated printer's status file
// is written just before the byte that then fails.
class PaperRunsOut : public PrinterPort {
public:
    PaperRunsOut(PrinterPort& printer, const testing::TempDir& dir, std::size_t good)
        : printer_(printer), dir_(dir), good_(good) {}
    void send(std::uint8_t byte) override {
        if (sent_++ == good_) dir_.write("PRINTER.OUT.status", "27");
        printer_.send(byte);
    }
    std::string describe() const override { return "paper runs out"; }

private:
    PrinterPort& printer_;
    const testing::TempDir& dir_;
    std::size_t good_;
    std::size_t sent_ = 0;
};

// The print fails with `number`. Returns row 21 as the error handler shows it while it waits
// for a key; after the key it goes back to the address menu.
std::string print_fails(Harness& h, Program& p, int number) {
    try {
        run_print_document(p);
    } catch (const BasicError& e) {
        EXPECT_EQ(e.number, number);
        *h.keys = ScriptedKeys("");
        EXPECT_THROW(error_handler(p, e), EndOfInput);
        std::string row = p.screen.row_text(21);
        *h.keys = ScriptedKeys("x");
        EXPECT_EQ(error_handler(p, e), Next::address_menu);
        return row;
    }
    ADD_FAILURE() << "the print did not fail";
    return "";
}

TEST_F(PrintRun, PaperOutAtTheFirstByteThenAGoodPrint) {
    start("x");
    sample_invoice_fields();
    h.dir.write("PRINTER.OUT.status", "27");
    std::string row = print_fails(h, *p, 27);
    EXPECT_EQ(row.substr(4, 45), "Printer Not Ready! Press Any Key To Continue.");
    EXPECT_EQ(h.printed(), "");
    EXPECT_EQ(saved_number(), "1001");
    // Paper loaded, the address typed again: the print is as if nothing had failed.
    std::filesystem::remove(h.dir.path() / "PRINTER.OUT.status");
    sample_invoice_fields();
    run_print_document(*p);
    EXPECT_TRUE(same_printout(h.printed(), sample_invoice().raw("\f")));
    EXPECT_EQ(saved_number(), " 1002");
}

TEST_F(PrintRun, PaperOutInTheMiddleOfACopy) {
    start("x");
    sample_invoice_fields();
    d->run.copies_text = "3";
    d->run.advance_number_later = true;
    std::string copy = sample_invoice().bytes();
    // Out of paper in the second copy, in the middle of its first item line.
    std::size_t good = copy.size() + 1 + copy.find("WIDGETS") - 1 - 2;
    PaperRunsOut printer(*h.port, h.dir, good);
    p->printer.set_port(printer);
    std::string row = print_fails(h, *p, 27);
    EXPECT_EQ(row.substr(4, 45), "Printer Not Ready! Press Any Key To Continue.");
    // What was sent stays printed; the third copy never starts.
    std::string all = copy + "\f" + copy.substr(1);
    EXPECT_EQ(h.printed(), all.substr(0, good));
    // 1001 is on paper: it is used.
    EXPECT_EQ(saved_number(), " 1002");

    p->printer.set_port(*h.port);
    std::filesystem::remove(h.dir.path() / "PRINTER.OUT.status");
    sample_invoice_fields();
    d->run.copies_text = "1";
    d->run.advance_number_later = false;
    run_print_document(*p);
    EXPECT_TRUE(same_printout(h.printed().substr(good), sample_invoice("1002").raw("\f")));
    EXPECT_EQ(saved_number(), " 1003");
}

TEST_F(PrintRun, PrinterTimeOut) {
    start("x");
    sample_invoice_fields();
    h.dir.write("PRINTER.OUT.status", "24");
    std::string row = print_fails(h, *p, 24);
    EXPECT_EQ(row.substr(4, 10), "ERROR  24 ");
    EXPECT_EQ(row.substr(15, 26), "Press Any Key To Continue.");
    EXPECT_EQ(d->address.address_source, AddressSource::none);
    std::filesystem::remove(h.dir.path() / "PRINTER.OUT.status");
    sample_invoice_fields();
    run_print_document(*p);
    EXPECT_TRUE(same_printout(h.printed(), sample_invoice().raw("\f")));
}

TEST_F(PrintRun, CopiesOfEachQuestion) {
    struct Case {
        const char* script;
        const char* text;
        double copies;
    } cases[] = {{"<Enter>", "1", 1}, {"2<Enter>", "2", 2}, {"0<Enter>", "0", 0}};
    for (const auto& c : cases) {
        start(c.script);
        ask_copies_of_each(*p);
        EXPECT_EQ(d->series.series_copies_text, c.text);
        EXPECT_EQ(d->series.series_copies, c.copies);
        EXPECT_EQ(d->series.series_copies_left, c.copies);
    }
    start("");
    EXPECT_THROW(ask_copies_of_each(*p), EndOfInput);
    expect_screen(h.screen, "print_run_copies_of_each_question", Colours::shown);
}

TEST_F(PrintRun, SeriesRecordCopies) {
    start();
    sample_lines();
    d->address.address_source = AddressSource::series;
    d->series.series_copies = 2;
    d->series.series_copies_left = 2;
    p->record = {"JONES", "JONES HARDWARE", "12 ELM ST", "PEORIA, IL", "", "616021234"};
    p->record = AddressRecord::from_bytes(p->record.to_bytes());
    print_series_record(*p);
    std::string copy = invoice_head()
                           .lines({"", at(5, field("JONES HARDWARE")), at(5, field("12 ELM ST")),
                                   at(5, "PEORIA, IL      61602-1234"), "", ""})
                           .then(ship_to_and_terms(""))
                           .then(sample_items())
                           .then(sample_invoice_totals())
                           .then(thank_you_foot("PLEASE PAY WITHIN 30 DAYS"))
                           .bytes();
    EXPECT_TRUE(
        same_printout(h.printed(), Printout().raw(copy).raw("\f").raw(copy.substr(1)).raw("\f")));
    // Both copies carry one number, which then moves on once.
    EXPECT_EQ(saved_number(), " 1002");
    EXPECT_EQ(d->series.series_copies_left, 2);
}

TEST_F(PrintRun, SeriesRecordWithNoCopiesUsesNoNumber) {
    for (double copies : {0.0, -1.0}) {
        fresh_files();
        start();
        sample_lines();
        d->address.address_source = AddressSource::series;
        d->series.series_copies_text = copies == 0 ? "0" : "-1";
        d->series.series_copies = copies;
        d->series.series_copies_left = copies;
        print_series_record(*p);
        print_series_record(*p);
        EXPECT_EQ(h.printed(), "") << copies;
        EXPECT_EQ(saved_number(), "1001") << copies;
        EXPECT_EQ(d->series.series_copies_left, 0) << copies;
    }
}

TEST_F(PrintRun, BackslashIsNeverTheCopiesOrThePages) {
    struct Case {
        const char* script;
        const char* copies_text;  // as the pages question (or the print menu) finds it
        const char* pages_text;
        const char* copies_shown;  // row 21 from column 41
        bool ended;
    } cases[] = {
        // "\" as the copies asks them again; the default stays shown.
        {"\\<Enter>", "", "", "1 ", false},
        {"\\<Enter>2<Enter>", "2", "", "2 ", false},
        // "\" as the pages goes back to the copies, which keep the answer taken.
        {"3<Enter>\\<Enter>", "3", "", "3 ", false},
        {"3<Enter>\\<Enter><Enter>2<Enter>", "3", "2", "3 ", true},
        {"3<Enter>\\<Enter>4<Enter><Enter>", "4", "1", "4 ", true},
        {"<Enter>\\<Enter><Enter><Enter>", "1", "1", "1 ", true},
        {"\\<Enter>\\<Enter><Enter>\\<Enter><Enter><Enter>", "1", "1", "1 ", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        start(c.script);
        d->run.copies_text.clear();
        d->run.pages_text.clear();
        bool ended = true;
        try {
            EXPECT_EQ(run_copies_and_pages(*p), Next::print_menu);
        } catch (const EndOfInput&) {
            ended = false;
        }
        EXPECT_EQ(ended, c.ended);
        EXPECT_EQ(d->run.copies_text, c.copies_text);
        EXPECT_EQ(d->run.pages_text, c.pages_text);
        if (!ended) {
            EXPECT_EQ(h.text_at(21, 41, 2), c.copies_shown);
        }
    }
}

}  // namespace
}  // namespace quirva
