#pragma once
// Address record files: choosing and reading records, lists, search and series printing.
#include "app/next.hpp"

namespace quirva {

struct Program;

Next run_record_list(Program& program);  // choose_list_order and the lists
Next run_search(Program& program);       // search_records
Next run_series(Program& program);       // print_series

// The home record file of the setup becomes the current record file ("1" gives CUST1 ...
// "5" CUST5); any other value leaves it as it was.
void select_home_record_file(Program& program);
void choose_record_file(Program& program);
// Reads record n of the current record file into the current record.
void read_address_record(Program& program, double number);
void fetch_record_to_panel(Program& program);
void read_record_for_print(Program& program);

// After each printed copy of a series document: a form feed on a laser printer, otherwise
// as many empty lines as the setup's line feeds between documents.
void print_copy_separator(Program& program);

}  // namespace quirva
