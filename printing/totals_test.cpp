/*
 * Runs the totals step of a document with scripted keys, then checks the sums it stores, the text
 * and colours it leaves on the screen, and the step it names as next. The usual order is start(),
 * then the lines, then any other document fields, then totals(), because the later calls write to
 * the program that start() sets up in the shared harness. A run ends when the step returns a Next
 * or when the keys run out; the second leaves a panel or an open prompt on the screen to look at.
 * Stored sums can hold fractions of a cent that the panel rounds away, so many tests check both.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "core/colour_scheme.hpp"
#include "core/document.hpp"
#include "core/program.hpp"
#include "platform/error.hpp"
#include "printing/printing_screens.hpp"
#include "tests/golden_screen.hpp"
#include "tests/test_support.hpp"

namespace quirva {
namespace {

using testing::Colours;
using testing::expect_screen;

using testing::Harness;

constexpr std::uint8_t text_attr = 0x1f;       // 15 on 1: bright white on blue
constexpr std::uint8_t hint_attr = 0x1e;       // 14 on 1: yellow on blue
constexpr std::uint8_t highlight_attr = 0x70;  // 0 on 15 (shows as 7): black on light grey

// Menu items, chosen from the first item each time the menu is shown.
const std::string cont = "<Enter>";
// Each <Right> moves on by one item before <Enter> chooses, so these scripts depend on the order
// of the menu: adding or moving an item means recounting the keys here.
const std::string disc = "<Right><Enter>";
const std::string tax = "<Right><Right><Enter>";
const std::string ship = "<Right><Right><Right><Enter>";
const std::string paid = "<Right><Right><Right><Right><Enter>";
const std::string message = "<Right><Right><Right><Right><Right><Enter>";
// <Left> from the first item wraps round to the end of the menu, so two of them reach the last
// item but one.
const std::string no_print = "<Left><Left><Enter>";
const std::string back = "<Left><Enter>";  // " Return  "

// n must not be negative: the cast would turn it into a huge length and the string constructor
// would throw.
std::string spaces(int n) {
    return std::string(static_cast<std::size_t>(n), ' ');
}

// Row 8 from column 30: the label, then the value at column 46.
const std::string sub_total_line = "Sub Total    " + spaces(3) + "     35.00";

// The sums quoted in the tests below mostly come from three_lines() at .06: 10 + 20 + 5 = 35.00,
// of which 25.00 is taxable, so the tax is 1.50 and the total 36.50.
class Totals : public ::testing::Test {
protected:
    // One harness serves a whole test, so tests that loop over cases call start() for each case to
    // get fresh keys, a blank screen and a program.
    Harness h;

    // A program whose keys are `script`, a document of `kind` at the setup rate .06.
    Program& start(const std::string& script, DocumentKind kind = DocumentKind::invoice) {
        // Without the reset, text drawn by an earlier case would still be on the screen and could
        // satisfy or spoil the checks of the next.
        h.screen = Screen{};  // a blank form area, as " Continue  " leaves it
        Program& p = h.start(script);
        p.colours = read_colour_scheme(p.dir);
        // Rates are kept as the text that was typed, with no leading zero, and worked out as
        // numbers later.
        p.setup.sales_tax_rate = ".06";
        p.document.header.kind = kind;
        p.text_colours();
        return p;
    }
    // Fills slot k as line entry leaves it.
    void line(int k, const std::string& extension, bool taxable) {
        // Writes through h.program, so start() must have run first.
        LineItem& slot = h.program->document.slot(k);
        slot.extension = extension;
        slot.tax_flag = taxable ? "Y" : "";
        // stod skips the leading blank of " 20" but throws on an empty text, so a taxable line
        // needs a number as its extension.
        slot.taxable_amount = taxable ? std::stod(extension) : 0.0;
    }
    void three_lines() {
        line(1, " 10", false);
        line(2, " 20", true);
        line(3, " 5", true);
    }
    // Runs the totals until the keys run out (nullopt) or the totals are left.
    std::optional<Next> totals() {
        // Running out of keys is the normal end of most scripts, not a failure: the exception is
        // thrown while the step waits for the next key, with everything up to there already worked
        // out and drawn.
        try {
            return run_totals(*h.program);
        } catch (const EndOfInput&) {
            return std::nullopt;
        }
    }
    Document& doc() { return h.program->document; }
    // Ten columns are read, padding included, so expected texts must be right-aligned with two
    // decimals, as in "     35.00"; a row that shows no value reads as ten blanks.
    std::string value(int row) { return h.text_at(row, 46, 10); }
};

TEST_F(Totals, PanelOfAStatementOrInvoice) {
    // Both kinds are compared with the same stored screens, so a difference between the statement
    // and invoice panels fails here.
    for (DocumentKind kind : {DocumentKind::statement, DocumentKind::invoice}) {
        start("", kind);
        three_lines();
        EXPECT_EQ(totals(), std::nullopt);
        SCOPED_TRACE(kind_code(kind));
        expect_screen(h.screen, "totals_panel_of_a_statement_or_invoice", Colours::shown);
        EXPECT_DOUBLE_EQ(doc().totals.sub_total, 35.0);
        EXPECT_DOUBLE_EQ(doc().totals.taxable_total, 25.0);
        // 35.00 plus .06 of the taxable 25.00, which is 1.50.
        EXPECT_DOUBLE_EQ(doc().totals.total_due, 36.5);
        expect_screen(h.screen, "totals_panel_of_a_statement_or_invoice_2");
        // The menu and its hint.
        expect_screen(h.screen, "totals_panel_of_a_statement_or_invoice_3", Colours::shown);
    }
}

// The extensions are texts with or without a leading blank, and may be negative: 0.333 + 1200.5 -
// 2 = 1198.833, stored whole and shown as 1,198.83. Slot 17 shows that slots after a gap are still
// added up.
TEST_F(Totals, EmptyAndTypedExtensionsSum) {
    start("");
    line(1, " 0.333", false);
    line(2, "1200.5", true);
    line(17, " -2", false);
    doc().slot(4).extension = "";  // an empty slot counts 0
    EXPECT_EQ(totals(), std::nullopt);
    EXPECT_DOUBLE_EQ(doc().totals.sub_total, 1198.833);
    EXPECT_EQ(value(8), "  1,198.83");
    EXPECT_DOUBLE_EQ(doc().totals.sales_tax, 0.06 * 1200.5);
    // .06 of 1200.5 is 72.03.
    EXPECT_EQ(value(11), "     72.03");
}

TEST_F(Totals, DiscountComesOffTheSubTotalAndItsShareOffTheTaxable) {
    // The keys after the menu choice answer the prompt that the item opens; the menu then comes
    // back and finds no more keys.
    start(disc + ".1<Enter>");
    three_lines();
    EXPECT_EQ(totals(), std::nullopt);
    EXPECT_DOUBLE_EQ(doc().totals.discount_percent, 0.1);
    EXPECT_DOUBLE_EQ(doc().totals.discount_amount, 3.5);
    EXPECT_EQ(value(9), "      0.10");
    // The discount is .1 of 35.00, which is 3.50, so this row shows 35.00 - 3.50.
    EXPECT_EQ(value(10), "     31.50");
    // The taxable 25.00 loses the same tenth, 2.50. Tax is then .06 of 22.50, which is 1.35, and
    // the total is 31.50 + 1.35 = 32.85.
    EXPECT_DOUBLE_EQ(doc().totals.taxable_total, 22.5);
    EXPECT_EQ(value(11), "      1.35");
    EXPECT_EQ(value(14), "     32.85");
    EXPECT_DOUBLE_EQ(doc().totals.total_due, 32.85);
    // Both flags must be down once the answer is in; discount_pending is up while the prompt is
    // still open, as the next test shows.
    EXPECT_EQ(doc().totals.discount_pending, false);
    EXPECT_EQ(doc().totals.discount_requested, false);
    expect_screen(h.screen, "totals_discount_comes_off_the_sub_total_and_its_share_off_the_taxable");
}

TEST_F(Totals, DiscountPromptIsOnRowNine) {
    // No <Enter> after the answer, so the keys run out with the prompt open and the half-typed
    // text on the screen.
    start(disc + ".1");
    three_lines();
    EXPECT_EQ(totals(), std::nullopt);
    expect_screen(h.screen, "totals_discount_prompt_is_on_row_nine");
    EXPECT_EQ(doc().totals.discount_pending, true);
}

// Half cents go up towards plus infinity, not away from zero: .25 of 2.50 is .625 and becomes .63,
// while -.25 gives -.625 and becomes -.62. A negative discount therefore adds to the sub total,
// 2.50 + .62 = 3.12.
TEST_F(Totals, DiscountAmountRoundsHalfCentsUp) {
    struct Case {
        const char* typed;
        double sub_total;
        double discount_amount;
        const char* shown_sub_total;
    } cases[] = {
        {".25", 2.50, 0.63, "      1.87"},
        {"-.25", 2.50, -0.62, "      3.12"},
        {".333", 10.0, 3.33, "      6.67"},
        {"", 10.0, 0.0, "     10.00"},     // an empty answer is no discount
        {"abc", 10.0, 0.0, "     10.00"},  // and so are letters
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        start(disc + c.typed + "<Enter>");
        // to_string gives six decimals, such as "2.500000", which also checks that longer
        // extension texts are read properly.
        line(1, std::to_string(c.sub_total), false);
        EXPECT_EQ(totals(), std::nullopt);
        EXPECT_DOUBLE_EQ(doc().totals.discount_amount, c.discount_amount);
        EXPECT_EQ(value(10), c.shown_sub_total);
    }
}

TEST_F(Totals, DiscAgainShowsTheOldDiscountThenTakesTheNewOne) {
    // Keys run out at the second prompt: the panel shows the sums with the old discount.
    start(disc + ".1<Enter>" + disc);
    three_lines();
    EXPECT_EQ(totals(), std::nullopt);
    EXPECT_EQ(value(10), "     31.50");
    EXPECT_EQ(value(11), "      1.35");
    EXPECT_EQ(value(14), "     32.85");
    // The old percent is gone from row 9 while the second prompt is open there, though the sums
    // below it still include that discount.
    EXPECT_EQ(value(9), spaces(10));

    start(disc + ".1<Enter>" + disc + ".2<Enter>");
    three_lines();
    EXPECT_EQ(totals(), std::nullopt);
    EXPECT_DOUBLE_EQ(doc().totals.discount_amount, 7.0);
    // .2 of the full 25.00 is 5.00, leaving 20.00. Taking the share from the already reduced 22.50
    // would give less, so the taxable total has to be built up again from the lines on each pass.
    EXPECT_DOUBLE_EQ(doc().totals.taxable_total, 20.0);  // the share of .2 came off once
    EXPECT_EQ(value(9), "      0.20");
    EXPECT_EQ(value(10), "     28.00");
    EXPECT_EQ(value(11), "      1.20");
    EXPECT_EQ(value(14), "     29.20");
}

TEST_F(Totals, ReturnAndContinueKeepTheDiscountAndItsShare) {
    start(disc + ".1<Enter>" + back);
    three_lines();
    EXPECT_EQ(totals(), Next::document_menu_flush);
    // This flag tells the entry step that the lines are being visited again rather than typed for
    // the first time.
    EXPECT_EQ(doc().entry.revisiting_lines, true);
    // " Continue  " of the document menu again: the same totals, the discount still in force
    // on the tax as well as on the sub total.
    start("");
    three_lines();
    // Sets by hand what the first run left in the document, as start() and three_lines() have
    // begun a new one; the discount prompt is not opened in this pass.
    doc().totals.discount_percent = 0.1;
    EXPECT_EQ(totals(), std::nullopt);
    EXPECT_EQ(value(8), "     35.00");
    EXPECT_EQ(value(9), spaces(10));  // the percent shows only right after it is typed
    EXPECT_EQ(value(10), "     31.50");
    // Still 25.00 less its tenth: the share has to come off even when the discount was typed in an
    // earlier pass.
    EXPECT_DOUBLE_EQ(doc().totals.taxable_total, 22.5);
    EXPECT_EQ(value(11), "      1.35");
    EXPECT_EQ(value(14), "     32.85");
}

TEST_F(Totals, TemporaryTaxRate) {
    start(tax + ".0725<Enter>");
    line(1, "10.05", true);
    EXPECT_EQ(totals(), std::nullopt);
    EXPECT_EQ(doc().totals.temporary_tax_rate, ".0725");
    // .0725 of 10.05 is 0.728625. The tax is stored unrounded and added unrounded to 10.05, and
    // only the panel rounds, to 0.73 and 10.78.
    EXPECT_DOUBLE_EQ(doc().totals.sales_tax, 0.728625);
    EXPECT_EQ(value(11), "      0.73");
    EXPECT_DOUBLE_EQ(doc().totals.total_due, 10.778625);
    EXPECT_EQ(value(14), "     10.78");
    expect_screen(h.screen, "totals_temporary_tax_rate");

    // The next pass uses the temporary rate and says so.
    start("");
    line(1, "10.05", true);
    // The rate is put in the document before the pass begins, so this checks that it is picked up
    // from there without the tax prompt.
    doc().totals.temporary_tax_rate = ".0725";
    EXPECT_EQ(totals(), std::nullopt);
    expect_screen(h.screen, "totals_temporary_tax_rate_2");
    EXPECT_EQ(value(11), "      0.73");
}

TEST_F(Totals, TaxPromptIsAWholeLineOnRowEighteen) {
    // The comma stays in the typed text instead of splitting the answer, and the missing <Enter>
    // leaves the prompt on the screen.
    start(tax + "1,5");
    line(1, "10", true);
    EXPECT_EQ(totals(), std::nullopt);
    expect_screen(h.screen, "totals_tax_prompt_is_a_whole_line_on_row_eighteen");
}

// The two answers differ at once but agree later: an empty one leaves the shown tax alone for now,
// "0" makes it 0.00 straight away, and in both cases the next pass goes back to the setup rate.
// The answer itself is stored as typed.
TEST_F(Totals, EmptyOrZeroTaxAnswerReturnsLaterPassesToTheSetupRate) {
    struct Case {
        const char* answer;
        const char* tax_now;
        // The check reads 39 columns, the length of the first text; the second is padded with 11
        // blanks to match, which also proves that the longer wording was wiped.
        std::string row16_now;
    } cases[] = {
        // The shown tax stays as it was.
        {"", "      0.73", "The Temporary Tax Rate is set at: .0725"},
        // The tax is 0 at once.
        {"0", "      0.00", "The Temporary Tax Rate is: 0" + std::string(11, ' ')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        // A pass at the temporary rate, then the tax answer.
        start(tax + c.answer + "<Enter>");
        line(1, "10.05", true);
        // Must follow start() and precede totals(): the pass first shows .0725 of 10.05, 0.73, and
        // then takes the answer.
        doc().totals.temporary_tax_rate = ".0725";
        EXPECT_EQ(totals(), std::nullopt);
        EXPECT_EQ(value(11), c.tax_now);
        EXPECT_EQ(h.text_at(16, 5, 39), c.row16_now);
        EXPECT_EQ(doc().totals.temporary_tax_rate, c.answer);

        // The next pass (here that of "  Disc   ", with no discount typed).
        Document kept = doc();
        start(disc + "<Enter>");
        // Carries the lines and the stored answer over to the new program; the copy was taken
        // before start() set that program up.
        doc() = kept;
        EXPECT_EQ(totals(), std::nullopt);
        EXPECT_EQ(value(11), "      0.60");  // .06 of 10.05
        expect_screen(h.screen, "totals_empty_or_zero_tax_answer_returns_later_passes_to_the_setup_rate");
    }
}

TEST_F(Totals, TemporaryTaxAfterADiscountTaxesTheDiscountedTotal) {
    start(disc + ".1<Enter>" + tax + ".1<Enter>");
    three_lines();
    EXPECT_EQ(totals(), std::nullopt);
    // .1 of the discounted taxable 22.50, not of 25.00; the total is then 31.50 + 2.25 = 33.75.
    EXPECT_DOUBLE_EQ(doc().totals.sales_tax, 2.25);
    EXPECT_EQ(value(14), "     33.75");
}

TEST_F(Totals, ShippingAndPaid) {
    struct Case {
        std::string script;
        double ship_hand, amount_paid;
        const char *ship_row, *paid_row, *total;
    } cases[] = {
        {ship + "3.50<Enter>", 3.5, 0, "      3.50", "          ", "     40.00"},
        {paid + "10<Enter>", 0, 10, "          ", "     10.00", "     26.50"},
        {ship + "3.5<Enter>" + paid + "40<Enter>", 3.5, 40, "      3.50", "     40.00",
         "      0.00"},
        {ship + "1,500<Enter>", 1, 0, "      1.00", "          ", "     37.50"},
        {paid + "-2<Enter>", 0, -2, "          ", "     -2.00", "     38.50"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        start(c.script);
        three_lines();
        EXPECT_EQ(totals(), std::nullopt);
        EXPECT_DOUBLE_EQ(doc().totals.ship_hand, c.ship_hand);
        EXPECT_DOUBLE_EQ(doc().totals.amount_paid, c.amount_paid);
        // A row that was never asked for stays blank rather than showing 0.00.
        EXPECT_EQ(value(12), c.ship_row);
        EXPECT_EQ(value(13), c.paid_row);
        EXPECT_EQ(value(14), c.total);
        EXPECT_EQ(h.text_at(17, 5, 70), spaces(70));
        // The columns just right of the value field must be clear again, so nothing of the typed
        // answer is left beside the amount.
        EXPECT_EQ(h.text_at(12, 56, 14), spaces(14));
    }
}

TEST_F(Totals, EnterAloneSetsTheAmountToZero) {
    for (const std::string& item : {ship, paid}) {
        start(item + "<Enter>");
        three_lines();
        // Both amounts start at 4 so that a stored 0 can only come from the empty answer.
        doc().totals.ship_hand = 4;
        doc().totals.amount_paid = 4;
        EXPECT_EQ(totals(), std::nullopt);
        EXPECT_DOUBLE_EQ(item == ship ? doc().totals.ship_hand : doc().totals.amount_paid, 0.0);
        // An answered amount is shown even when it is 0, unlike one that was never asked for.
        EXPECT_EQ(value(item == ship ? 12 : 13), "      0.00");
    }
}

TEST_F(Totals, AmountPromptIsTypedAtColumn48) {
    // The keys run out after the digit, so the compared screen holds the open prompt.
    start(ship + "7");
    three_lines();
    EXPECT_EQ(totals(), std::nullopt);
    expect_screen(h.screen, "totals_amount_prompt_is_typed_at_column48");
}

TEST_F(Totals, PurchaseOrderPanel) {
    start("", DocumentKind::purchase_order);
    three_lines();
    EXPECT_EQ(totals(), std::nullopt);
    expect_screen(h.screen, "totals_purchase_order_panel");
    // Rows 9 to 16 hold discount, tax, shipping, payment and total on an invoice; an order leaves
    // them all blank.
    for (int row = 9; row <= 16; ++row) EXPECT_EQ(h.text_at(row, 5, 70), spaces(70)) << row;
    expect_screen(h.screen, "totals_purchase_order_panel_2", Colours::shown);
}

TEST_F(Totals, PurchaseOrderIgnoresTheMoneyItems) {
    // Each item shows the menu again at once: the keys after it choose the next item, and
    // no prompt takes them as an answer.
    start(disc + tax + ship + paid, DocumentKind::purchase_order);
    three_lines();
    doc().totals.message = "kept";
    EXPECT_EQ(totals(), std::nullopt);
    // No keys left over means that all four menu choices were taken.
    EXPECT_EQ(h.keys->remaining(), 0u);
    EXPECT_DOUBLE_EQ(doc().totals.discount_percent, 0.0);
    EXPECT_DOUBLE_EQ(doc().totals.ship_hand, 0.0);
    EXPECT_DOUBLE_EQ(doc().totals.amount_paid, 0.0);
    EXPECT_DOUBLE_EQ(doc().totals.sales_tax, 0.0);
    EXPECT_DOUBLE_EQ(doc().totals.total_due, 0.0);
    // Empty text means no temporary rate was set, so the tax item did not store any of the
    // following keys.
    EXPECT_EQ(doc().totals.temporary_tax_rate, "");
    EXPECT_EQ(doc().totals.discount_requested, false);
    for (int row = 9; row <= 17; ++row) EXPECT_EQ(h.text_at(row, 5, 70), spaces(70)) << row;
    expect_screen(h.screen, "totals_purchase_order_ignores_the_money_items");
}

// Choosing NoPrint sets a flag that lasts in the document, but wipes the line only on the present
// screen.
TEST_F(Totals, NoPrintRemovesTheSubTotalLineOfAPurchaseOrder) {
    start(no_print, DocumentKind::purchase_order);
    three_lines();
    EXPECT_EQ(totals(), std::nullopt);
    EXPECT_EQ(doc().totals.no_print, true);
    expect_screen(h.screen, "totals_no_print_removes_the_sub_total_line_of_a_purchase_order", Colours::shown);

    // The next pass shows the line and the hint again; no_print holds.
    Document kept = doc();
    start("", DocumentKind::purchase_order);
    // start() leaves a document without the flag, so the kept one is put back before the next
    // pass.
    doc() = kept;
    EXPECT_EQ(totals(), std::nullopt);
    expect_screen(h.screen, "totals_no_print_removes_the_sub_total_line_of_a_purchase_order_2");
    EXPECT_EQ(doc().totals.no_print, true);
}

// The item is on the menu here too, but neither the flag nor the panel may change.
TEST_F(Totals, NoPrintDoesNothingOnAnInvoice) {
    start(no_print);
    three_lines();
    EXPECT_EQ(totals(), std::nullopt);
    EXPECT_EQ(doc().totals.no_print, false);
    EXPECT_EQ(value(8), "     35.00");
    EXPECT_EQ(value(14), "     36.50");
}

TEST_F(Totals, MessageIsAWholeLine) {
    // The comma and the quotes would end or alter a value read as one item of a list; the message
    // must keep them exactly as typed.
    start(message + "Net 30, \"thanks\"<Enter>");
    three_lines();
    EXPECT_EQ(totals(), std::nullopt);
    EXPECT_EQ(doc().totals.message, "Net 30, \"thanks\"");
    expect_screen(h.screen, "totals_message_is_a_whole_line", Colours::shown);
}

TEST_F(Totals, MessageFieldEndIsMarked) {
    // The prompt is left open after two letters, so the compared screen shows the field with its
    // end mark.
    start(message + "Hi", DocumentKind::purchase_order);
    EXPECT_EQ(totals(), std::nullopt);
    expect_screen(h.screen, "totals_message_field_end_is_marked");
}

TEST_F(Totals, ContinueLeadsToTheAddressPanel) {
    start(message + "Thank you<Enter>" + cont);
    three_lines();
    EXPECT_EQ(totals(), Next::address_panel_then_menu);
    EXPECT_EQ(doc().totals.discount_requested, false);
    EXPECT_EQ(doc().totals.discount_pending, false);
    EXPECT_EQ(doc().totals.message, "Thank you");
    // The strip for the address panel is blanked in the highlight colours, while the menu rows 21
    // to 23 go back to the text colours. Both text and attribute are checked, since blanks alone
    // would not show the colour.
    for (int row : {16, 17, 18, 19}) {
        EXPECT_EQ(h.text_at(row, 4, 75), spaces(75)) << row;
        EXPECT_EQ(h.attr_at(row, 4), highlight_attr) << row;
    }
    for (int row = 21; row <= 23; ++row) {
        EXPECT_EQ(h.text_at(row, 1, 79), spaces(79)) << row;
        EXPECT_EQ(h.attr_at(row, 1), text_attr) << row;
    }
    EXPECT_EQ(value(14), "     36.50");  // the panel stays
}

TEST_F(Totals, ContinueInAMultiPageRunLeadsToThePrintMenu) {
    start(cont);
    three_lines();
    // The flag belongs to the document, so it is set after start() and before the run.
    doc().run.multi_page_run = true;
    EXPECT_EQ(totals(), Next::print_menu_flush);
    EXPECT_EQ(doc().totals.discount_requested, false);
    for (int row = 2; row <= 19; ++row) {
        EXPECT_EQ(h.text_at(row, 2, 78), spaces(78)) << row;
        EXPECT_EQ(h.attr_at(row, 2), highlight_attr) << row;
    }
    for (int row = 21; row <= 23; ++row) EXPECT_EQ(h.text_at(row, 1, 79), spaces(79)) << row;
    EXPECT_EQ(h.screen.current_attribute(), text_attr);
    // The form area is wiped but the sums worked out before that remain in the document.
    EXPECT_DOUBLE_EQ(doc().totals.total_due, 36.5);
}

TEST_F(Totals, ReturnGoesBackToTheLines) {
    start(ship + "2<Enter>" + back, DocumentKind::statement);
    three_lines();
    EXPECT_EQ(totals(), Next::document_menu_flush);
    // Set on the way out, so that the entry step can tell this from a new document.
    EXPECT_EQ(doc().entry.revisiting_lines, true);
    EXPECT_DOUBLE_EQ(doc().totals.ship_hand, 2.0);  // kept for the next pass
}

TEST_F(Totals, MenuAloneWorksOutNothing) {
    start("");
    three_lines();
    // The menu is called without the pass that adds up the lines, so although the slots are filled
    // the sub total stays 0 and row 8 blank.
    EXPECT_THROW(run_totals_menu(*h.program), EndOfInput);
    expect_screen(h.screen, "totals_menu_alone_works_out_nothing");
    EXPECT_EQ(value(8), spaces(10));
    EXPECT_DOUBLE_EQ(doc().totals.sub_total, 0.0);
}

TEST_F(Totals, AskChangeMessage) {
    // Only an empty answer or a single y or Y means yes; "yes" counts as no.
    struct Case {
        const char* answer;
        bool changed;
    } cases[] = {
        {"", true}, {"y", true}, {"Y", true}, {"N", false}, {"n", false}, {"yes", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        start(std::string(c.answer) + "<Enter>New words<Enter>");
        doc().totals.message = "Old words";
        ask_change_message(*h.program);
        EXPECT_EQ(doc().totals.message, c.changed ? "New words" : "Old words");
        // On a no the new text must not be read: "New words" is nine keys and its <Enter> the
        // tenth, all still waiting.
        EXPECT_EQ(h.keys->remaining(), c.changed ? 0u : 10u);
        // The answer is kept only when it refused the change; after a yes the field is empty
        // again.
        EXPECT_EQ(doc().totals.change_message_answer, c.changed ? "" : c.answer);
        if (c.changed) {
            EXPECT_EQ(h.text_at(17, 5, 18), "Message: New words");
            EXPECT_EQ(h.text_at(19, 2, 78), spaces(78));
            EXPECT_EQ(h.text_at(21, 5, 24), "CHANGE MESSAGE ?  Y/N : ");
        }
    }
}

TEST_F(Totals, ChangeMessageOffersYes) {
    start("");
    EXPECT_THROW(ask_change_message(*h.program), EndOfInput);
    expect_screen(h.screen, "totals_change_message_offers_yes");
    // The prompt text starts at column 5 and is 24 long, so the cursor waits in the column right
    // after it.
    EXPECT_EQ(h.screen.cursor_col(), 29);
}

// Goes through line entry and the menus with real keys instead of filling the document by hand, so
// it also covers what entry itself leaves in the slots.
TEST(TotalsRoad, ReturnAndContinueAgainShowTheSameTotals) {
    // An invoice: one untaxed line of 1 x 10 and a taxed line of 2 x 10, then " Continue  ",
    // a discount of .1, " Return  " and " Continue  " once more.
    const std::string lines =
        "<Right><Right><Enter>1<Enter>Widget<Enter>10<Enter><Enter>"
        "2<Enter>Gadget<Enter>10<Enter>Y<Enter>M<Enter>";
    Harness h;
    h.run(lines + "<Enter>" + disc + ".1<Enter>", Next::start_invoice);
    ASSERT_TRUE(h.keys_ran_out);
    // Copied out now, for these rows are read from the screen that the second run draws over.
    const std::string first[] = {h.text_at(8, 46, 10), h.text_at(10, 46, 10), h.text_at(11, 46, 10),
                                 h.text_at(14, 46, 10)};
    EXPECT_EQ(first[0], "     30.00");
    EXPECT_EQ(first[1], "     27.00");
    // Only the 2 x 10 line is taxed: 20.00 less its tenth is 18.00, and 6% of that is 1.08. The
    // total is 27.00 + 1.08.
    EXPECT_EQ(first[2], "      1.08");
    EXPECT_EQ(first[3], "     28.08");

    // The last <Enter> chooses " Continue  " on the document menu after the return, which starts a
    // second totals pass.
    h.run(lines + "<Enter>" + disc + ".1<Enter>" + back + "<Enter>", Next::start_invoice);
    ASSERT_TRUE(h.keys_ran_out);
    // Going on from the document menu has to take down the flag that " Return  " put up.
    EXPECT_EQ(h.program->document.entry.revisiting_lines, false);
    expect_screen(h.screen, "totals_road_return_and_continue_again_show_the_same_totals");
}

}  // namespace
}  // namespace quirva
