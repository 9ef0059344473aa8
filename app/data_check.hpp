#pragma once
// Reads every data file of a data directory the way the program will and reports each
// problem in plain words. Changes nothing.
#include <filesystem>
#include <string>
#include <vector>

namespace quirva {

struct CheckFinding {
    std::string file;
    std::string place;  // "line 3", "record 12", "value 14" or empty
    std::string problem;
};

std::vector<CheckFinding> check_data_directory(const std::filesystem::path& dir);
std::string describe(const CheckFinding& finding);

}  // namespace quirva
