#pragma once
// Byte strings packed with zlib (the system's libz), for what the program keeps and reads
// back byte for byte.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace quirva {

std::string zlib_compress(std::string_view bytes);
// The bytes packed by zlib_compress, `length` of them; none when the packed bytes are
// damaged or do not unpack to exactly `length` bytes.
std::optional<std::string> zlib_uncompress(std::string_view packed, std::size_t length);

}  // namespace quirva
