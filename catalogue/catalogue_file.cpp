#include "catalogue/catalogue_file.hpp"

#include <algorithm>

namespace quirva {

DescriptionCatalogue read_catalogue(const DataDirectory& dir) {
    // Both files are opened before either is read, so a missing one is found first.
    ValueReader descriptions = ValueReader::open(dir, description_file_name);
    ValueReader prices = ValueReader::open(dir, price_file_name);
    DescriptionCatalogue catalogue;
    for (std::size_t k = 0; k < DescriptionCatalogue::entry_count; ++k) {
        catalogue.catalogue_description[k] = descriptions.read_value();
        catalogue.catalogue_price[k] = prices.read_value();
    }
    return catalogue;
}

std::string storable_entry(const std::string& text) {
    if (text.empty()) return " ";
    std::size_t first = text.find_first_not_of(' ');
    bool read_as_quoted = first != std::string::npos && text[first] == '"';
    if (!read_as_quoted && text.find(',') == std::string::npos) return text;
    // Such a value is written in quotes (or would be read as quoted), and a quoted value
    // cannot hold a double quote.
    std::string stored = text;
    std::replace(stored.begin(), stored.end(), '"', '\'');
    return stored;
}

std::string entry_line(const std::string& stored) {
    if (stored.find(',') == std::string::npos) return stored;
    return "\"" + stored + "\"";
}

std::string catalogue_file_text(const CatalogueColumn& entries) {
    std::string text;
    for (const std::string& entry : entries) text += entry_line(entry) + "\r\n";
    return text;
}

}  // namespace quirva
