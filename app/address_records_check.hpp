#pragma once
// What main-menu item 5 will start in a data directory, told by --check.
#include <string>

#include "platform/path.hpp"

namespace quirva {

struct AddressRecordsNote {
    std::string text;      // one line: what ADDRCD.XCH is and what item 5 starts
    bool problem = false;  // item 5 would fail (only when the directory's file is asked for)
};

// `external`: the operator asked for the data directory's own ADDRCD.XCH (--external-addrcd).
AddressRecordsNote address_records_note(const Path& dir, bool external);

}  // namespace quirva
