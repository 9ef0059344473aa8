#pragma once
// DESC.DAT and UNIT.DAT: 17 lines each, line k holding entry k, each line ended by CR LF.
#include <array>
#include <string>

#include "core/description_catalogue.hpp"
#include "platform/files.hpp"

namespace quirva {

inline constexpr const char* description_file_name = "DESC.DAT";
inline constexpr const char* price_file_name = "UNIT.DAT";

using CatalogueColumn = std::array<std::string, DescriptionCatalogue::entry_count>;

// Reads both files, one description and then one price for each entry, by the value rules
// of the data files (ValueReader): so a line of a single space, or an empty line, is the
// empty text, and leading spaces are dropped. A missing file raises 53, a file of fewer
// than 17 values 62.
DescriptionCatalogue read_catalogue(const DataDirectory& dir);

// The text an answer is kept as, so that the file line written for it reads back as this
// same text: empty becomes a single space, and a value that would be read as quoted or as
// more than one value (it has a comma, or starts with a double quote) has its double quotes
// replaced by apostrophes.
std::string storable_entry(const std::string& text);
// The line written for a stored entry, without its line end: the text as it stands, or in
// double quotes when it holds a comma.
std::string entry_line(const std::string& stored);
// The whole file for 17 stored entries.
std::string catalogue_file_text(const CatalogueColumn& entries);

}  // namespace quirva
