#include "addrcd/addrcd.hpp"

#include <iostream>

namespace quirva {
int addrcd_main(int, char**) {
    std::cerr << "ADDRCD.XCH: the address-records program is not built yet.\n";
    return 1;
}
}  // namespace quirva
