#pragma once
// Address record files for the tests of the record screens.
#include <string>
#include <vector>

#include "core/address_record.hpp"

namespace quirva::testing {

// A record with the given code and name; an empty code gives an empty record (18 spaces).
inline AddressRecord test_record(const std::string& code, const std::string& name = "",
                                 const std::string& zip = "123456789") {
    return AddressRecord{code, name, "ADDR " + name, "CITY " + name, "", zip};
}

inline std::string record_file_bytes(const std::vector<AddressRecord>& records) {
    std::string bytes;
    for (const auto& r : records) {
        auto b = r.to_bytes();
        bytes.append(reinterpret_cast<const char*>(b.data()), b.size());
    }
    return bytes;
}

// The code padded with spaces to 18 characters, as stored.
inline std::string stored_code(const std::string& code) {
    std::string c = code;
    c.resize(AddressRecord::code_width, ' ');
    return c;
}

}  // namespace quirva::testing
