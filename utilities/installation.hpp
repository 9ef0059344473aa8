#pragma once
// A ready data directory: the files the program needs to start and to be tried at once.
#include <filesystem>
#include <string>
#include <vector>

#include "core/setup_record.hpp"

namespace quirva {

struct InitReport {
    std::vector<std::string> created;
    std::vector<std::string> kept;  // files that were there already and were left alone
};

// The name under which the address-records program is started from the data directory.
inline constexpr const char* address_records_link_name = "ADDRCD.XCH";

// Creates DIR (if needed) and every default data file that is not there yet; never
// overwrites a file. With `demo`, a sample catalogue and a CUST1 of sample customers too.
// ADDRCD.XCH becomes a symbolic link to `program`, by default the running binary.
// Failures raise BasicError with the error number of the file that could not be made.
InitReport init_data_directory(const std::filesystem::path& dir, bool demo,
                               const std::filesystem::path& program = {});

// The settings of a new data directory, with today's date as the date of the first
// document.
SetupRecord default_setup();

// The sample customers of a demonstration CUST1, as the bytes of the record file.
std::string demo_customer_file();

}  // namespace quirva
