#pragma once
#include <array>
#include <string>

namespace quirva {

// The 17 descriptions of DESC.DAT and unit prices of UNIT.DAT (index 0 is entry 1).
struct DescriptionCatalogue {
    static constexpr int entry_count = 17;
    std::array<std::string, entry_count> catalogue_description{};
    std::array<std::string, entry_count> catalogue_price{};
};

}  // namespace quirva
