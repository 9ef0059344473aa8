#include "platform/compression.hpp"

#include <zlib.h>

#include <new>

namespace quirva {

std::string zlib_compress(std::string_view bytes) {
    uLongf size = compressBound(static_cast<uLong>(bytes.size()));
    std::string out(size, '\0');
    int rc = compress2(reinterpret_cast<Bytef*>(out.data()), &size,
                       reinterpret_cast<const Bytef*>(bytes.data()),
                       static_cast<uLong>(bytes.size()), Z_BEST_COMPRESSION);
    // With a buffer of compressBound's size zlib fails only without memory.
    if (rc != Z_OK) throw std::bad_alloc();
    out.resize(size);
    return out;
}

std::optional<std::string> zlib_uncompress(std::string_view packed, std::size_t length) {
    std::string out(length, '\0');
    uLongf size = static_cast<uLongf>(length);
    // One byte more room than expected, so that a longer result is seen as wrong.
    out.push_back('\0');
    size = static_cast<uLongf>(out.size());
    int rc = uncompress(reinterpret_cast<Bytef*>(out.data()), &size,
                        reinterpret_cast<const Bytef*>(packed.data()),
                        static_cast<uLong>(packed.size()));
    if (rc != Z_OK || size != length) return std::nullopt;
    out.resize(length);
    return out;
}

}  // namespace quirva
