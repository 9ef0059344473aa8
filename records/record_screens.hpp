#pragma once
// Address record files: the record lists and the search.
#include "core/next.hpp"

namespace quirva {

struct Program;

Next run_record_list(Program& program);  // choose_list_order and the lists
Next run_search(Program& program);       // search_records

}  // namespace quirva
