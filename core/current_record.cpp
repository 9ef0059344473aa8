#include "core/current_record.hpp"
#include "core/document.hpp"

#include <memory>

#include "basic/numbers.hpp"
#include "core/program.hpp"
#include "platform/error.hpp"

namespace quirva {

namespace {

void read_open_record(Program& program, double number) {
    // Record numbers are whole: 1.5 reads record 2 and 2.5 record 2. Below 1 is error 63;
    // above 32767 the record file refuses it with error 6 before anything is read.
    long n = whole_number(number);
    program.record = AddressRecord::from_bytes(program.record_file->read(n));
    program.record_number = n;
}

}  // namespace

void open_record_file(Program& program) {
    program.record_file.reset();
    // An empty name would open the data directory itself; no file has been chosen.
    if (program.record_file_name.empty()) {
        throw BasicError{error_number::file_not_found, "no record file chosen"};
    }
    program.record_file = std::make_unique<RecordFile>(program.dir, program.record_file_name);
}

void close_record_file(Program& program) {
    program.record_file.reset();
}

void read_address_record(Program& program, double number) {
    // One opening per record was most of a pass's cost, so the open file is read on.
    if (!program.record_file || program.record_file->name() != program.record_file_name) {
        open_record_file(program);
    }
    read_open_record(program, number);
}

void read_document_record(Program& program) {
    open_record_file(program);
    Document& d = program.document;
    d.run.left_margin = numeric_value(program.setup.left_margin);
    bool selected = d.address.address_source == AddressSource::selected;
    read_open_record(program,
                     numeric_value(selected ? program.selected_record : d.address.address_line1));
}

}  // namespace quirva
