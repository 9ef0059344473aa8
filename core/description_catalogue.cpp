/*
 * Reads the two catalogue files in step, one description and one price at a time, so that both
 * columns always belong to the same entry.
 */
#include "core/description_catalogue.hpp"

namespace quirva {

CatalogueReader::CatalogueReader(const DataDirectory& dir, DescriptionCatalogue& catalogue)
    : descriptions_(ValueReader::open(dir, description_file_name)),
      prices_(ValueReader::open(dir, price_file_name)),
      catalogue_(catalogue) {}

int CatalogueReader::read_next() {
    auto index = static_cast<std::size_t>(read_);
    catalogue_.catalogue_description.at(index) = descriptions_.read_value();
    catalogue_.catalogue_price.at(index) = prices_.read_value();
    // Counted only when both values are in, so a failed read does not advance the number.
    return ++read_;
}

DescriptionCatalogue read_catalogue(const DataDirectory& dir) {
    // Filled locally: if a read throws, the caller gets no half-filled catalogue.
    DescriptionCatalogue catalogue;
    CatalogueReader reader(dir, catalogue);
    while (!reader.at_last()) reader.read_next();
    return catalogue;
}

}  // namespace quirva
