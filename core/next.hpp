#pragma once
// The places the program can be. Every screen returns the place to go next; the driver
// runs them one after the other, so the stack never grows with the work done.
namespace quirva {

// The one list of places: each with the step that runs it, a routine `Next step(Program&)`
// of the subsystem that owns the place (the driver's table is made from this list).
// Adding a place is one line here and its step in its subsystem.
#define QUIRVA_PLACES(PLACE)                                                       \
    /* frame */                                                                    \
    PLACE(opening_screen, run_opening_screen)                                      \
    PLACE(main_menu, run_main_menu)                                                \
    PLACE(hand_over, run_hand_over)                                                \
    PLACE(quit, run_quit)                                                          \
    /* document */                                                                 \
    PLACE(start_invoice, run_start_invoice)                                        \
    PLACE(start_statement, run_start_statement)                                    \
    PLACE(start_purchase_order, run_start_purchase_order)                          \
    PLACE(document_menu, run_document_menu)             /* without flush */        \
    PLACE(document_menu_flush, run_document_menu_flush) /* with flush_keyboard */  \
    PLACE(number_menu, run_number_menu)                                            \
    PLACE(line_entry, run_line_entry)                                              \
    PLACE(revisit_lines, run_revisit_lines)                                        \
    PLACE(address_menu, run_address_menu)                                          \
    PLACE(address_panel_then_menu, run_address_panel_then_menu)                    \
    PLACE(address_entry, run_address_entry)                                        \
    PLACE(confirmation_menu, run_confirmation_menu)                                \
    PLACE(print_menu, run_print_menu)             /* without flush */              \
    PLACE(print_menu_flush, run_print_menu_flush) /* with flush_keyboard */        \
    PLACE(after_print_menu, run_after_print_menu)                                  \
    /* printing */                                                                 \
    PLACE(totals, run_totals)                 /* the totals pass, then its menu */ \
    PLACE(totals_menu, run_totals_menu)       /* the menu alone */                 \
    PLACE(change_message, run_change_message) /* then the address panel */         \
    PLACE(copies_and_pages, run_copies_and_pages)                                  \
    PLACE(print_document, run_print_document)                                      \
    /* records */                                                                  \
    PLACE(record_list, run_record_list)                                            \
    PLACE(search, run_search)                                                      \
    PLACE(series, run_series_of_documents)                                         \
    /* setup, catalogue, utilities */                                              \
    PLACE(setup_screen, run_setup_screen)                                          \
    PLACE(descriptions_screen, run_descriptions_screen)                            \
    PLACE(printer_commands_screen, run_printer_commands_screen)                    \
    PLACE(read_manual, run_read_manual)                                            \
    PLACE(print_manual, run_print_manual)                                          \
    PLACE(order_form, run_order_form)

enum class Next {
#define QUIRVA_PLACE_VALUE(place, step) place,
    QUIRVA_PLACES(QUIRVA_PLACE_VALUE)
#undef QUIRVA_PLACE_VALUE
};

const char* name_of(Next place);

}  // namespace quirva
