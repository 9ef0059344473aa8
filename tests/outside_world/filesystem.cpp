// Must not compile: above platform/, files go through DataDirectory.
#include "platform/files.hpp"

#include <filesystem>

bool tried(const quirva::Path& p) { return std::filesystem::exists(p); }
