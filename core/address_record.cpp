/*
 * Converts between the 127 bytes of a record and its six texts. The fields lie end to end, 18 + 4
 * * 25 + 9 = 127, and both directions must use the same offsets.
 */
#include "core/address_record.hpp"

#include <algorithm>

namespace quirva {

AddressRecord AddressRecord::from_bytes(const RecordFile::Record& bytes) {
    auto field = [&](std::size_t offset, std::size_t width) {
        return std::string(reinterpret_cast<const char*>(bytes.data()) + offset, width);
    };
    return AddressRecord{field(0, code_width),  field(18, line_width), field(43, line_width),
                         field(68, line_width), field(93, line_width), field(118, zip_width)};
}

RecordFile::Record AddressRecord::to_bytes() const {
    RecordFile::Record bytes;
    // Spaces first, so that a text shorter than its field is padded.
    bytes.fill(' ');
    auto put = [&](const std::string& text, std::size_t offset, std::size_t width) {
        // A longer text is cut at the field's width and cannot run into the next field.
        std::copy_n(text.begin(), std::min(width, text.size()), bytes.begin() + offset);
    };
    put(code, 0, code_width);
    put(name, 18, line_width);
    put(addr, 43, line_width);
    put(city, 68, line_width);
    put(opt, 93, line_width);
    put(zip, 118, zip_width);
    return bytes;
}

}  // namespace quirva
