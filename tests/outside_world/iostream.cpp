// Must not compile: above platform/, output goes through platform/console.hpp.
#include <iostream>

void tried() { std::cout << "tried\n"; }
