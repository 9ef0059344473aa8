#include "document/line_entry.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "basic/numbers.hpp"
#include "document/document_test_support.hpp"
#include "tests/golden_screen.hpp"

namespace quirva {
namespace {

using testing::Colours;
using testing::expect_screen;

using testing::enters;
using testing::Harness;
using testing::item;
using testing::run_prepared;

// " Descript  " is the third item of the document menu.
const std::string descript = item(3);

// A catalogue file of 17 lines, the given texts first and single spaces after them.
std::string catalogue_file(const std::vector<std::string>& entries, int lines = 17) {
    std::string text;
    for (int k = 0; k < lines; ++k) {
        std::string v = k < static_cast<int>(entries.size()) ? entries[k] : "";
        text += (v.empty() ? " " : v) + "\r\n";
    }
    return text;
}

void write_catalogue(Harness& h) {
    h.dir.write("DESC.DAT", catalogue_file({"WIDGET", "GADGET", "SPROCKET"}));
    h.dir.write("UNIT.DAT", catalogue_file({"2.50", "", "0"}));
}

// Runs an invoice (or another kind) from its start with `keys` after " Descript  ".
struct LineRun {
    Harness h;
    Next waiting = Next::quit;
    explicit LineRun(const std::string& keys, Next start = Next::start_invoice,
                     bool catalogue = true) {
        if (catalogue) write_catalogue(h);
        waiting = run_prepared(h, descript + keys, start);
    }
    const LineItem& slot(int k) const { return h.program->document.slot(k); }
    std::string extension_cells(int k) const { return h.text_at(k + 2, 68, 10); }
};

bool same_line(const LineItem& a, const LineItem& b) {
    return a.qty == b.qty && a.description == b.description && a.unit_price == b.unit_price &&
           a.tax_flag == b.tax_flag && a.extension == b.extension &&
           a.taxable_amount == b.taxable_amount && a.kept_qty == b.kept_qty &&
           a.kept_description == b.kept_description && a.kept_unit_price == b.kept_unit_price &&
           a.kept_tax_flag == b.kept_tax_flag && a.kept_extension == b.kept_extension;
}

TEST(LineEntry, FirstPassShowsTheFieldHelpAndTheFramedSlot) {
    LineRun run("");
    // The column header, with the document number kept visible inside it.
    expect_screen(run.h.screen, "line_entry_first_pass_shows_the_field_help_and_the_framed_slot");
    EXPECT_EQ(run.h.screen.cursor_row(), 3);
    EXPECT_EQ(run.h.screen.cursor_col(), 6);
}

TEST(LineEntry, ExtensionIsQuantityTimesUnitPrice) {
    LineRun run(
        "3<Enter>BOLTS<Enter>1.25<Enter>Y<Enter>3<Enter>NUTS<Enter>.333<Enter><Enter>M<Enter>");
    EXPECT_EQ(run.waiting, Next::document_menu_flush);
    EXPECT_EQ(run.slot(1).extension, " 3.75");
    EXPECT_EQ(run.extension_cells(1), "      3.75");
    EXPECT_EQ(run.slot(1).taxable_amount, 3.75);
    expect_screen(run.h.screen, "line_entry_extension_is_quantity_times_unit_price");
    // 3 times 0.333 is kept unrounded: the totals add 0.999 while the screen shows 1.00.
    EXPECT_EQ(run.slot(2).extension, number_text(3 * 0.333));
    EXPECT_DOUBLE_EQ(numeric_value(run.slot(2).extension), 0.999);
    EXPECT_EQ(run.extension_cells(2), "      1.00");
    EXPECT_EQ(run.slot(2).taxable_amount, 0);
    // The help is gone when the pass ends: the document menu is on row 21 again.
    expect_screen(run.h.screen, "line_entry_extension_is_quantity_times_unit_price_2");
}

TEST(LineEntry, RedoHelpAfterTheFirstQuantity) {
    LineRun run("3<Enter>");
    expect_screen(run.h.screen, "line_entry_redo_help_after_the_first_quantity");
    LineRun at_tax("3<Enter>A<Enter>1<Enter>");
    expect_screen(at_tax.h.screen, "line_entry_redo_help_after_the_first_quantity_2");
}

TEST(LineEntry, CatalogueNumberAsDescription) {
    // Entry 1 has a price: it is taken without asking. The typed text's tail is cleared.
    LineRun priced("2<Enter>1 big box<Enter>Y<Enter>M<Enter>");
    EXPECT_EQ(priced.slot(1).description, "WIDGET");
    EXPECT_EQ(priced.slot(1).unit_price, "2.50");
    EXPECT_EQ(priced.slot(1).extension, " 5");
    EXPECT_EQ(priced.slot(1).taxable_amount, 5);
    expect_screen(priced.h.screen, "line_entry_catalogue_number_as_description");
    EXPECT_EQ(priced.extension_cells(1), "      5.00");
    EXPECT_EQ(priced.h.program->document.entry.catalogue_index, 1);

    // Entries 2 (empty price) and 3 (price 0): the price is asked.
    LineRun unpriced("2<Enter>2<Enter>4<Enter><Enter>1<Enter>3<Enter>6<Enter><Enter>M<Enter>");
    EXPECT_EQ(unpriced.slot(1).description, "GADGET");
    EXPECT_EQ(unpriced.slot(1).extension, " 8");
    EXPECT_EQ(unpriced.slot(2).description, "SPROCKET");
    EXPECT_EQ(unpriced.slot(2).unit_price, "6");

    // Above 17 nothing matches: the text stays and the price is asked.
    LineRun beyond("1<Enter>18 inch pipe<Enter>9<Enter><Enter>M<Enter>");
    EXPECT_EQ(beyond.slot(1).description, "18 inch pipe");
    EXPECT_EQ(beyond.slot(1).unit_price, "9");
    EXPECT_EQ(beyond.h.program->document.entry.catalogue_index, 0);
}

TEST(LineEntry, BackslashInEachField) {
    // In the description: back to the quantity of the same line.
    LineRun description("3<Enter>\\<Enter>4<Enter>WIDGETS<Enter>1<Enter><Enter>M<Enter>");
    EXPECT_EQ(description.slot(1).qty, "4");
    EXPECT_EQ(description.slot(1).description, "WIDGETS");
    EXPECT_EQ(description.slot(1).extension, " 4");

    // In the unit price: back to the description, blanked on screen.
    LineRun price_blanked("3<Enter>OLD<Enter>\\<Enter>");
    expect_screen(price_blanked.h.screen, "line_entry_backslash_in_each_field");
    EXPECT_EQ(price_blanked.h.screen.cursor_col(), 12);
    LineRun price("3<Enter>OLD<Enter>\\<Enter>NEW<Enter>2<Enter><Enter>M<Enter>");
    EXPECT_EQ(price.slot(1).description, "NEW");
    EXPECT_EQ(price.slot(1).extension, " 6");

    // In the tax: the unit price is emptied and asked again.
    LineRun tax("3<Enter>A<Enter>2<Enter>\\<Enter>5<Enter><Enter>M<Enter>");
    EXPECT_EQ(tax.slot(1).unit_price, "5");
    EXPECT_EQ(tax.slot(1).kept_unit_price, "5");
    EXPECT_EQ(tax.slot(1).extension, " 15");

    // In a quantity: this line and the previous one are emptied; the previous is entered
    // again.
    LineRun qty("1<Enter>A<Enter>1<Enter>Y<Enter>\\<Enter>7<Enter>B<Enter>1<Enter><Enter>M<Enter>");
    EXPECT_EQ(qty.slot(1).qty, "7");
    EXPECT_EQ(qty.slot(1).description, "B");
    EXPECT_EQ(qty.slot(1).tax_flag, "");
    EXPECT_EQ(qty.slot(1).extension, " 7");
    EXPECT_TRUE(same_line(qty.slot(2), LineItem{}));
    expect_screen(qty.h.screen, "line_entry_backslash_in_each_field_2");

    // On slot 1 there is no previous line: slot 1 is asked again.
    LineRun first("\\<Enter>2<Enter>C<Enter>1<Enter><Enter>M<Enter>");
    EXPECT_EQ(first.slot(1).qty, "2");
    EXPECT_EQ(first.slot(1).extension, " 2");
}

TEST(LineEntry, GoingBackNeverStoresTheBackslash) {
    // Back from the unit price and then from the description, then to the menu: each field
    // keeps the value it had before, on screen too.
    LineRun run("1<Enter>Bolt<Enter>\\<Enter>\\<Enter>M<Enter>");
    EXPECT_EQ(run.slot(1).description, "Bolt");
    EXPECT_EQ(run.slot(1).unit_price, "");
    // Back from the tax: the flag is the one it had, the unit price is asked again.
    LineRun tax("1<Enter>Nut<Enter>2<Enter>\\<Enter>M<Enter>");
    EXPECT_EQ(tax.slot(1).tax_flag, "");
    EXPECT_EQ(tax.slot(1).description, "Nut");
    for (const LineRun* r : {&run, &tax}) {
        const LineItem& line = r->slot(1);
        for (const std::string* field :
             {&line.qty, &line.description, &line.unit_price, &line.tax_flag, &line.extension}) {
            EXPECT_NE(*field, "\\");
        }
    }
    // On screen the restored value stands where the backslash was typed.
    LineRun shown("1<Enter>Bolt<Enter>\\<Enter>\\<Enter>");
    expect_screen(shown.h.screen, "line_entry_going_back_never_stores_the_backslash");
}

TEST(LineEntry, TaxAnswers) {
    // Anything but empty, Y, y, C, c or \ is asked again.
    LineRun again("1<Enter>A<Enter>1<Enter>X<Enter>y<Enter>M<Enter>");
    EXPECT_EQ(again.slot(1).tax_flag, "y");
    EXPECT_EQ(again.slot(1).taxable_amount, 1);

    // C on a later pass removes the flag, also the kept one; the line is no longer taxed.
    LineRun c("1<Enter>A<Enter>4<Enter>Y<Enter>M<Enter>" + descript +
              "<Enter><Enter><Enter>C<Enter>M<Enter>");
    EXPECT_EQ(c.slot(1).tax_flag, "");
    EXPECT_EQ(c.slot(1).kept_tax_flag, "");
    EXPECT_EQ(c.slot(1).taxable_amount, 0);
    EXPECT_EQ(c.slot(1).extension, " 4");
    EXPECT_EQ(c.h.text_at(3, 64, 1), " ");

    // Enter on a later pass keeps the flag and shows it again.
    LineRun keep("1<Enter>A<Enter>4<Enter>Y<Enter>M<Enter>" + descript + enters(4) + "M<Enter>");
    EXPECT_EQ(keep.slot(1).tax_flag, "Y");
    EXPECT_EQ(keep.slot(1).taxable_amount, 4);
    expect_screen(keep.h.screen, "line_entry_tax_answers");
}

TEST(LineEntry, MenuKeepsTheOtherFieldsOfTheLine) {
    LineRun run("3<Enter>BOLTS<Enter>1.25<Enter>Y<Enter>M<Enter>" + descript + "M<Enter>");
    EXPECT_EQ(run.waiting, Next::document_menu_flush);
    const LineItem& line = run.slot(1);
    EXPECT_EQ(line.qty, "");
    EXPECT_EQ(line.kept_qty, "3");
    EXPECT_EQ(line.description, "BOLTS");
    EXPECT_EQ(line.unit_price, "1.25");
    EXPECT_EQ(line.extension, " 3.75");
    EXPECT_EQ(line.taxable_amount, 3.75);
    EXPECT_EQ(run.h.program->document.entry.current_extension, 0);
    EXPECT_EQ(run.h.program->document.entry.entry_pass, 2);
    expect_screen(run.h.screen, "line_entry_menu_keeps_the_other_fields_of_the_line");
}

TEST(LineEntry, TypedExtensionLosesItsCommas) {
    LineRun run("1<Enter>SERVICE<Enter><Enter><Enter>1,250<Enter>M<Enter>");
    EXPECT_EQ(run.slot(1).extension, "1250");
    EXPECT_EQ(run.slot(1).kept_extension, "1250");
    EXPECT_EQ(run.extension_cells(1), "  1,250.00");
    EXPECT_EQ(remove_commas("1,2,,3"), "123");
    EXPECT_EQ(remove_commas(""), "");
}

TEST(LineEntry, EmptySlotAsksEveryFieldAndShowsZero) {
    LineRun run(enters(5) + "M<Enter>");
    EXPECT_EQ(run.extension_cells(1), "      0.00");
    EXPECT_TRUE(same_line(run.slot(1), LineItem{}));
    EXPECT_EQ(run.slot(2).qty, "");
    // A later pass shows that slot's extension blank.
    LineRun later(enters(5) + "M<Enter>" + descript);
    expect_screen(later.h.screen, "line_entry_empty_slot_asks_every_field_and_shows_zero");
}

TEST(LineEntry, PurchaseOrderHasNoTaxField) {
    LineRun run("3<Enter>A<Enter>2<Enter>M<Enter>", Next::start_purchase_order);
    EXPECT_EQ(run.waiting, Next::document_menu_flush);
    EXPECT_EQ(run.slot(1).extension, " 6");
    EXPECT_EQ(run.slot(1).tax_flag, "");
    EXPECT_EQ(run.slot(1).taxable_amount, 0);
    expect_screen(run.h.screen, "line_entry_purchase_order_has_no_tax_field");
    EXPECT_EQ(run.slot(2).qty, "");
}

TEST(LineEntry, EnterThroughAllSlotsOnALaterPassChangesNothing) {
    std::string first =
        "3<Enter>BOLTS<Enter>1.25<Enter>Y<Enter>"
        "1<Enter>SERVICE<Enter><Enter><Enter>1,250<Enter>M<Enter>";
    LineRun before(first);
    // Later pass: four answers on a line with a unit price, five on the others.
    LineRun after(first + descript + enters(4 + 16 * 5));
    EXPECT_EQ(after.waiting, Next::document_menu_flush);
    for (int k = 1; k <= Document::slot_count; ++k) {
        SCOPED_TRACE(k);
        const LineItem& b = before.slot(k);
        const LineItem& a = after.slot(k);
        EXPECT_EQ(a.qty, b.kept_qty);  // slot 3 was left with M: Enter takes the kept value
        EXPECT_EQ(a.description, b.description);
        EXPECT_EQ(a.unit_price, b.unit_price);
        EXPECT_EQ(a.tax_flag, b.tax_flag);
        EXPECT_EQ(a.extension, b.extension);
        EXPECT_EQ(a.taxable_amount, b.taxable_amount);
    }
    expect_screen(after.h.screen, "line_entry_enter_through_all_slots_on_a_later_pass_changes_nothing");
    EXPECT_EQ(after.extension_cells(2), "  1,250.00");
    LineRun during(first + descript + enters(3));
    expect_screen(during.h.screen, "line_entry_enter_through_all_slots_on_a_later_pass_changes_nothing_2");
}

TEST(LineEntry, LaterPassTypedOverShowsOnlyTheNewValue) {
    LineRun run("10<Enter>LONG NAME<Enter>12.50<Enter><Enter>M<Enter>" + descript +
                "5<Enter>BOX<Enter>2<Enter><Enter>M<Enter>");
    EXPECT_EQ(run.slot(1).qty, "5");
    expect_screen(run.h.screen, "line_entry_later_pass_typed_over_shows_only_the_new_value");
    EXPECT_EQ(run.extension_cells(1), "     10.00");
}

TEST(LineEntry, ViewDescriptions) {
    LineRun first("D<Enter>");
    expect_screen(first.h.screen, "line_entry_view_descriptions", Colours::shown);

    LineRun second("D<Enter>x");
    expect_screen(second.h.screen, "line_entry_view_descriptions_2");

    // Esc ends the view; the D is erased and the quantity is asked again.
    LineRun quit("D<Enter><Esc>");
    expect_screen(quit.h.screen, "line_entry_view_descriptions_3");
    EXPECT_EQ(quit.h.screen.cursor_col(), 6);
    EXPECT_EQ(quit.h.program->document.entry.lines_entered, 0);

    // After the 17th entry any key ends the view too.
    LineRun all("D<Enter>" + std::string(17, 'x') + "2<Enter>A<Enter>1<Enter><Enter>M<Enter>");
    EXPECT_EQ(all.slot(1).qty, "2");
    EXPECT_EQ(all.slot(1).extension, " 2");
}

TEST(LineEntry, CatalogueFileFailuresGoToTheErrorRecovery) {
    struct Case {
        const char* name;
        std::string desc;  // empty: no DESC.DAT
        const char* shown;
    };
    const Case cases[] = {
        {"missing", "", "ERROR  53 "},
        {"short", catalogue_file({"ONE", "TWO"}, 2), "ERROR  62 "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h;
        h.dir.write("UNIT.DAT", catalogue_file({}));
        if (!c.desc.empty()) h.dir.write("DESC.DAT", c.desc);
        // Description 5 needs the fifth entry.
        run_prepared(h, descript + "1<Enter>5<Enter>", Next::start_invoice);
        EXPECT_EQ(h.text_at(21, 5, 10), c.shown);
    }
}

}  // namespace
}  // namespace quirva
