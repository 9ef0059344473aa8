#pragma once
// One entry point for each reader of outside data. libFuzzer drives them in the fuzzers;
// the test suite replays the corpus through them.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace quirva::fuzz {

using Target = int (*)(const std::uint8_t* data, std::size_t size);

struct NamedTarget {
    const char* name;  // also the corpus folder under fuzz/corpus
    Target target;
};

int colour_file(const std::uint8_t* data, std::size_t size);
int setup_file(const std::uint8_t* data, std::size_t size);
int catalogue_file(const std::uint8_t* data, std::size_t size);
int printer_codes_file(const std::uint8_t* data, std::size_t size);
int record_file(const std::uint8_t* data, std::size_t size);
int key_script(const std::uint8_t* data, std::size_t size);
int utf8_input(const std::uint8_t* data, std::size_t size);
int manual_file(const std::uint8_t* data, std::size_t size);

const std::vector<NamedTarget>& all_targets();

}  // namespace quirva::fuzz
