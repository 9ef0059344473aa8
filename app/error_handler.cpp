#include "app/error_handler.hpp"
#include "core/document.hpp"

#include "basic/numbers.hpp"
#include "core/program.hpp"
#include "document/document_screens.hpp"
#include "platform/error.hpp"
#include "ui/screen_areas.hpp"

namespace quirva {

Next error_handler(Program& p, const BasicError& error) {
    // The print under way is given up: what the printer port still holds of it is never
    // sent (not during the key wait below either), and its document number stays unused
    // unless part of the document already reached the printer.
    p.number_watch.disarm();
    p.printer.port().abandon_job();
    p.printer.reset_position();
    try {
        clear_message_area(p);
        int n = error.number;
        // A data file's failure is the file's, whatever its number: a disk's I/O error shares
        // 57 with the printer's.
        bool printer = error.file.empty() &&
                       (n == error_number::device_fault || n == error_number::out_of_paper ||
                        n == error_number::device_io_error);
        if (printer) {
            p.write_at(21, 5, "Printer Not Ready! Press Any Key To Continue.");
        } else {
            p.write_at(21, 5, "ERROR " + number_print(n));
            p.write_at(21, 16, "Press Any Key To Continue.");
            // The file's name after the message, as far as the row has room for it.
            if (!error.file.empty()) p.write_at(21, 43, error.file.substr(0, 37));
        }
        if (!error.message.empty()) p.write_at(22, 5, error.message.substr(0, 75));
        // Keys typed while the program was printing or working must not dismiss the
        // message before it can be read.
        p.flush_keyboard();
        p.wait_key();
    } catch (const BasicError&) {
        // An error while reporting one: the report is given up, the way out stays.
    }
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
