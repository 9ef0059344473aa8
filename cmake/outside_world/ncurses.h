// <ncurses.h> above platform/: on the include path of every library above platform/ (see
// core/forbidden.hpp), so that the outside world is reached only through platform/.
#pragma GCC system_header
#error "<ncurses.h> is not here: the terminal is drawn and read by platform/terminal/"
