#pragma once
// DESC.DAT and UNIT.DAT: 17 lines each, line k holding entry k, each line ended by CR LF.
#include <array>
#include <string>

#include "catalogue/description_catalogue.hpp"
#include "platform/files.hpp"

namespace quirva {

inline constexpr const char* description_file_name = "DESC.DAT";
inline constexpr const char* price_file_name = "UNIT.DAT";

using CatalogueColumn = std::array<std::string, DescriptionCatalogue::entry_count>;

// Takes the values of a catalogue file one after another. Spaces before a value are
// skipped. A value that starts with a double quote is the text up to the next double
// quote, and spaces and tabs after the closing quote are skipped; any other value is the
// text up to the next comma, carriage return or line feed, trailing spaces kept. The comma
// or line end (CR LF, or a CR or LF alone) that ends a value is consumed. A value keeps at
// most 255 characters; the rest of it is passed over.
class CatalogueValues {
  public:
    static constexpr std::size_t max_value_length = 255;
    CatalogueValues(std::string content, std::string name)
        : content_(std::move(content)), name_(std::move(name)) {}
    // The next value; raises 62 when nothing is left.
    std::string next();

  private:
    std::string content_;
    std::string name_;
    std::size_t pos_ = 0;
};

// Reads both files, one description and then one price for each entry. A missing file
// raises 53, a file of fewer than 17 values 62.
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
