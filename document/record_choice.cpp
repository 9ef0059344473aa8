// Choosing the record file of a document, and fetching a record into the address panel.
#include <algorithm>

#include "basic/numbers.hpp"
#include "core/current_record.hpp"
#include "core/document.hpp"
#include "core/program.hpp"
#include "document/document_screens.hpp"
#include "platform/error.hpp"
#include "ui/screen_areas.hpp"
#include "ui/typed_answer.hpp"

namespace quirva {

namespace {

// The ZIP code as the entry form shows it: the five digits, a dash, the four-digit
// extension ("62701" and four spaces shows as "62701-    ").
std::string dashed_zip(const std::string& zip) {
    std::string first = zip.substr(0, std::min<std::size_t>(5, zip.size()));
    std::string last = zip.size() >= 4 ? zip.substr(zip.size() - 4) : zip;
    return first + "-" + last;
}

}  // namespace

void select_home_record_file(Program& program) {
    const std::string& home = program.setup.home_record_file;
    if (home.size() == 1 && home[0] >= '1' && home[0] <= '5') {
        program.record_file_name = "CUST" + home;
    }
}

void choose_record_file(Program& program) {
    for (;;) {
        clear_message_area(program);
        program.write_at(21, 39, program.setup.home_record_file);
        program.screen.locate(21, 10);
        // Typed from column 39, over the shown default.
        double answer =
            ask_number(program.screen, program.keys, "Enter Record File Number   : ", false);
        if (answer == 0) {
            select_home_record_file(program);
            return;
        }
        if (answer > 5) continue;
        // 1 to 5 choose CUST1 to CUST5; a negative or fractional answer keeps the file.
        for (int n = 1; n <= 5; ++n) {
            if (answer == n) program.record_file_name = "CUST" + std::to_string(n);
        }
        return;
    }
}

void fetch_record_to_panel(Program& program) {
    program.highlight_colours();
    // A single fetch always opens the file afresh, so a file changed since is seen.
    open_record_file(program);
    read_address_record(program, numeric_value(program.document.address.address_line1));
    const AddressRecord& r = program.record;
    program.blank(10, 30, 6);  // the "1." prompt
    program.write_at(10, 34, r.name);
    program.write_at(11, 34, r.addr);
    program.write_at(12, 34, r.city);
    program.write_at(13, 34, r.opt);
    program.blank(14, 22, 36);
    program.text_colours();
    program.blank(21, 10, 44);  // the record-file question
    program.highlight_colours();
    program.write_at(14, 34, dashed_zip(r.zip));
}

}  // namespace quirva
