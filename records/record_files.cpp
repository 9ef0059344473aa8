#include "app/program.hpp"
#include "records/record_screens.hpp"

namespace quirva {

void select_home_record_file(Program& program) {
    const std::string& home = program.setup.home_record_file;
    if (home.size() == 1 && home[0] >= '1' && home[0] <= '5') {
        program.record_file_name = "CUST" + home;
    }
}

}  // namespace quirva
