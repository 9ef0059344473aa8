/*
 * Drives the start of a document and its header entry with scripted keys, then checks the screen,
 * the document in memory and SETUP2.DAT. A test builds a Harness, writes its own SETUP2.DAT where
 * it needs other values, and calls run_prepared, which loads the setup and runs places until the
 * keys run out. The setup file therefore has to be written before that call. What is checked
 * afterwards is the state at the moment the program asked for a key the script did not have.
 */
#include <gtest/gtest.h>

#include <string>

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
using testing::setup_text_with;

constexpr std::uint8_t highlight = 0x70;    // black on light grey
constexpr std::uint8_t title = 0x4F;        // form title colours 15 on 4
constexpr std::uint8_t text_colour = 0x1F;  // text colours 15 on 1

// The cast is needed because line-drawing bytes such as 218 lie above 127, outside the range of a
// signed char. The string built here can then be compared with what text_at returns.
std::string ch(int byte) {
    return std::string(1, static_cast<char>(byte));
}

// The spaces in title and number_cells are part of the expectation: the length of title sets how
// many cells are read, and number_cells must fill all six.
struct KindCase {
    Next start;
    const char* title;
    int title_col;
    const char* number_cells;  // row 2, columns 36 to 41
};

TEST(EntryForm, EachKindShowsItsTitleAndHeader) {
    const KindCase cases[] = {
        {Next::start_invoice, " INVOICE ", 24, " 1001 "},
        {Next::start_statement, " STATEMENT ", 23, "      "},
        {Next::start_purchase_order, "PURCHASE ORD", 23, " 1001 "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        Harness h;
        // With no keys the run stops at the first place that wants one, so the screen is the form
        // as first drawn.
        Next waiting = run_prepared(h, "", c.start);
        EXPECT_EQ(waiting, Next::document_menu_flush);
        std::string t = c.title;
        EXPECT_EQ(h.text_at(2, c.title_col, static_cast<int>(t.size())), t);
        EXPECT_EQ(h.attr_at(2, c.title_col), title);
        EXPECT_EQ(h.text_at(2, 3, 5), "Date:");
        EXPECT_EQ(h.attr_at(2, 3), highlight);
        EXPECT_EQ(h.text_at(2, 9, 7), "2/14/91");
        EXPECT_EQ(h.text_at(2, 36, 6), c.number_cells);
        EXPECT_EQ(h.text_at(3, 3, 6), "Terms:");
        EXPECT_EQ(h.text_at(3, 10, 6), "NET 30");
        EXPECT_EQ(h.text_at(2, 55, 12), "Page 0 Of 0 ");
        EXPECT_EQ(h.text_at(19, 3, 6), "LASER!");
        EXPECT_EQ(h.text_at(19, 55, 23), "Todays Date: 02-14-1991");
        EXPECT_EQ(h.attr_at(19, 55), highlight);
        // The box: corners, lines, and the light inside.
        EXPECT_EQ(h.text_at(1, 1, 3), ch(218) + ch(196) + ch(196));
        EXPECT_EQ(h.text_at(1, 80, 1), ch(191));
        EXPECT_EQ(h.text_at(20, 1, 2), ch(192) + ch(196));
        EXPECT_EQ(h.text_at(20, 80, 1), ch(217));
        EXPECT_EQ(h.text_at(10, 1, 1), ch(179));
        EXPECT_EQ(h.text_at(10, 80, 1), ch(179));
        EXPECT_EQ(h.attr_at(1, 1), text_colour);
        EXPECT_EQ(h.attr_at(10, 40), highlight);
        // The document menu and its hint below the box.
        EXPECT_EQ(h.text_at(21, 5, 11), " Continue  ");
        EXPECT_EQ(h.attr_at(21, 5), highlight);
        EXPECT_EQ(h.text_at(23, 16, 26), "Use cursur keys to select.");
        // &c - cases is the index of the case, so the invoice expects kind code 2, the statement 1
        // and the purchase order 3. This works only while the loop binds c by reference; a copy
        // would not lie inside the array.
        EXPECT_EQ(kind_code(h.program->document.header.kind), std::string(1, "213"[&c - cases]));
        EXPECT_EQ(h.program->document.header.terms, "NET 30");
        // This holds for the statement too: it carries the number although its header cells stay
        // blank.
        EXPECT_EQ(h.program->document.header.number_text, "1001");
    }
}

TEST(EntryForm, PrinterTypeFollowsTheSetup) {
    // The flag is matched by case: a small y selects neither text. The padding to 11 cells makes
    // leftover characters count as a failure.
    const std::pair<const char*, const char*> cases[] = {
        {"Y", "LASER!     "}, {"N", "DOT MATRIX!"}, {"y", "           "}};
    for (const auto& [flag, shown] : cases) {
        SCOPED_TRACE(flag);
        Harness h;
        h.dir.write("SETUP2.DAT", setup_text_with({{testing::setup_laser_printer, flag}}));
        run_prepared(h, "", Next::start_invoice);
        EXPECT_EQ(h.text_at(19, 3, 11), shown);
    }
}

TEST(EntryForm, NewDocumentStartsFromACleanHeaderState) {
    // A number-only header display, a frame-only drawing or the line-item view left over
    // from an earlier document do not change how the next document's form is drawn.
    Harness h;
    // The flags are set after the setup is loaded and before the first place runs, so starting the
    // statement has to undo them.
    run_prepared(h, "", Next::start_statement, [](Program& p) {
        p.document.entry.number_adjusted = true;
        p.document.entry.frame_only_once = true;
        p.document.entry.revisiting_lines = true;
    });
    expect_screen(h.screen, "entry_form_new_document_starts_from_a_clean_header_state");
}

// Header entry: " Date/Term " is the second item of the document menu.
const std::string date_term = item(2);

TEST(HeaderEntry, EnterOnEveryFieldKeepsTheHeaderAndSavesTheSetup) {
    Harness h;
    // A number other than the usual 1001 shows that an empty answer takes the number from the
    // setup file, not a fixed default.
    h.dir.write("SETUP2.DAT", setup_text_with({{testing::setup_document_number, "57"}}));
    Next waiting = run_prepared(h, date_term + enters(3), Next::start_invoice);
    EXPECT_EQ(waiting, Next::document_menu);
    expect_screen(h.screen, "header_entry_enter_on_every_field_keeps_the_header_and_saves_the_setup");
    EXPECT_EQ(h.dir.read("SETUP2.DAT"), setup_text_with({{testing::setup_document_number, "57"}}));
    const Document& d = h.program->document;
    EXPECT_EQ(d.header.number_text, "57");
    EXPECT_EQ(d.header.terms, "NET 30");
    EXPECT_EQ(d.entry.number_adjusted, false);
    // The help is gone again.
    expect_screen(h.screen, "header_entry_enter_on_every_field_keeps_the_header_and_saves_the_setup_2");
}

TEST(HeaderEntry, TypedValuesBecomeTheSetupsDefaults) {
    Harness h;
    // The answers follow the order in which enter_header reads them: date, number, terms.
    run_prepared(h, date_term + "3/1/91<Enter>1250<Enter>COD<Enter>", Next::start_invoice);
    EXPECT_EQ(
        h.dir.read("SETUP2.DAT"),
        setup_text_with({{8, "COD"}, {9, "3/1/91"}, {testing::setup_document_number, "1250"}}));
    // The shorter date and terms typed over the old ones leave nothing of them on screen.
    expect_screen(h.screen, "header_entry_typed_values_become_the_setups_defaults");
    EXPECT_EQ(h.program->document.header.terms, "COD");
}

TEST(HeaderEntry, NumberAnswers) {
    struct Case {
        const char* typed;
        const char* number_text;
        const char* saved_number;
        const char* cells;  // row 2 from column 36
    };
    // enter_header drops the number only for one to five characters that are all spaces, and the
    // setup then keeps 1001. Six spaces fail the length test and are stored like any other text.
    // Text without digits, such as ABC, is stored as typed but shown as 0.
    const Case cases[] = {
        {"   ", "", "1001", "         "},  // one to five spaces: no number for this document
        {"     ", "", "1001", "         "},
        {"      ", "      ", "      ", " 0       "},  // six spaces stay as typed
        {"ABC", "ABC", "ABC", " 0       "},
        {"77", "77", "77", " 77      "},
    };
    for (const auto& c : cases) {
        // The brackets make answers of three, five and six spaces distinguishable in a failure
        // message.
        SCOPED_TRACE(std::string("[") + c.typed + "]");
        Harness h;
        // The Enter before the typed text keeps the date, and the last one keeps the terms.
        run_prepared(h, date_term + "<Enter>" + c.typed + "<Enter><Enter>", Next::start_invoice);
        EXPECT_EQ(h.program->document.header.number_text, c.number_text);
        EXPECT_EQ(h.program->setup.document_number, c.saved_number);
        EXPECT_EQ(h.dir.read("SETUP2.DAT"),
                  setup_text_with({{testing::setup_document_number, c.saved_number}}));
        EXPECT_EQ(h.text_at(2, 36, 9), c.cells);
    }
}

TEST(HeaderEntry, RemovedNumberIsNotShownAgain) {
    // Three spaces, then " Cancel  " redraws the header: no number appears.
    Harness h;
    // The setup still holds 1001 here, so a redraw that took its number from the setup instead of
    // the document would bring it back.
    run_prepared(h, date_term + "<Enter>   <Enter><Enter>" + item(5), Next::start_invoice);
    expect_screen(h.screen, "header_entry_removed_number_is_not_shown_again");
}

TEST(HeaderEntry, StatementAsksNoNumberButItsHelpShowsTheNumberLine) {
    Harness h;
    // Two answers only: the date and the terms.
    run_prepared(h, date_term + "3/1/91<Enter>NET 10<Enter>", Next::start_statement);
    EXPECT_EQ(h.dir.read("SETUP2.DAT"), setup_text_with({{8, "NET 10"}, {9, "3/1/91"}}));
    // The number step is skipped for a statement, so the number given at the start remains.
    EXPECT_EQ(h.program->document.header.number_text, "1001");

    // A second run stops halfway: its single Enter answers the date, and the cursor must then wait
    // in the terms field at row 3, not in the number field at row 2.
    Harness during;
    run_prepared(during, date_term + "<Enter>", Next::start_statement);
    expect_screen(during.screen, "header_entry_statement_asks_no_number_but_its_help_shows_the_number_line");
    EXPECT_EQ(during.screen.cursor_row(), 3);
    EXPECT_EQ(during.screen.cursor_col(), 10);
}

TEST(HeaderEntry, PurchaseOrderHelpAsksForRouting) {
    Harness h;
    // No key follows the menu choice, so the help is still on screen and the cursor waits in the
    // date field.
    run_prepared(h, date_term, Next::start_purchase_order);
    expect_screen(h.screen, "header_entry_purchase_order_help_asks_for_routing", Colours::shown);
    EXPECT_EQ(h.screen.cursor_row(), 2);
    EXPECT_EQ(h.screen.cursor_col(), 9);
}

TEST(HeaderEntry, LineItemViewShowsTheNumberTypedLast) {
    Harness h;
    // After 88 is entered, the third menu item opens line entry, whose column heading is drawn
    // over row 2, where the number stands.
    run_prepared(h, date_term + "<Enter>88<Enter><Enter>" + item(3), Next::start_invoice);
    expect_screen(h.screen, "header_entry_line_item_view_shows_the_number_typed_last");
}

}  // namespace
}  // namespace quirva
