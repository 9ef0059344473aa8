// Starting a document and the six menus that drive it from the header to the print.
#include "basic/numbers.hpp"
#include "core/current_record.hpp"
#include "core/document.hpp"
#include "core/document_numbers.hpp"
#include "core/program.hpp"
#include "core/setup_record.hpp"
#include "document/document_screens.hpp"
#include "document/line_entry.hpp"
#include "ui/bar_menu.hpp"
#include "ui/entry_form.hpp"
#include "ui/screen_areas.hpp"

namespace quirva {

namespace {

// Carries a document from its start to the menu after printing. Each run_ function does one step
// on the shared Program and returns the Next value naming the step to follow, so no menu calls
// another directly. Starting a document resets it, loads the setup and draws the form; the
// document menu then leads to lines, number or totals, the address menu to a record, and the print
// menus to printing, reprinting or a new address. Flags in document.entry and document.run carry
// over from one step to another, so each exit must reset those it ends.
enum class DocumentChoice { continue_on = 1, date_term, descript, number, cancel, main_menu };
// Labels stand in the order of DocumentChoice, which counts from 1, and the switch relies on that
// pairing; moving a label means moving its enumerator. Each label is padded to exactly
// bar_item_width characters, so " Continue  " fills its 11.
const BarMenu document_menu{.bar_items = {" Continue  ", " Date/Term ", " Descript  ",
                                          "  Number   ", "  Cancel   ", " Main Menu "},
                            .bar_row = 21,
                            .bar_left = 5,
                            .bar_right = 80,
                            .bar_item_width = 11};
const BarMenu number_menu{.bar_items = {" INCREASE ", " DECREASE ", "   Menu   "},
                          .bar_row = 21,
                          .bar_left = 19,
                          .bar_right = 61,
                          .bar_item_width = 10};
// Same order as the labels of address_menu, with "Manl/Recd " as 1 and "Main Menu " as 7;
// run_address_menu treats the last one as its default case.
enum class AddressChoice {
    manual_or_record = 1,
    search_and_print,
    view_and_select,
    print_selected,
    print_series,
    next_document,
    main_menu
};
const BarMenu address_menu{.bar_items = {"Manl/Recd ", " Srch/Prt ", " View/Sel ", "Print Sel ",
                                         "Prt Series", "   Next   ", "Main Menu "},
                           .bar_row = 21,
                           .bar_left = 2,
                           .bar_right = 80,
                           .bar_item_width = 10};
const BarMenu confirmation_menu{.bar_items = {" CONTINUE ", "  CANCEL  "},
                                .bar_row = 21,
                                .bar_left = 29,
                                .bar_right = 54,
                                .bar_item_width = 10};
enum class NumberChoice { increase = 1, decrease, menu };
enum class ConfirmationChoice { continue_on = 1, cancel };
enum class PrintChoice { print = 1, change_address, main_menu };
const BarMenu print_menu{
    .bar_items = {"       Print       ", "  Change Address   ", "     Main Menu     "},
    .bar_row = 21,
    .bar_left = 8,
    .bar_right = 80,
    .bar_item_width = 19};
enum class AfterPrintChoice {
    continue_on = 1,
    print_same_one,
    new_address,
    change_descriptions,
    main_menu
};
const BarMenu after_print_menu{
    .bar_items = {"    Continue    ", "  Prt Same One  ", "   New Address  ", "   Change Desc  ",
                  "    Main Menu   "},
    .bar_row = 21,
    .bar_left = 3,
    .bar_right = 80,
    .bar_item_width = 16};

void show_cursor_hint(Program& p) {
    show_hint(p, 23, 16, cursor_hint);
}

// The copies are printed: a page of a multi-page run counts off now. (The document number
// moved on when the document first reached the printer.)
void advance_if_pending(Program& p) {
    // The flag is used up here, so one printed page is counted once even though three exits of the
    // after-print menu call this function.
    if (p.document.run.advance_number_later) {
        p.document.run.advance_number_later = false;
        count_printed_page(p.document);
    }
}

// Leaving the print menu without printing the reprint that "  Prt Same One  " set up.
void settle_unprinted_reprint(Program& p) {
    Document& d = p.document;
    // Without a reprint set up by run_after_print_menu there is nothing to undo, and a normal run
    // keeps its flags.
    if (!d.run.same_one) return;
    d.run.same_one = false;
    d.run.reprint_single = false;
    d.run.reprint_after_run = false;
    // Dropping the pending count too keeps a reprint that was never printed from being counted as
    // a page by a later advance_if_pending.
    d.run.advance_number_later = false;
}

// Clears what the next document must not inherit. Series and record fields are not covered, so the
// print menu clears them with separate calls beside this one.
void leave_document_state(Document& d) {
    d.totals.no_print = false;
    d.address.last_ship_to.clear();
    d.totals.message.clear();
    clear_lines_and_totals(d);
}

}  // namespace

// Shared start of all three kinds. The kind is set after reset_document so that the reset cannot
// undo it, and the form is drawn last because it shows values filled in before.
Next run_start_document(Program& p, DocumentKind kind) {
    Document& d = p.document;
    p.clear_screen();
    reset_document(d);
    d.header.kind = kind;
    // Screen flags of an earlier document must not change how this one's form is drawn.
    d.entry.number_adjusted = false;
    d.entry.frame_only_once = false;
    d.entry.revisiting_lines = false;
    // Must come before the lines below, which take the margin, home record file, terms and
    // document number from p.setup.
    load_setup(p.setup, p.dir);
    d.run.left_margin = numeric_value(p.setup.left_margin);
    // Only a home file of "1" to "5" changes the name: "3" selects CUST3, while "7" or an empty
    // text leaves the record file chosen earlier in place.
    select_home_record_file(p);
    d.header.terms = p.setup.saved_terms;
    d.header.number_text = p.setup.document_number;
    clear_entry_scratch(d);
    draw_entry_form(p);
    show_header_values(p);
    return Next::document_menu_flush;
}

Next run_start_invoice(Program& p) {
    return run_start_document(p, DocumentKind::invoice);
}

Next run_start_statement(Program& p) {
    return run_start_document(p, DocumentKind::statement);
}

Next run_start_purchase_order(Program& p) {
    return run_start_document(p, DocumentKind::purchase_order);
}

Next run_document_menu(Program& p) {
    return run_document_menu(p, false);
}

Next run_document_menu_flush(Program& p) {
    return run_document_menu(p, true);
}

Next run_print_menu(Program& p) {
    return run_print_menu(p, false);
}

Next run_print_menu_flush(Program& p) {
    return run_print_menu(p, true);
}

// Serves both Next values of this menu; flush only decides whether waiting keys are dropped before
// the choice is read. The date and terms branch comes back without a flush, the others that stay
// here come back with one.
Next run_document_menu(Program& p, bool flush) {
    Document& d = p.document;
    if (flush) p.flush_keyboard();
    show_cursor_hint(p);
    switch (choose<DocumentChoice>(p, document_menu)) {
        case DocumentChoice::continue_on:  // " Continue  "
            d.entry.revisiting_lines = false;
            d.entry.lines_entered = 0;
            // Back to 0, so that the next " Descript  " counts as a first pass and gets the field
            // help again.
            d.entry.entry_pass = 0;
            clear_form_area(p);
            return Next::totals;
        case DocumentChoice::date_term:  // " Date/Term "
            d.entry.number_adjusted = false;
            p.highlight_colours();
            p.blank(2, 2, 78);
            p.blank(3, 2, 78);
            draw_form_header(p);
            show_header_help(p);
            enter_header(p);
            clear_message_area(p);
            return Next::document_menu;
        case DocumentChoice::descript:  // " Descript  "
            // Tested before the pass is counted: while lines are being revisited after a print,
            // entry_pass stays as it is here and revisit_lines prepares the screen and totals
            // itself.
            if (d.entry.revisiting_lines) return Next::revisit_lines;
            d.entry.lines_entered = 0;
            // The first choice makes this 1, the second 2, and from 2 on show_line_help shows the
            // revisit help. It must therefore rise before that call.
            d.entry.entry_pass += 1;
            draw_column_header(p);
            show_line_help(p);
            return Next::line_entry;
        case DocumentChoice::number:  // "  Number   "
            // Statements get no number menu; the choice just shows this menu again.
            if (d.is_statement()) return Next::document_menu_flush;
            clear_message_area(p);
            return Next::number_menu;
        case DocumentChoice::cancel:  // "  Cancel   "
            d.entry.revisiting_lines = false;
            d.entry.lines_entered = 0;
            d.entry.entry_pass = 0;
            // Cancel stays within the same document: the lines and totals go and the passes
            // restart, but the kind is kept and no setup is loaded again.
            clear_lines_and_totals(d);
            clear_message_area(p);
            clear_form_area(p);
            draw_form_header(p);
            return Next::document_menu_flush;
        default:  // main_menu, " Main Menu "
            p.clear_screen();
            d.entry.revisiting_lines = false;
            d.entry.entry_pass = 0;
            d.entry.lines_entered = 0;
            clear_lines_and_totals(d);
            clear_entry_scratch(d);
            return Next::main_menu;
    }
}

Next run_number_menu(Program& p) {
    Document& d = p.document;
    NumberChoice choice = choose<NumberChoice>(p, number_menu);
    if (choice == NumberChoice::menu) {
        clear_message_area(p);
        // The number-only display is for this menu; the next drawing of the header shows
        // the date and terms again.
        d.entry.number_adjusted = false;
        return Next::document_menu_flush;
    }
    p.highlight_colours();
    // Blanks the old number first, since a shorter one would leave a digit behind, as when 1000
    // goes down to 999.
    p.blank(2, 36, 9);
    d.entry.number_adjusted = true;
    // A document without a number keeps having none; it is not given a negative one.
    if (choice == NumberChoice::decrease && numeric_value(d.header.number_text) != 0) {
        // Steps back two because advance_document_number below then moves one forward for both
        // choices: 1001 becomes 999 here and ends as 1000.
        if (auto moved = moved_number_text(d.header.number_text, -2)) d.header.number_text = *moved;
    }
    advance_document_number(p);
    show_header_values(p);
    p.text_colours();
    // Returns to the same menu, so the number can be stepped repeatedly until "   Menu   " is
    // chosen.
    return Next::number_menu;
}

Next run_line_entry(Program& p) {
    return enter_line_items(p);
}

Next run_revisit_lines(Program& p) {
    return revisit_lines(p);
}

// Choices that go on to an address set address_source before leaving, so later steps can tell a
// typed address from a searched, listed, selected or series one.
Next run_address_menu(Program& p) {
    Document& d = p.document;
    show_cursor_hint(p);
    switch (choose<AddressChoice>(p, address_menu)) {
        case AddressChoice::manual_or_record:  // "Manl/Recd "
            d.address.address_source = AddressSource::typed;
            clear_series_state(d);
            clear_typed_address(d);
            clear_message_area(p);
            return Next::address_entry;
        case AddressChoice::search_and_print:  // " Srch/Prt "
            d.run.multi_page_run = false;
            choose_record_file(p);
            d.address.address_source = AddressSource::search;
            d.address.address_line1.clear();
            return Next::search;
        case AddressChoice::view_and_select:  // " View/Sel "
            d.address.address_source = AddressSource::list;
            d.address.address_line1.clear();
            clear_series_state(d);
            d.address.skip_ship_to_once = true;
            d.entry.frame_only_once = true;
            // The file question is asked while the form is still on screen; the screen is cleared
            // only afterwards, so the record list starts on an empty one.
            clear_message_area(p);
            choose_record_file(p);
            p.clear_screen();
            return Next::record_list;
        case AddressChoice::print_selected:  // "Print Sel "
            // Checked before anything is changed, so choosing this without a selected record
            // leaves the address source and address line as they were.
            if (p.selected_record.empty()) return Next::address_menu;
            d.address.address_source = AddressSource::selected;
            d.address.address_line1.clear();
            clear_message_area(p);
            read_document_record(p);
            show_record_in_panel(p);
            return Next::confirmation_menu;
        case AddressChoice::print_series:  // "Prt Series"
            d.address.address_source = AddressSource::series;
            d.address.address_line1.clear();
            clear_series_state(d);
            // Unlike " View/Sel ", the screen is emptied before the record file is asked for.
            p.clear_screen();
            d.entry.frame_only_once = true;
            clear_message_area(p);
            choose_record_file(p);
            d.run.page_footer_wanted = false;
            return Next::series;
        case AddressChoice::next_document:  // "   Next   "
            d.totals.no_print = false;
            d.address.address_source = AddressSource::next_document;
            d.address.last_ship_to.clear();
            d.totals.message.clear();
            d.address.skip_ship_to_once = false;
            clear_lines_and_totals(d);
            clear_message_area(p);
            clear_form_area(p);
            draw_form_header(p);
            show_header_values(p);
            return Next::document_menu_flush;
        default:  // main_menu, "Main Menu "
            p.clear_screen();
            d.totals.no_print = false;
            // A page count still waiting is dropped here, whereas the main menu exit after a print
            // settles it through advance_if_pending.
            d.run.advance_number_later = false;
            d.address.last_ship_to.clear();
            d.totals.message.clear();
            clear_lines_and_totals(d);
            return Next::main_menu;
    }
}

Next run_confirmation_menu(Program& p) {
    Document& d = p.document;
    show_hint(p, 23, 19, "Accept your entries and continue, or cancel.");
    if (choose<ConfirmationChoice>(p, confirmation_menu) == ConfirmationChoice::continue_on) {
        return Next::copies_and_pages;
    }
    // Cancelling removes the fetched record from both the document and p.record, so the address
    // panel starts again without it.
    clear_entry_scratch(d);
    clear_record_fields(d, p.record);
    clear_message_area(p);
    return Next::address_panel_then_menu;
}

Next run_print_menu(Program& p, bool flush) {
    Document& d = p.document;
    if (flush) p.flush_keyboard();
    show_cursor_hint(p);
    switch (choose<PrintChoice>(p, print_menu)) {
        case PrintChoice::print:  // "       Print       "
            // Any reprint is a single copy. These two flags stay set for the print step that
            // follows, while reprint_single is used up here, so a later print takes
            // last_copies_text again.
            if (d.run.reprint_running_page || d.run.reprint_after_run) {
                d.run.copies_text = "1";
            } else if (d.run.reprint_single) {
                d.run.reprint_single = false;
                d.run.copies_text = "1";
            } else {
                d.run.copies_text = d.run.last_copies_text;
            }
            return Next::print_document;
        case PrintChoice::change_address:  // "  Change Address   "
            p.journal_state.same_one = false;
            settle_unprinted_reprint(p);
            clear_series_state(d);
            clear_typed_address(d);
            clear_message_area(p);
            clear_record_fields(d, p.record);
            clear_form_area(p);
            return Next::address_panel_then_menu;
        default:  // main_menu, "     Main Menu     "
            p.journal_state.same_one = false;
            settle_unprinted_reprint(p);
            p.clear_screen();
            clear_series_state(d);
            leave_document_state(d);
            clear_entry_scratch(d);
            clear_record_fields(d, p.record);
            // Set by " View/Sel " in the address menu; reset so that the next document does not
            // start with it.
            d.address.skip_ship_to_once = false;
            return Next::main_menu;
    }
}

// Continue, New Address and Main Menu end the printed page and settle its pending count. Same One
// and Change Desc leave the count pending, because work on that page goes on.
Next run_after_print_menu(Program& p) {
    Document& d = p.document;
    switch (choose<AfterPrintChoice>(p, after_print_menu)) {
        case AfterPrintChoice::continue_on:  // "    Continue    "
            p.clear_printed_note();
            d.run.reprint_after_run = false;
            d.run.reprint_running_page = false;
            d.run.page_footer_done = false;
            d.totals.no_print = false;
            d.address.last_ship_to.clear();
            d.totals.message.clear();
            clear_message_area(p);
            clear_lines_and_totals(d);
            clear_form_area(p);
            // Settled before the header is drawn and before clear_series_state, so both work on
            // the state after the count.
            advance_if_pending(p);
            draw_form_header(p);
            clear_series_state(d);
            return Next::document_menu_flush;
        case AfterPrintChoice::print_same_one:  // "  Prt Same One  "
            p.journal_state.same_one = true;
            d.run.copies_text = "1";
            // Both flags start from false, so the branches below leave at most one of them set,
            // whatever an earlier reprint left behind.
            d.run.reprint_running_page = false;
            d.run.reprint_after_run = false;
            clear_message_area(p);
            // The reprint carries the number of the document just printed; SETUP2.DAT
            // already holds the next one.
            d.run.same_one = true;
            // A finished page footer marks a multi-page run, and page_count tells whether it is
            // over: 0 means the last page is repeated, while 3, say, means the run is still going
            // and takes the next branch.
            if (d.run.page_footer_done && d.header.page_count == 0) {
                // A multi-page run has just ended: its last page is printed again.
                d.run.reprint_after_run = true;
                d.run.page_footer_done = false;
                d.run.sheets_before_last_page += 1;
            } else if (d.run.page_footer_done) {
                // A run is still going: the page just printed is printed again.
                d.run.page_footer_done = false;
                d.run.reprint_running_page = true;
                // The repeated page uses one more sheet, so both counters rise by one: 4 sheets
                // become 5.
                d.run.run_sheets += 1;
                d.run.sheets_before_last_page += 1;
            } else if (d.run.advance_number_later) {
                d.run.reprint_single = true;
            }
            return Next::print_menu;
        case AfterPrintChoice::new_address:  // "   New Address  "
            p.clear_printed_note();
            d.address.printed_zip.clear();
            clear_typed_address(d);
            clear_message_area(p);
            advance_if_pending(p);
            clear_series_state(d);
            return Next::change_message;
        case AfterPrintChoice::change_descriptions:  // "   Change Desc  "
            // Stays set after this pass, sending every later " Descript  " to revisit_lines until
            // Continue, Cancel or Main Menu in the document menu, or a new document, resets it.
            d.entry.revisiting_lines = true;
            draw_entry_form(p);
            return Next::revisit_lines;
        default:  // main_menu, "    Main Menu   "
            d.totals.no_print = false;
            p.clear_screen();
            d.address.last_ship_to.clear();
            d.totals.message.clear();
            clear_lines_and_totals(d);
            advance_if_pending(p);
            clear_series_state(d);
            return Next::main_menu;
    }
}

}  // namespace quirva
