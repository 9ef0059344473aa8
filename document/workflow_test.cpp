/*
 * Drives the document's menus with scripted keys and checks which place comes next, what stays in
 * the document and, for some paths, the whole screen. There are two ways in: call_place runs a
 * single menu function and hands back its Next, while run_prepared starts the program at a given
 * place and lets it go on until the keys are used up, returning the place that was waiting. Most
 * tests start from the same half-finished document, so an expected value is either one that
 * document held or the result of the menu. Tables of cases use a fresh Harness for each entry, so
 * nothing carries over between them.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "core/setup_record.hpp"
#include "document/document_test_support.hpp"
#include "tests/golden_screen.hpp"

namespace quirva {
namespace {

using testing::Colours;
using testing::expect_screen;

using testing::call_place;
using testing::enters;
using testing::Harness;
using testing::item;
using testing::run_prepared;
using testing::setup_text_with;

// A document in the middle of its life: header, address, a line, totals, print state.
void fill_document(Program& p, DocumentKind kind = DocumentKind::invoice) {
    // The texts are non-empty and the amounts non-zero so that a field a menu clears can be told
    // from one it leaves alone. Changing a value here changes what many tests below expect, such
    // as "57", "JOHN DOE" and "DOCK 4".
    Document& d = p.document;
    d.header.kind = kind;
    d.header.number_text = "57";
    // The setup's number matches the header's, so a test can see whether a menu moves either of
    // them.
    p.setup.document_number = "57";
    d.header.terms = "NET 30";
    d.address.address_line1 = "JOHN DOE";
    d.address.address_line2 = "2 ELM ST";
    d.address.address_line3 = "OAK PARK, IL";
    d.address.address_line4 = "USA";
    d.address.ship_to = "DOCK 4";
    d.address.last_ship_to = "DOCK 4";
    d.totals.message = "THANK YOU";
    d.address.printed_zip = "60301";
    d.address.address_source = AddressSource::typed;
    LineItem& line = d.slot(1);
    // Each chained assignment gives the entered field and its kept_ twin the same text, as if the
    // line had already been accepted.
    line.qty = line.kept_qty = "3";
    line.description = line.kept_description = "BOLTS";
    line.unit_price = line.kept_unit_price = "1.25";
    line.tax_flag = line.kept_tax_flag = "Y";
    line.extension = " 3.75";
    // The amounts are set directly instead of being worked out by line entry: 3 at 1.25 gives
    // 3.75, which the extension, the taxable amount and the sub-total all carry.
    line.taxable_amount = 3.75;
    d.totals.sub_total = d.totals.discounted_sub_total = d.totals.total_due = 3.75;
    d.totals.sales_tax = 0.23;
    d.run.copies_text = "2";
    d.run.last_copies_text = "2";
    d.entry.entry_pass = 1;
    d.entry.lines_entered = 1;
    d.entry.revisiting_lines = false;
    d.totals.no_print = true;
    d.series.series_copies_text = "2";
    d.series.series_copies = 2;
    p.record.name = "ACME CORP";
}

// True when the document's contents are gone while its header and address may still be there. The
// ship-to text and the message count as contents here, so a menu that clears the lines but keeps
// "DOCK 4" makes this false. Address lines, last_ship_to and the number are left to the separate
// checks of each case.
bool lines_and_totals_cleared(const Document& d) {
    for (const LineItem& line : d.lines) {
        if (!line.qty.empty() || !line.kept_qty.empty() || !line.description.empty() ||
            !line.extension.empty() || line.taxable_amount != 0)
            return false;
    }
    // Comparing doubles exactly with 0 works because a cleared amount is plainly zero, not the
    // rounded result of a sum.
    return d.totals.sub_total == 0 && d.totals.total_due == 0 && d.totals.sales_tax == 0 &&
           d.address.ship_to.empty() && d.totals.message.empty();
}

// One menu choice: the keys typed, the place expected next and a check of the program afterwards.
// prepare stands last and has a default, so a case that needs nothing beyond fill_document simply
// leaves it out.
struct MenuCase {
    const char* name;
    DocumentKind kind;
    std::function<Next(Program&)> menu;
    std::string keys;
    Next expected;
    std::function<void(const Program&)> check;
    std::function<void(Program&)> prepare = {};
};

// Runs each case on its own Harness and names it in any failure message. A wrong Next doesn't stop
// the case, since EXPECT_EQ lets the test go on to the check.
void run_cases(const std::vector<MenuCase>& cases) {
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h;
        Next next = call_place(
            h, c.keys,
            [&](Program& p) {
                // fill_document has to come first, because prepare changes single fields of the
                // filled document and would otherwise be overwritten. For example, it sets
                // revisiting_lines to true after the fill has set it to false.
                fill_document(p, c.kind);
                // An omitted prepare is an empty std::function, and calling one throws
                // std::bad_function_call, hence the test.
                if (c.prepare) c.prepare(p);
            },
            c.menu);
        EXPECT_EQ(next, c.expected);
        c.check(*h.program);
    }
}

// Fixes the second argument so that the call fits MenuCase::menu, which takes the Program alone.
auto document_menu = [](Program& p) { return run_document_menu(p, true); };

TEST(DocumentMenu, ItemsAndWhatTheyReset) {
    DocumentKind invoice = DocumentKind::invoice;
    run_cases({
        {"Continue", invoice, document_menu, item(1), Next::totals,
         [](const Program& p) {
             // Both counters start at 1 in fill_document, so the zeros show that Continue resets
             // them.
             EXPECT_EQ(p.document.entry.entry_pass, 0);
             EXPECT_EQ(p.document.entry.lines_entered, 0);
             EXPECT_EQ(p.document.slot(1).qty, "3");  // the lines go on to the totals
         },
         [](Program& p) { p.document.entry.revisiting_lines = true; }},
        {"Date/Term", invoice, document_menu, item(2) + enters(3), Next::document_menu,
         [](const Program& p) {
             // prepare sets this flag to true, so false shows that going through Date/Term resets
             // it. The three Enters accept what the prompts show, which is why the number is still
             // 57.
             EXPECT_EQ(p.document.entry.number_adjusted, false);
             EXPECT_EQ(p.document.header.number_text, "57");
         },
         [](Program& p) { p.document.entry.number_adjusted = true; }},
        {"Descript", invoice, document_menu, item(3), Next::line_entry,
         [](const Program& p) {
             // Descript counts a further pass, from 1 to 2, and starts counting lines again from
             // 0. With revisiting_lines set, as in the next case, the pass stays at 1 and the way
             // leads to revisit_lines.
             EXPECT_EQ(p.document.entry.entry_pass, 2);
             EXPECT_EQ(p.document.entry.lines_entered, 0);
         }},
        {"Descript after the totals", invoice, document_menu, item(3), Next::revisit_lines,
         [](const Program& p) { EXPECT_EQ(p.document.entry.entry_pass, 1); },
         [](Program& p) { p.document.entry.revisiting_lines = true; }},
        {"Number", invoice, document_menu, item(4), Next::number_menu, [](const Program&) {}},
        {"Number on a statement", DocumentKind::statement, document_menu, item(4),
         Next::document_menu_flush,
         [](const Program& p) { EXPECT_EQ(p.document.header.number_text, "57"); }},
        {"Cancel", invoice, document_menu, item(5), Next::document_menu_flush,
         [](const Program& p) {
             // Cancel empties the contents but keeps the number, the terms and the address, so the
             // same customer can be entered again. last_ship_to also survives, although the
             // ship-to text itself is cleared.
             const Document& d = p.document;
             EXPECT_TRUE(lines_and_totals_cleared(d));
             EXPECT_EQ(d.header.number_text, "57");
             EXPECT_EQ(d.header.terms, "NET 30");
             EXPECT_EQ(d.address.address_line1, "JOHN DOE");
             EXPECT_EQ(d.address.address_line4, "USA");
             EXPECT_EQ(d.address.last_ship_to, "DOCK 4");
             EXPECT_EQ(d.entry.entry_pass, 0);
         }},
        {"Main Menu", invoice, document_menu, item(6), Next::main_menu,
         [](const Program& p) {
             // Unlike Cancel, leaving for the main menu also clears the fourth address line and
             // the copies. The third address line stays, so this is not a full reset of the
             // address.
             const Document& d = p.document;
             EXPECT_TRUE(lines_and_totals_cleared(d));
             EXPECT_EQ(d.address.address_line4, "");
             EXPECT_EQ(d.run.copies_text, "");
             EXPECT_EQ(d.address.address_line3, "OAK PARK, IL");
             EXPECT_EQ(d.entry.entry_pass, 0);
         }},
    });
}

TEST(DocumentMenu, CancelRedrawsTheHeaderOnAnEmptyForm) {
    Harness h;
    // The empty prepare step leaves the document as start_invoice sets it up, so the redrawn
    // header is compared without the entries of fill_document.
    run_prepared(h, item(5), Next::start_invoice, [](Program&) {});
    expect_screen(h.screen, "document_menu_cancel_redraws_the_header_on_an_empty_form");
}

TEST(NumberMenu, IncreaseAndDecreaseSaveTheNumberAtOnce) {
    struct Case {
        const char* name;
        const char* number;
        std::string keys;
        // A number that has been increased or decreased is kept with a leading space, so "10"
        // becomes " 9" or " 11", although the number in the setup file started without one. cells
        // is the same text as it stands on the screen, with one more blank after it.
        const char* number_text;
        const char* cells;
    };
    const Case cases[] = {
        {"decrease 10", "10", item(2), " 9", " 9 "},
        {"increase 10", "10", item(1), " 11", " 11 "},
        {"increase twice", "10", item(1) + item(1), " 12", " 12 "},
        {"decrease 1", "1", item(2), " 0", " 0 "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h;
        // The starting number goes into the setup file before the run, and no prepare step is
        // passed, so the menu can only get it from there.
        h.dir.write("SETUP2.DAT", setup_text_with({{testing::setup_document_number, c.number}}));
        // item(4) opens the number menu from the document menu and c.keys are then typed inside
        // it. The run ending in number_menu shows that a change keeps the user in the menu, even
        // after two in a row.
        Next waiting = run_prepared(h, item(4) + c.keys, Next::start_invoice);
        EXPECT_EQ(waiting, Next::number_menu);
        EXPECT_EQ(h.program->document.header.number_text, c.number_text);
        // The program is still waiting in the menu here, so the number must have been saved by the
        // change itself and not on leaving. Comparing the whole file also shows that no other
        // setup field was altered.
        EXPECT_EQ(h.dir.read("SETUP2.DAT"),
                  setup_text_with({{testing::setup_document_number, c.number_text}}));
        // The width comes from the expected text, so " 9 " reads three columns and " 11 " four.
        // The closing blank makes sure no digit of the former number is left behind it.
        EXPECT_EQ(h.text_at(2, 36, static_cast<int>(std::string(c.cells).size())), c.cells);
        EXPECT_EQ(h.text_at(21, 19, 10), " INCREASE ");
        EXPECT_EQ(h.text_at(21, 35, 10), " DECREASE ");
        EXPECT_EQ(h.text_at(21, 51, 10), "   Menu   ");
    }
}

TEST(NumberMenu, DocumentWithoutANumberKeepsHavingNone) {
    Harness h;
    // The number removed with three spaces, then decreased and increased.
    run_prepared(h, item(2) + "<Enter>   <Enter><Enter>" + item(4) + item(2) + item(1),
                 Next::start_invoice);
    // An empty number stays empty instead of being counted as 0 and turned into " 0" or " 1". The
    // setup keeps its own 1001, and the file is unchanged, so neither key saved anything.
    EXPECT_EQ(h.program->document.header.number_text, "");
    EXPECT_EQ(h.program->setup.document_number, "1001");
    EXPECT_EQ(h.dir.read("SETUP2.DAT"), testing::standard_setup_text());
}

TEST(NumberMenu, MenuGoesBackAndTheHeaderShowsEverythingAgain) {
    // item() picks by position on whichever menu is showing: 4 opens the number menu, 1 and 3
    // belong to it, and 5 is again on the document menu. Reordering either menu means changing
    // these keys.
    Harness h;
    // Increase, back to the document menu, then Cancel redraws the header.
    Next waiting = run_prepared(h, item(4) + item(1) + item(3) + item(5), Next::start_invoice);
    EXPECT_EQ(waiting, Next::document_menu_flush);
    expect_screen(h.screen, "number_menu_menu_goes_back_and_the_header_shows_everything_again");
}

TEST(AddressMenu, ItemsAndWhatTheySet) {
    auto menu = [](Program& p) { return run_address_menu(p); };
    DocumentKind invoice = DocumentKind::invoice;
    // The record-file question and the copies-of-each question take an Enter each.
    run_cases({
        {"Manl/Recd", invoice, menu, item(1), Next::address_entry,
         [](const Program& p) {
             const Document& d = p.document;
             EXPECT_EQ(d.address.address_source, AddressSource::typed);
             // The joined text is empty only if all four lines are, so one comparison covers them.
             EXPECT_EQ(d.address.address_line1 + d.address.address_line2 + d.address.address_line3 +
                           d.address.address_line4,
                       "");
             EXPECT_EQ(d.run.advance_number_later, false);
             EXPECT_EQ(d.series.series_copies_text, "");
         },
         [](Program& p) { p.document.run.advance_number_later = true; }},
        {"Srch/Prt", invoice, menu, item(2) + "<Enter>", Next::search,
         [](const Program& p) {
             // Only the first address line is shown to be cleared here; the second still holds its
             // old text, unlike after Manl/Recd, which empties all four.
             const Document& d = p.document;
             EXPECT_EQ(d.address.address_source, AddressSource::search);
             EXPECT_EQ(d.run.multi_page_run, false);
             EXPECT_EQ(d.address.address_line1, "");
             EXPECT_EQ(d.address.address_line2, "2 ELM ST");
         },
         [](Program& p) { p.document.run.multi_page_run = true; }},
        {"View/Sel", invoice, menu, item(3) + "<Enter>", Next::record_list,
         [](const Program& p) {
             // The two flags ending in _once start out false for this document, so the menu is
             // what sets them before it goes to the list.
             const Document& d = p.document;
             EXPECT_EQ(d.address.address_source, AddressSource::list);
             EXPECT_EQ(d.address.skip_ship_to_once, true);
             EXPECT_EQ(d.entry.frame_only_once, true);
             EXPECT_EQ(d.address.address_line1, "");
             EXPECT_EQ(d.series.series_copies_text, "");
         }},
        {"Print Sel without a selection", invoice, menu, item(4), Next::address_menu,
         [](const Program& p) {
             // With no record selected the choice leads back to the same menu and changes nothing:
             // the source is still typed, as fill_document left it.
             EXPECT_EQ(p.document.address.address_source, AddressSource::typed);
             EXPECT_EQ(p.document.address.address_line1, "JOHN DOE");
         }},
        {"Print Sel", invoice, menu, item(4), Next::confirmation_menu,
         [](const Program& p) {
             EXPECT_EQ(p.document.address.address_source, AddressSource::selected);
             EXPECT_EQ(p.document.address.address_line1, "");
         },
         [](Program& p) {
             // Both the record and its file are set here. The case before this one types the same
             // key without them and stays in the address menu.
             p.selected_record = "1";
             p.record_file_name = "CUST1";
         }},
        {"Prt Series", invoice, menu, item(5) + "<Enter><Enter>", Next::series,
         [](const Program& p) {
             // This choice asks two questions, the record file and the copies of each, so the keys
             // hold two Enters where a search needs one.
             const Document& d = p.document;
             EXPECT_EQ(d.address.address_source, AddressSource::series);
             EXPECT_EQ(d.run.page_footer_wanted, false);
             EXPECT_EQ(d.entry.frame_only_once, true);
             EXPECT_EQ(d.address.address_line1, "");
         },
         [](Program& p) { p.document.run.page_footer_wanted = true; }},
        {"Next", invoice, menu, item(6), Next::document_menu_flush,
         [](const Program& p) {
             // Next empties the contents and keeps the address and the number. It also clears
             // last_ship_to, which Cancel on the document menu keeps, so the earlier ship-to text
             // does not pass to the next document.
             const Document& d = p.document;
             EXPECT_TRUE(lines_and_totals_cleared(d));
             EXPECT_EQ(d.address.address_source, AddressSource::next_document);
             EXPECT_EQ(d.address.last_ship_to, "");
             EXPECT_EQ(d.address.skip_ship_to_once, false);
             EXPECT_EQ(d.totals.no_print, false);
             EXPECT_EQ(d.address.address_line1, "JOHN DOE");  // same address for the next document
             EXPECT_EQ(d.header.number_text, "57");
         },
         [](Program& p) { p.document.address.skip_ship_to_once = true; }},
        {"Main Menu", invoice, menu, item(7), Next::main_menu,
         [](const Program& p) {
             // advance_number_later is set beforehand by prepare, so false shows that leaving
             // drops a pending advance.
             const Document& d = p.document;
             EXPECT_TRUE(lines_and_totals_cleared(d));
             EXPECT_EQ(d.run.advance_number_later, false);
             EXPECT_EQ(d.address.last_ship_to, "");
             EXPECT_EQ(d.totals.no_print, false);
         },
         [](Program& p) { p.document.run.advance_number_later = true; }},
    });
}

TEST(AddressMenu, NextShowsTheHeaderOfTheNextDocument) {
    Harness h;
    // The run starts at the address menu with a filled document, so the screen compared below
    // shows what is left of it after Next, drawn by the places that follow.
    Next waiting =
        run_prepared(h, item(6), Next::address_menu, [](Program& p) { fill_document(p); });
    EXPECT_EQ(waiting, Next::document_menu_flush);
    expect_screen(h.screen, "address_menu_next_shows_the_header_of_the_next_document");
}

TEST(ConfirmationMenu, ContinueAndCancel) {
    auto menu = [](Program& p) { return run_confirmation_menu(p); };
    run_cases({
        {"Continue", DocumentKind::invoice, menu, item(1), Next::copies_and_pages,
         [](const Program& p) { EXPECT_EQ(p.document.address.address_line4, "USA"); }},
        {"Cancel", DocumentKind::statement, menu, item(2), Next::address_menu,
         [](const Program& p) {
             // Cancel goes back to choose another address, so the record name, the printed ZIP
             // code and the copies are cleared. The first address line remains until an address
             // menu choice replaces it. In the case after this one, a backslash at the ship-to
             // prompt gives up the document, and its lines and totals go too.
             const Document& d = p.document;
             EXPECT_EQ(d.address.address_line4, "");
             EXPECT_EQ(d.run.copies_text, "");
             EXPECT_EQ(d.address.printed_zip, "");
             EXPECT_EQ(p.record.name, "");
             EXPECT_EQ(d.address.address_line1, "JOHN DOE");
         }},
        {"Cancel, then the document abandoned at the ship-to prompt", DocumentKind::invoice, menu,
         item(2) + "\\<Enter>", Next::main_menu,
         [](const Program& p) { EXPECT_TRUE(lines_and_totals_cleared(p.document)); }},
    });
    // Declared outside the throwing call so that the screen can still be compared afterwards.
    Harness h;
    // With no keys at all the menu draws itself and then fails on its first read. EndOfInput is
    // therefore the expected end, and the screen holds the menu as the user would first see it.
    EXPECT_THROW(call_place(
                     h, "", [](Program& p) { fill_document(p); }, menu),
                 EndOfInput);
    expect_screen(h.screen, "confirmation_menu_continue_and_cancel");
}

TEST(PrintMenu, PrintChoosesTheCopies) {
    struct Case {
        const char* name;
        std::function<void(Document&)> prepare;
        const char* copies;
        // Written as 0 or 1 and compared with a bool, so 0 means the flag is expected to be off.
        int reprint_single_after;
    };
    // A first print takes the 2 copies remembered from before, while each of the three reprint
    // flags brings it down to a single copy, whatever was remembered.
    const Case cases[] = {
        {"first print", [](Document&) {}, "2", 0},
        {"running page again", [](Document& d) { d.run.reprint_running_page = true; }, "1", 0},
        {"last page after the run", [](Document& d) { d.run.reprint_after_run = true; }, "1", 0},
        {"single document again", [](Document& d) { d.run.reprint_single = true; }, "1", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h;
        Next next = call_place(
            h, item(1),
            [&](Program& p) {
                fill_document(p);
                // Has to follow fill_document, which sets the copies to "2". Without the clearing,
                // the first case would pass even if the menu never filled the field in.
                p.document.run.copies_text.clear();
                c.prepare(p.document);
            },
            [](Program& p) { return run_print_menu(p, true); });
        EXPECT_EQ(next, Next::print_document);
        EXPECT_EQ(h.program->document.run.copies_text, c.copies);
        // In the last case the flag starts as true, so the menu uses it up: a later print is not
        // taken for a reprint.
        EXPECT_EQ(h.program->document.run.reprint_single, c.reprint_single_after);
    }
}

TEST(PrintMenu, ChangeAddressAndMainMenu) {
    auto menu = [](Program& p) { return run_print_menu(p, false); };
    run_cases({
        {"Change Address", DocumentKind::statement, menu, item(2), Next::address_menu,
         [](const Program& p) {
             // All four address lines go, where Cancel on the confirmation menu leaves the first
             // one. The line items stay, so the same goods can be printed for another customer.
             const Document& d = p.document;
             EXPECT_EQ(d.address.address_line1 + d.address.address_line2 + d.address.address_line3 +
                           d.address.address_line4,
                       "");
             EXPECT_EQ(d.series.series_copies_text, "");
             EXPECT_EQ(d.address.printed_zip, "");
             EXPECT_EQ(p.record.name, "");
             EXPECT_EQ(d.slot(1).qty, "3");  // the lines stay for the next address
         }},
        {"Main Menu", DocumentKind::invoice, menu, item(3), Next::main_menu,
         [](const Program& p) {
             // The fuller clearing on the way out: besides the contents, it covers the copies, the
             // record name, last_ship_to and the two flags that would otherwise affect the next
             // document.
             const Document& d = p.document;
             EXPECT_TRUE(lines_and_totals_cleared(d));
             EXPECT_EQ(d.address.address_line4, "");
             EXPECT_EQ(d.run.copies_text, "");
             EXPECT_EQ(d.address.last_ship_to, "");
             EXPECT_EQ(d.address.skip_ship_to_once, false);
             EXPECT_EQ(d.totals.no_print, false);
             EXPECT_EQ(p.record.name, "");
         },
         [](Program& p) { p.document.address.skip_ship_to_once = true; }},
    });
}

// After-print menu.

TEST(AfterPrintMenu, ContinueStartsTheNextDocumentOfTheSameKind) {
    struct Case {
        // Whether an advance of the number is still waiting when the menu opens. Both values must
        // lead to the same number, 57.
        bool pending;
        const char* number_after;
    };
    // The number moved on when the document reached the printer; leaving changes nothing.
    for (const Case& c : {Case{false, "57"}, Case{true, "57"}}) {
        SCOPED_TRACE(c.pending);
        Harness h;
        Next waiting = run_prepared(h, item(1), Next::after_print_menu, [&](Program& p) {
            fill_document(p);
            // These three run flags are set so that their reset can be seen; false afterwards
            // would prove little if they had never been true.
            p.document.run.advance_number_later = c.pending;
            p.document.run.reprint_after_run = true;
            p.document.run.page_footer_done = true;
        });
        EXPECT_EQ(waiting, Next::document_menu_flush);
        const Document& d = h.program->document;
        EXPECT_TRUE(lines_and_totals_cleared(d));
        EXPECT_EQ(d.header.number_text, c.number_after);
        EXPECT_EQ(h.program->setup.document_number, c.number_after);
        EXPECT_EQ(d.run.advance_number_later, false);
        EXPECT_EQ(d.run.reprint_after_run, false);
        EXPECT_EQ(d.run.page_footer_done, false);
        EXPECT_EQ(d.totals.no_print, false);
        EXPECT_EQ(d.address.last_ship_to, "");
        EXPECT_EQ(d.address.address_line1, "JOHN DOE");
        // Both cases are compared with the same stored screen, so a pending advance must make no
        // visible difference either.
        expect_screen(h.screen, "after_print_menu_continue_starts_the_next_document_of_the_same_kind");
    }
}

TEST(AfterPrintMenu, PrintSameOneCases) {
    struct Case {
        const char* name;
        DocumentKind kind;
        std::function<void(Document&)> prepare;
        const char* number_after;  // number_text and the saved number
        // These are the flags expected after the choice, as 0 or 1. At most one is set in a case,
        // and it tells the print menu which kind of reprint follows.
        int reprint_after_run, reprint_running_page, reprint_single;
        double run_sheets, sheets_before_last_page;
    };
    const Case cases[] = {
        {"single copy", DocumentKind::invoice, [](Document&) {}, "57", 0, 0, 0, 0, 0},
        {"statement: the number stays", DocumentKind::statement, [](Document&) {}, "57", 0, 0, 0, 0,
         0},
        {"several copies: the advance is still pending", DocumentKind::invoice,
         [](Document& d) { d.run.advance_number_later = true; }, "57", 0, 0, 1, 0, 0},
        {"a multi-page run has just ended", DocumentKind::invoice,
         [](Document& d) {
             // The run has ended, so the last page is what gets reprinted: reprint_after_run is
             // set, and sheets_before_last_page goes from 0 to 1 while run_sheets stays at 0.
             d.run.page_footer_done = true;
             d.run.sheets_before_last_page = 0;
         },
         "57", 1, 0, 0, 0, 1},
        {"a multi-page run is going on", DocumentKind::invoice,
         [](Document& d) {
             // In the middle of a run the extra sheet counts in both places: run_sheets goes from
             // 4 to 5 and sheets_before_last_page from 2 to 3. The flag set is
             // reprint_running_page, not reprint_after_run.
             d.run.page_footer_done = true;
             d.header.page_count = 3;
             d.run.run_sheets = 4;
             d.run.sheets_before_last_page = 2;
         },
         "57", 0, 1, 0, 5, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h;
        Next next = call_place(
            h, item(2),
            [&](Program& p) {
                fill_document(p, c.kind);
                // The file must hold 57 before the menu runs, because the number is read back from
                // it below.
                save_setup(p.setup, p.dir);
                // Set for all cases before their own preparation. Four of the five expect it to be
                // off afterwards, so the menu has to clear an old value and not just set a new
                // one.
                p.document.run.reprint_running_page = true;
                c.prepare(p.document);
            },
            [](Program& p) { return run_after_print_menu(p); });
        EXPECT_EQ(next, Next::print_menu);
        const Document& d = h.program->document;
        EXPECT_EQ(d.run.copies_text, "1");
        EXPECT_EQ(d.header.number_text, c.number_after);
        // Loaded into a separate record, so this checks what is on disk and not the program's own
        // copy.
        SetupRecord saved;
        load_setup(saved, h.program->dir);
        EXPECT_EQ(saved.document_number, c.number_after);
        EXPECT_EQ(d.run.reprint_after_run, c.reprint_after_run);
        EXPECT_EQ(d.run.reprint_running_page, c.reprint_running_page);
        EXPECT_EQ(d.run.reprint_single, c.reprint_single);
        EXPECT_EQ(d.run.page_footer_done, false);
        EXPECT_EQ(d.run.run_sheets, c.run_sheets);
        EXPECT_EQ(d.run.sheets_before_last_page, c.sheets_before_last_page);
        // The reprint carries the number of the document just printed.
        EXPECT_EQ(d.run.same_one, true);
        EXPECT_EQ(d.slot(1).qty, "3");
    }
}

TEST(AfterPrintMenu, ReprintNotPrintedLeavesTheNumber) {
    // An invoice printed once as 57 (the setup now holds 58): "Prt Same One", then leaving
    // the print menu without printing: the setup still holds 58, and the next print is a
    // new document.
    for (int leave : {2, 3}) {
        // The positions on the print menu: 2 is Change Address and 3 is Main Menu, the two ways
        // out that print nothing.
        SCOPED_TRACE(leave);
        Harness h;
        // "  Change Address   " shows the ship-to prompt, which takes an Enter.
        std::string keys = item(2) + item(leave) + (leave == 2 ? "<Enter>" : "");
        run_prepared(h, keys, Next::after_print_menu, [](Program& p) {
            fill_document(p);
            p.document.header.number_text = p.setup.document_number = " 58";
            save_setup(p.setup, p.dir);
        });
        EXPECT_EQ(h.program->document.header.number_text, " 58");
        EXPECT_EQ(h.program->setup.document_number, " 58");
        // Prt Same One sets same_one, so it must be off again here; otherwise the next print would
        // be treated as a repeat of the old document.
        EXPECT_EQ(h.program->document.run.same_one, false);
    }
    // The same way out with an advance still pending. Prt Same One turns that into reprint_single,
    // and leaving has to drop this flag as well, with the number staying at 57.
    Harness pending;
    run_prepared(pending, item(2) + item(3), Next::after_print_menu, [](Program& p) {
        fill_document(p);
        p.document.run.advance_number_later = true;
        save_setup(p.setup, p.dir);
    });
    EXPECT_EQ(pending.program->setup.document_number, "57");
    EXPECT_EQ(pending.program->document.run.reprint_single, false);
    EXPECT_EQ(pending.program->document.run.same_one, false);
}

TEST(AfterPrintMenu, NewAddressChangeDescAndMainMenu) {
    auto menu = [](Program& p) { return run_after_print_menu(p); };
    // Used as the prepare step, so it runs after fill_document and the setup it saves already
    // holds 57.
    auto pending = [](Program& p) {
        p.document.run.advance_number_later = true;
        save_setup(p.setup, p.dir);
    };
    // "   New Address  " asks about the message (N keeps it) and the ship-to text.
    run_cases({
        {"New Address", DocumentKind::invoice, menu, item(3) + "N<Enter><Enter>",
         Next::address_menu,
         [](const Program& p) {
             // New Address needs three answers after the menu key: N for the message and an Enter
             // for the message question, then an Enter for the ship-to text. The address is
             // emptied, but the lines stay for the new customer.
             const Document& d = p.document;
             EXPECT_EQ(d.address.address_line1 + d.address.address_line2 + d.address.address_line3 +
                           d.address.address_line4,
                       "");
             EXPECT_EQ(d.address.printed_zip, "");
             EXPECT_EQ(d.header.number_text, "57");
             EXPECT_EQ(d.run.advance_number_later, false);
             EXPECT_EQ(d.slot(1).qty, "3");
         },
         pending},
        {"New Address abandoned at the ship-to prompt", DocumentKind::invoice, menu,
         item(3) + "N<Enter>\\<Enter>", Next::main_menu,
         [](const Program& p) {
             // The number moved on when the copies reached the printer, not here.
             EXPECT_EQ(p.document.header.number_text, "57");
             EXPECT_EQ(p.document.run.advance_number_later, false);
         },
         pending},
        {"Change Desc", DocumentKind::invoice, menu, item(4), Next::revisit_lines,
         [](const Program& p) { EXPECT_EQ(p.document.entry.revisiting_lines, true); }},
        {"Main Menu", DocumentKind::invoice, menu, item(5), Next::main_menu,
         [](const Program& p) {
             // The number is still 57 although an advance was pending: going to the main menu
             // drops the advance and does not carry it out.
             const Document& d = p.document;
             EXPECT_TRUE(lines_and_totals_cleared(d));
             EXPECT_EQ(d.header.number_text, "57");
             EXPECT_EQ(d.run.advance_number_later, false);
             EXPECT_EQ(d.address.last_ship_to, "");
             EXPECT_EQ(d.totals.no_print, false);
         },
         pending},
    });
}

TEST(AfterPrintMenu, ChangeDescGoesOverTheExistingLines) {
    Harness h;
    Next waiting = run_prepared(h, item(4), Next::after_print_menu, [](Program& p) {
        fill_document(p);
        p.setup.document_number = " 57";
    });
    EXPECT_EQ(waiting, Next::revisit_lines);
    const Document& d = h.program->document;
    // The menu alone leaves this flag on, as the Change Desc case above shows. Here the run goes
    // on into the revisit, which turns it off and counts a second pass, from 1 to 2.
    EXPECT_EQ(d.entry.revisiting_lines, false);
    EXPECT_EQ(d.entry.entry_pass, 2);
    EXPECT_EQ(d.totals.sub_total, 0);  // the totals are worked out again after the revisit
    expect_screen(h.screen, "after_print_menu_change_desc_goes_over_the_existing_lines");
    EXPECT_EQ(h.screen.cursor_row(), 3);
    EXPECT_EQ(h.screen.cursor_col(), 6);
}

TEST(ErrorRecovery, FileErrorInLineEntryGoesBackToTheAddressMenu) {
    // "   Next   " set the address source; a catalogue number without DESC.DAT fails.
    Harness h;
    // item(6) is Next on the address menu, and item(3) is Descript on the document menu that
    // follows; the typed answers then lead to the read that fails.
    Next waiting = run_prepared(h, item(6) + item(3) + "1<Enter>5<Enter>" + "<Enter>",
                                Next::address_menu, [](Program& p) { fill_document(p); });
    EXPECT_EQ(waiting, Next::address_menu);
    const Document& d = h.program->document;
    // The source set by Next is taken back to none, and the first address line is emptied while
    // the second stays. The error thus ends in a menu where an address can be chosen again, not in
    // the program stopping.
    EXPECT_EQ(d.address.address_source, AddressSource::none);
    EXPECT_EQ(d.address.address_line1, "");
    EXPECT_EQ(d.address.address_line2, "2 ELM ST");
    expect_screen(h.screen, "error_recovery_file_error_in_line_entry_goes_back_to_the_address_menu");
}

}  // namespace
}  // namespace quirva
