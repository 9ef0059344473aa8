#pragma once
// A spreadsheet takes a ZIP code for a number and drops its leading zeros: 02110 comes back
// as 2110, 00501 as 501, 07030-1234 (text, with its hyphen) as it was. Every ZIP code of
// New England, New Jersey and Puerto Rico starts with 0, so an import gives them back.
#include <optional>
#include <string>
#include <string_view>

namespace quirva {

// A ZIP code of 1 to 4 digits, or a ZIP+4 whose first part has 1 to 4 digits, with the
// first part padded to 5 digits with zeros ("2110" gives "02110", "501-1234" gives
// "00501-1234"); nullopt for anything else, which is checked as it was typed. Spaces
// around the code are passed over.
std::optional<std::string> zip_with_leading_zeros(std::string_view typed);

}  // namespace quirva
