#include "catalogue/catalogue_file.hpp"

#include <algorithm>

namespace quirva {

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
