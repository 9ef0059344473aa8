// The current record file, and reading one address record from it.
#include <algorithm>

#include "app/program.hpp"
#include "basic/numbers.hpp"
#include "basic/typed_answer.hpp"
#include "frame/screen_areas.hpp"
#include "platform/error.hpp"
#include "printing/printing_screens.hpp"
#include "records/record_screens.hpp"

namespace quirva {

namespace {

// The ZIP code as the entry form shows it: the five digits, a dash, the four-digit
// extension ("62701" and four spaces shows as "62701-    ").
std::string dashed_zip(const std::string& zip) {
    std::string first = zip.substr(0, std::min<std::size_t>(5, zip.size()));
    std::string last = zip.size() >= 4 ? zip.substr(zip.size() - 4) : zip;
    return first + "-" + last;
}

void open_current_record_file(Program& program) {
    program.record_file.reset();
    // An empty name would open the data directory itself; no file has been chosen.
    if (program.record_file_name.empty()) {
        throw BasicError{error_number::file_not_found, "no record file chosen"};
    }
    program.record_file = std::make_unique<RecordFile>(program.dir, program.record_file_name);
}

void read_open_record(Program& program, double number) {
    // Record numbers are whole: 1.5 reads record 2 and 2.5 record 2. Below 1 is error 63;
    // above 32767 the record file refuses it with error 6 before anything is read.
    program.record = AddressRecord::from_bytes(program.record_file->read(whole_number(number)));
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

void read_address_record(Program& program, double number) {
    // A pass over many records (the lists, the sort, the search, the series) opens the file
    // once and reads on from it; one opening per record was most of a pass's cost.
    if (!program.record_file || program.record_file->name() != program.record_file_name) {
        open_current_record_file(program);
    }
    read_open_record(program, number);
}

void fetch_record_to_panel(Program& program) {
    program.highlight_colours();
    // A single fetch always opens the file afresh, so a file changed since is seen.
    open_current_record_file(program);
    read_address_record(program, numeric_value(program.document.address_line1));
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

void read_record_for_print(Program& program) {
    open_current_record_file(program);
    program.document.left_margin = numeric_value(program.setup.left_margin);
    bool selected = program.document.address_source == address_source_code::selected;
    read_open_record(program, numeric_value(selected ? program.selected_record
                                                     : program.document.address_line1));
    if (!selected) print_record_address(program);
}

}  // namespace quirva
