#include "app/driver.hpp"

#include <string>

#include "app/program.hpp"
#include "basic/numbers.hpp"
#include "catalogue/catalogue_screen.hpp"
#include "document/document_screens.hpp"
#include "frame/frame_screens.hpp"
#include "platform/error.hpp"
#include "printing/printing_screens.hpp"
#include "records/record_screens.hpp"
#include "setup/setup_screen.hpp"
#include "utilities/utility_screens.hpp"

namespace quirva {

const char* name_of(Next place) {
    switch (place) {
#define QUIRVA_PLACE(x) \
    case Next::x:       \
        return #x;
        QUIRVA_PLACE(opening_screen)
        QUIRVA_PLACE(main_menu)
        QUIRVA_PLACE(hand_over)
        QUIRVA_PLACE(quit)
        QUIRVA_PLACE(start_invoice)
        QUIRVA_PLACE(start_statement)
        QUIRVA_PLACE(start_purchase_order)
        QUIRVA_PLACE(document_menu)
        QUIRVA_PLACE(document_menu_flush)
        QUIRVA_PLACE(number_menu)
        QUIRVA_PLACE(line_entry)
        QUIRVA_PLACE(revisit_lines)
        QUIRVA_PLACE(address_menu)
        QUIRVA_PLACE(address_panel_then_menu)
        QUIRVA_PLACE(address_entry)
        QUIRVA_PLACE(confirmation_menu)
        QUIRVA_PLACE(print_menu)
        QUIRVA_PLACE(print_menu_flush)
        QUIRVA_PLACE(after_print_menu)
        QUIRVA_PLACE(totals)
        QUIRVA_PLACE(totals_menu)
        QUIRVA_PLACE(copies_and_pages)
        QUIRVA_PLACE(print_document)
        QUIRVA_PLACE(record_list)
        QUIRVA_PLACE(search)
        QUIRVA_PLACE(series)
        QUIRVA_PLACE(setup_screen)
        QUIRVA_PLACE(descriptions_screen)
        QUIRVA_PLACE(printer_commands_screen)
        QUIRVA_PLACE(read_manual)
        QUIRVA_PLACE(print_manual)
        QUIRVA_PLACE(order_form)
#undef QUIRVA_PLACE
    }
    return "unknown";
}

Next dispatch(Program& p, Next place) {
    switch (place) {
        case Next::opening_screen:
            return run_opening_screen(p);
        case Next::main_menu:
            return run_main_menu(p);
        case Next::hand_over:
            return run_hand_over(p);
        case Next::quit:
            return Next::quit;
        case Next::start_invoice:
            return run_start_document(p, document_kind::invoice);
        case Next::start_statement:
            return run_start_document(p, document_kind::statement);
        case Next::start_purchase_order:
            return run_start_document(p, document_kind::purchase_order);
        case Next::document_menu:
            return run_document_menu(p, false);
        case Next::document_menu_flush:
            return run_document_menu(p, true);
        case Next::number_menu:
            return run_number_menu(p);
        case Next::line_entry:
            return run_line_entry(p);
        case Next::revisit_lines:
            return run_revisit_lines(p);
        case Next::address_menu:
            return run_address_menu(p);
        case Next::address_panel_then_menu:
            return run_address_panel_then_menu(p);
        case Next::address_entry:
            return run_address_entry(p);
        case Next::confirmation_menu:
            return run_confirmation_menu(p);
        case Next::print_menu:
            return run_print_menu(p, false);
        case Next::print_menu_flush:
            return run_print_menu(p, true);
        case Next::after_print_menu:
            return run_after_print_menu(p);
        case Next::totals:
            return run_totals(p);
        case Next::totals_menu:
            return run_totals_menu(p);
        case Next::copies_and_pages:
            return run_copies_and_pages(p);
        case Next::print_document:
            return run_print_document(p);
        case Next::record_list:
            return run_record_list(p);
        case Next::search:
            return run_search(p);
        case Next::series:
            return run_series(p);
        case Next::setup_screen:
            return run_setup_screen(p);
        case Next::descriptions_screen:
            return run_descriptions_screen(p);
        case Next::printer_commands_screen:
            return run_printer_commands_screen(p);
        case Next::read_manual:
            return run_read_manual(p);
        case Next::print_manual:
            return run_print_manual(p);
        case Next::order_form:
            return run_order_form(p);
    }
    return Next::quit;
}

int run_program(Program& p, Next first) {
    p.screen.clear();
    try {
        p.colours = read_colour_scheme(p.dir);
    } catch (const BasicError& e) {
        p.exit_message = "quirva: cannot start in " + p.dir.dir().string() + ": error " +
                         std::to_string(e.number) + " reading " + colour_file_name +
                         (e.detail.empty() ? "" : " (" + e.detail + ")") +
                         ".\nCreate a data directory with: quirva --init DIR";
        p.exit_status = 1;
        return p.exit_status;
    }
    p.setup = SetupRecord{};
    p.sort_table = SortTable{};
    Next next = first;
    while (next != Next::quit) {
        Next place = next;
        try {
            next = dispatch(p, place);
        } catch (const HandedOver&) {
            return p.exit_status;
        } catch (const BasicError& e) {
            try {
                next = error_handler(p, e);
            } catch (const BasicError& again) {
                p.exit_message = "quirva: error " + std::to_string(again.number) +
                                 " while reporting error " + std::to_string(e.number);
                p.exit_status = 1;
                return p.exit_status;
            }
            // The main menu reads SETUP2.DAT each time it is drawn; without a readable file
            // it would fail again for ever, so the run ends with a report.
            bool setup_failure = e.number == error_number::file_not_found ||
                                 e.number == error_number::input_past_end;
            if (place == Next::main_menu && next == Next::main_menu && setup_failure) {
                p.exit_message =
                    "quirva: " + std::string(setup_file_name) + " in " + p.dir.dir().string() +
                    (e.number == error_number::file_not_found ? " is missing"
                                                              : " has fewer than 18 values") +
                    ".\nCreate a data directory with: quirva --init DIR";
                p.exit_status = 1;
                return p.exit_status;
            }
        }
    }
    return p.exit_status;
}

}  // namespace quirva
