#include "catalogue/catalogue_file.hpp"

#include <algorithm>

#include "platform/error.hpp"

namespace quirva {

std::string CatalogueValues::next() {
    const std::size_t end = content_.size();
    if (pos_ >= end) {
        throw BasicError{error_number::input_past_end, name_ + ": fewer than 17 values"};
    }
    while (pos_ < end && content_[pos_] == ' ') ++pos_;
    std::string value;
    auto keep = [&](char c) {
        if (value.size() < max_value_length) value += c;
    };
    auto ends_value = [&](char c) { return c == ',' || c == '\r' || c == '\n'; };
    if (pos_ < end && content_[pos_] == '"') {
        ++pos_;
        while (pos_ < end && content_[pos_] != '"') keep(content_[pos_++]);
        if (pos_ < end) ++pos_;  // the closing quote
        while (pos_ < end && (content_[pos_] == ' ' || content_[pos_] == '\t')) ++pos_;
    } else {
        while (pos_ < end && !ends_value(content_[pos_])) keep(content_[pos_++]);
    }
    if (pos_ < end && content_[pos_] == ',') {
        ++pos_;
    } else if (pos_ < end && content_[pos_] == '\r') {
        ++pos_;
        if (pos_ < end && content_[pos_] == '\n') ++pos_;
    } else if (pos_ < end && content_[pos_] == '\n') {
        ++pos_;
    }
    return value;
}

DescriptionCatalogue read_catalogue(const DataDirectory& dir) {
    // Both files are opened before either is read, so a missing one is found first.
    CatalogueValues descriptions(dir.read_all(description_file_name), description_file_name);
    CatalogueValues prices(dir.read_all(price_file_name), price_file_name);
    DescriptionCatalogue catalogue;
    for (std::size_t k = 0; k < DescriptionCatalogue::entry_count; ++k) {
        catalogue.catalogue_description[k] = descriptions.next();
        catalogue.catalogue_price[k] = prices.next();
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
