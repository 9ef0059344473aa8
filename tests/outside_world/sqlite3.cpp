// Must not compile: above platform/, the journal's database is platform/database/'s.
#include <sqlite3.h>

int tried() { return sqlite3_open("JOURNAL.DB", nullptr); }
