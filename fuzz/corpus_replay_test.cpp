// Replays every saved fuzzing input through its reader, and a few inputs no file should be
// able to break: long values, NUL bytes, high bytes, no line ends, many megabytes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "fuzz/fuzz_targets.hpp"

namespace quirva::fuzz {
namespace {

std::string slurp(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

int run(Target target, const std::string& input) {
    return target(reinterpret_cast<const std::uint8_t*>(input.data()), input.size());
}

TEST(FuzzCorpus, EverySavedInputReadsWithoutFault) {
    std::filesystem::path root = std::filesystem::path(QUIRVA_SOURCE_DIR) / "fuzz" / "corpus";
    int replayed = 0;
    for (const NamedTarget& t : all_targets()) {
        std::filesystem::path folder = root / t.name;
        if (!std::filesystem::is_directory(folder)) continue;
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            SCOPED_TRACE(entry.path().string());
            EXPECT_EQ(run(t.target, slurp(entry.path())), 0);
            ++replayed;
        }
    }
    EXPECT_GT(replayed, 0) << "no corpus under " << root;
}

TEST(FuzzCorpus, HostileInputs) {
    std::string many_megabytes;
    for (int i = 0; i < 200000; ++i) many_megabytes += "\"" + std::string(20, 'x') + "\",\r\n";
    const std::string inputs[] = {
        std::string(100000, 'a'),                       // one value, no line end
        std::string("\"") + std::string(5000, 'q'),     // an unterminated quote
        std::string("a\0b,\0\r\n\0\0", 9),              // NUL bytes
        std::string(300, '\xff') + "\r\n\xb0\xb1\xdb",  // bytes above 127
        std::string(10000, ','),                        // ten thousand empty values
        std::string(10000, '\r'),
        many_megabytes,
        "<Enter><",
        "\xc3\x28\xe2\x82",  // malformed UTF-8
    };
    for (const NamedTarget& t : all_targets()) {
        for (const std::string& input : inputs) {
            if (input.size() > 1'000'000 && std::string(t.name) == "setup_file") continue;
            EXPECT_EQ(run(t.target, input), 0) << t.name;
        }
    }
}

}  // namespace
}  // namespace quirva::fuzz
