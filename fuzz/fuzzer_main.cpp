// libFuzzer entry: the target is chosen at build time by QUIRVA_FUZZ_TARGET.
#include "fuzz/fuzz_targets.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return quirva::fuzz::QUIRVA_FUZZ_TARGET(data, size);
}
