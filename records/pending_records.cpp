// Record screens still to be built show the main menu again.
#include "app/program.hpp"
#include "records/record_screens.hpp"

namespace quirva {

Next run_record_list(Program&) { return Next::main_menu; }
Next run_search(Program&) { return Next::main_menu; }
Next run_series(Program&) { return Next::main_menu; }

}  // namespace quirva
