#pragma once
// Force-included in every library above platform/: the program's own code reaches files,
// the environment, the clock and the terminal only through the platform services, so a
// direct call of the C library's ways out does not compile here.
//
// The headers that declare them come first, so that their own declarations are seen before
// the names are marked; a later include of them is then a no-op.
#include <fcntl.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iosfwd>

#define QUIRVA_FORBIDDEN(what) \
    [[deprecated("not here: " what " belongs behind a platform/ service")]]

extern "C" {
QUIRVA_FORBIDDEN("opening a file") FILE* fopen(const char*, const char*);
QUIRVA_FORBIDDEN("writing to standard output") int printf(const char*, ...);
QUIRVA_FORBIDDEN("the environment") char* getenv(const char*) noexcept;
QUIRVA_FORBIDDEN("the clock") time_t time(time_t*) noexcept;
QUIRVA_FORBIDDEN("opening a file") int open(const char*, int, ...);
QUIRVA_FORBIDDEN("a file's status") int stat(const char*, struct stat*) noexcept;
}

// File streams are a type, not a function: the names themselves are poisoned.
#pragma GCC poison ifstream ofstream fstream

#undef QUIRVA_FORBIDDEN
