// Being moved: addrcd/record_csv.hpp still includes <filesystem> itself. Once it takes its paths from
// platform/path.hpp this wrapper goes (with the entry in cmake/being_moved.cmake).
#pragma GCC system_header
#pragma push_macro("QUIRVA_BEING_MOVED")
#undef QUIRVA_BEING_MOVED
#define QUIRVA_BEING_MOVED 1
#include_next "addrcd/record_csv.hpp"
#pragma pop_macro("QUIRVA_BEING_MOVED")
