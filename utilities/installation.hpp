#pragma once
// A ready data directory: the files the program needs to start and to be tried at once.
#include <filesystem>
#include <string>
#include <vector>

namespace quirva {

struct InitReport {
    std::vector<std::string> created;
    std::vector<std::string> kept;  // files that were there already and were left alone
};

// Creates DIR (if needed) and every default data file that is not there yet; never
// overwrites a file. With `demo`, also a sample catalogue and a CUST1 of sample customers.
InitReport init_data_directory(const std::filesystem::path& dir, bool demo);

}  // namespace quirva
