#pragma once
// The screens of the address-records program: the list of a record file, 20 records a page,
// with its bar menu (next and previous page, add, edit, empty, find, file, exit), and the
// record form on which a record is typed field by field.
#include <string>

#include "addrcd/record_book.hpp"

namespace quirva {
struct Program;
}

namespace quirva::addrcd {

inline constexpr int records_per_page = 20;

// Runs the screens until the operator chooses Exit. Every change is written to the record
// file when the operator confirms it. A failing file operation is reported like any other
// failure of the billing program (row 21, a key to go on) and the list is shown again.
void run_address_records(Program& program);

// The record file the program opens with: the setup's home record file, else CUST1.
std::string starting_record_file(Program& program);

}  // namespace quirva::addrcd
