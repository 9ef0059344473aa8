#pragma once
// The places the program can be. Every screen returns the place to go next; the driver
// runs them one after the other, so the stack never grows with the work done.
namespace quirva {

enum class Next {
    // frame
    opening_screen,
    main_menu,
    hand_over,
    quit,
    // document
    start_invoice,
    start_statement,
    start_purchase_order,
    document_menu,        // without flush
    document_menu_flush,  // with flush_keyboard first
    number_menu,
    line_entry,
    revisit_lines,
    address_menu,
    address_panel_then_menu,  // show_address_panel, then the address menu
    address_entry,
    confirmation_menu,
    print_menu,        // without flush
    print_menu_flush,  // with flush_keyboard first
    after_print_menu,
    // printing
    totals,       // the totals pass, then its menu
    totals_menu,  // the menu alone
    copies_and_pages,
    print_document,
    // records
    record_list,
    search,
    series,
    // setup, catalogue, utilities
    setup_screen,
    descriptions_screen,
    printer_commands_screen,
    read_manual,
    print_manual,
    order_form,
};

const char* name_of(Next place);

}  // namespace quirva
