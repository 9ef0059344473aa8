#include "app/error_handler.hpp"
#include "core/document.hpp"

#include "basic/numbers.hpp"
#include "core/program.hpp"
#include "document/document_screens.hpp"
#include "platform/error.hpp"
#include "ui/screen_areas.hpp"

namespace quirva {

Next error_handler(Program& p, const BasicError& error) {
    clear_message_area(p);
    int n = error.number;
    if (n == error_number::device_fault || n == error_number::out_of_paper ||
        n == error_number::device_io_error) {
        p.write_at(21, 5, "Printer Not Ready! Press Any Key To Continue.");
    } else {
        p.write_at(21, 5, "ERROR " + number_print(n));
        p.write_at(21, 16, "Press Any Key To Continue.");
    }
    p.wait_key();
    if (p.document.address.address_source != AddressSource::none) {
        clear_message_area(p);
        clear_after_error(p.document);
        show_address_rows(p);
        return Next::address_menu;
    }
    p.text_colours();
    p.clear_screen();
    return Next::main_menu;
}

}  // namespace quirva
