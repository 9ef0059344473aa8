#pragma once
// A ready data directory: the files the program needs to start and to be tried at once.
#include <string>
#include <vector>

#include "core/setup_record.hpp"
#include "platform/clock.hpp"
#include "platform/path.hpp"

namespace quirva {

struct InitReport {
    std::vector<std::string> created;
    std::vector<std::string> kept;  // files that were there already and were left alone
};

// Creates DIR (if needed) and every default data file that is not there yet; never
// overwrites a file. With `demo`, a sample catalogue and a CUST1 of sample customers too.
// No program file is placed: the address-records program is part of this one, so the
// directory works copied anywhere, on a disk without links or run bits too.
// The date of the first document is today by `clock`. Failures raise BasicError with the
// error number of the file that could not be made.
InitReport init_data_directory(const Path& dir, bool demo, const Clock& clock);
// The same by the machine's clock, for the command-line job.
inline InitReport init_data_directory(const Path& dir, bool demo) {
    return init_data_directory(dir, demo, SystemClock());
}

// The settings of a new data directory, with today's date by `clock` as the date of the
// first document.
SetupRecord default_setup(const Clock& clock);

// The sample customers of a demonstration CUST1, as the bytes of the record file.
std::string demo_customer_file();

}  // namespace quirva
