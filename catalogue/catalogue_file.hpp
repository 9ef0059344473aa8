#pragma once
// DESC.DAT and UNIT.DAT: 17 lines each, line k holding entry k, each line ended by CR LF.
#include <array>
#include <string>

#include "core/description_catalogue.hpp"
#include "platform/files.hpp"

namespace quirva {

using CatalogueColumn = std::array<std::string, DescriptionCatalogue::entry_count>;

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
