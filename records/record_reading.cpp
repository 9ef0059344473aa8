#include "records/record_reading.hpp"

#include <memory>

#include "app/program.hpp"
#include "platform/error.hpp"

namespace quirva {

void open_record_file(Program& program) {
    program.record_file.reset();
    // An empty name would open the data directory itself.
    if (program.record_file_name.empty()) {
        throw BasicError{error_number::file_not_found, "no record file chosen"};
    }
    program.record_file = std::make_unique<RecordFile>(program.dir, program.record_file_name);
}

void close_record_file(Program& program) {
    program.record_file.reset();
}

}  // namespace quirva
