#pragma once
// Force-included in every library above platform/: the program's own code reaches files,
// the environment, the clock, other programs, the terminal and the journal's database only
// through the platform services, so a direct way out does not compile here.
//
// Two halves keep it so. The headers of the outside world (<filesystem>, <iostream>,
// <fstream>, <sqlite3.h>, <curses.h>) are refused by the headers of the same names in
// cmake/outside_world/, first on the include path of these libraries; a path is a `Path`
// of platform/path.hpp. The C library's calls, declared by headers that everything
// includes, are marked here so that a call of them does not compile.
//
// The headers that declare them come first, so that their own declarations are seen before
// the names are marked; a later include of them is then a no-op.
#include <fcntl.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <iosfwd>

#define QUIRVA_FORBIDDEN(what) \
    [[deprecated("not here: " what " belongs behind a platform/ service")]]

extern "C" {
QUIRVA_FORBIDDEN("opening a file") FILE* fopen(const char*, const char*);
QUIRVA_FORBIDDEN("running a command") FILE* popen(const char*, const char*);
QUIRVA_FORBIDDEN("running a command") int system(const char*);
QUIRVA_FORBIDDEN("writing to standard output") int printf(const char*, ...);
QUIRVA_FORBIDDEN("writing to standard output") int puts(const char*);
QUIRVA_FORBIDDEN("the environment") char* getenv(const char*) noexcept;
QUIRVA_FORBIDDEN("the clock") time_t time(time_t*) noexcept;
QUIRVA_FORBIDDEN("opening a file") int open(const char*, int, ...);
QUIRVA_FORBIDDEN("a file's status") int stat(const char*, struct stat*) noexcept;
}

#undef QUIRVA_FORBIDDEN

// File streams and the standard streams are objects and types, not functions: the names
// themselves are poisoned (output goes through platform/console.hpp).
#pragma GCC poison ifstream ofstream fstream cout cerr clog cin wcout wcerr wclog wcin
