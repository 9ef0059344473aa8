#pragma once
// SHA-256 (FIPS 180-4) of a byte string, as 64 lower-case hex digits: the same text as
// `sha256sum` prints. Used to tell whether a kept copy is still the one printed.
#include <string>
#include <string_view>

namespace quirva {

std::string sha256_hex(std::string_view bytes);

}  // namespace quirva
