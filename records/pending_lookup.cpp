// Record lookup routines still to be built.
#include "app/program.hpp"
#include "records/record_screens.hpp"

namespace quirva {

void choose_record_file(Program&) {}
void read_address_record(Program&, double) {}
void fetch_record_to_panel(Program&) {}
void read_record_for_print(Program&) {}

}  // namespace quirva
