#pragma once
#include <array>
#include <string>

#include "platform/files.hpp"

namespace quirva {

inline constexpr const char* description_file_name = "DESC.DAT";
inline constexpr const char* price_file_name = "UNIT.DAT";

// The 17 descriptions of DESC.DAT and unit prices of UNIT.DAT (index 0 is entry 1).
struct DescriptionCatalogue {
    static constexpr int entry_count = 17;
    std::array<std::string, entry_count> catalogue_description{};
    std::array<std::string, entry_count> catalogue_price{};
};

// Reads the catalogue entry by entry into `catalogue`: one description and then one price
// for each entry, by the value rules of the data files (ValueReader), so a line of a single
// space, or an empty line, is the empty text. Both files are opened first, so a missing one
// is found before anything is read (53); reading past the end of either raises 62. The
// screens that need only the first entries read no further than those.
class CatalogueReader {
public:
    CatalogueReader(const DataDirectory& dir, DescriptionCatalogue& catalogue);
    // Reads the next entry into the catalogue and returns its number (1 to 17).
    int read_next();
    bool at_last() const { return read_ == DescriptionCatalogue::entry_count; }

private:
    ValueReader descriptions_;
    ValueReader prices_;
    DescriptionCatalogue& catalogue_;
    int read_ = 0;
};

// All 17 entries.
DescriptionCatalogue read_catalogue(const DataDirectory& dir);

}  // namespace quirva
