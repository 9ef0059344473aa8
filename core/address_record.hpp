#pragma once
// One 127-byte record of an address record file (CUST1 to CUST5).
#include <string>

#include "platform/files.hpp"

namespace quirva {

struct AddressRecord {
    static constexpr std::size_t code_width = 18;
    static constexpr std::size_t line_width = 25;
    static constexpr std::size_t zip_width = 9;

    // Fixed-width texts as stored, trailing spaces (or zero bytes past the end) included.
    std::string code;
    std::string name;
    std::string addr;
    std::string city;
    std::string opt;
    std::string zip;

    static AddressRecord from_bytes(const RecordFile::Record& bytes);
    RecordFile::Record to_bytes() const;  // each field cut or padded with spaces to its width
    // An empty record: its code is 18 spaces.
    bool is_empty() const { return code == std::string(code_width, ' '); }
};

}  // namespace quirva
