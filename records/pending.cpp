// Record screens that are still to be built show the main menu again.
#include "app/program.hpp"
#include "records/record_screens.hpp"

namespace quirva {

Next run_record_list(Program&) { return Next::main_menu; }
Next run_search(Program&) { return Next::main_menu; }
Next run_series(Program&) { return Next::main_menu; }
void choose_record_file(Program&) {}
void read_address_record(Program&, double) {}
void fetch_record_to_panel(Program&) {}
void read_record_for_print(Program&) {}

}  // namespace quirva
