// <sqlite3.h> above platform/: on the include path of every library above platform/ (see
// core/forbidden.hpp), so that the outside world is reached only through platform/.
#pragma GCC system_header
#error "<sqlite3.h> is not here: the journal's database is opened and used by platform/database/"
