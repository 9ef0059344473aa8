// Must not compile: above platform/, the terminal is platform/terminal/'s.
#include <curses.h>

int tried() { return endwin(); }
