// Must not compile: above platform/, files go through DataDirectory.
#include <fstream>

void tried() { std::ofstream("tried.txt") << "tried\n"; }
