/*
 * Checks sha256_hex against known digests for inputs chosen by length and byte value.
 */
#include "basic/sha256.hpp"

#include <gtest/gtest.h>

#include <string>

namespace quirva {
namespace {

std::string repeated(char c, std::size_t n) {
    return std::string(n, c);
}

// Padding adds one marker byte and an 8-byte length: 55 + 9 fills a 64-byte block exactly, 56
// spills into a second, and 64 needs a whole extra block.
TEST(Sha256, AgreesWithSha256sum) {
    std::string all_bytes;
    // Four rounds of all 256 values make 1024 bytes, or 16 full blocks, including bytes that are
    // negative where char is signed.
    for (int round = 0; round < 4; ++round) {
        for (int b = 0; b < 256; ++b) all_bytes += static_cast<char>(b);
    }
    // The digests as `sha256sum` prints them; the lengths 55, 56 and 64 are the edges of the
    // last block's padding.
    const std::pair<std::string, const char*> cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {repeated('a', 55), "9f4390f8d30c2dd92ec9f095b65e2b9ae9b0a925a5258e241c9f1e910f734318"},
        {repeated('a', 56), "b35439a4ac6f0948b6d6f9e3c6af0f5f590ce20f1bde7090ef7970686ec6738a"},
        {repeated('a', 64), "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb"},
        {all_bytes, "785b0751fc2c53dc14a4ce3d800e69ef9ce1009eb327ccf458afe09c242c26c9"},
    };
    for (const auto& [bytes, digest] : cases) {
        EXPECT_EQ(sha256_hex(bytes), digest) << bytes.size() << " bytes";
    }
}

}  // namespace
}  // namespace quirva
