// Must not compile: above platform/, another program is started by platform/program_launcher.
#include <cstdlib>

int tried() { return std::system("true"); }
