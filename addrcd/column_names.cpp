/*
 * Turns a header name from an imported list into one of the import's columns, and a column back
 * into the program's own name for it. import_column_named reduces the header with column_key, then
 * looks for an exact match in known_names. The names in that table must therefore already be in
 * key form: an entry written "zip code" could never match, since the key is "zipcode".
 */
#include "addrcd/column_names.hpp"

#include <array>
#include <utility>

namespace quirva {

namespace {

// Keys (see column_key) and their columns. "Customer No" is the customer's code in most
// lists; the record number is "No" or "Record".
constexpr std::array<std::pair<std::string_view, ImportColumn>, 28> known_names = {{
    {"number", ImportColumn::number},
    {"no", ImportColumn::number},
    {"record", ImportColumn::number},
    {"recordno", ImportColumn::number},
    {"recordnumber", ImportColumn::number},
    {"code", ImportColumn::code},
    {"customer", ImportColumn::code},
    {"customerno", ImportColumn::code},
    {"customercode", ImportColumn::code},
    {"custcode", ImportColumn::code},
    {"custno", ImportColumn::code},
    {"name", ImportColumn::name},
    {"company", ImportColumn::name},
    {"companyname", ImportColumn::name},
    {"addr", ImportColumn::addr},
    {"street", ImportColumn::addr},
    {"address", ImportColumn::addr},
    {"address1", ImportColumn::addr},
    {"city", ImportColumn::city},
    {"town", ImportColumn::city},
    {"opt", ImportColumn::opt},
    {"address2", ImportColumn::opt},
    {"country", ImportColumn::opt},
    {"zip", ImportColumn::zip},
    {"zipcode", ImportColumn::zip},
    {"postcode", ImportColumn::zip},
    {"postalcode", ImportColumn::zip},
    {"zippostalcode", ImportColumn::zip},
}};

}  // namespace

std::string column_key(std::string_view name) {
    std::string key;
    for (std::size_t i = 0; i < name.size(); ++i) {
        char c = name[i];
        // Plain char may be signed, and a byte such as 0xA0 would then be negative and fail the
        // comparisons below.
        auto b = static_cast<unsigned char>(c);
        // A no-break space is a space: A0 in Windows-1252, C2 A0 in UTF-8.
        if (b == 0xA0 || (b == 0xC2 && i + 1 < name.size() && name[i + 1] == '\xA0')) {
            if (b == 0xC2) ++i;
            continue;
        }
        if (b >= 'A' && b <= 'Z') {
            key += static_cast<char>(b + 32);
        } else if ((b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') || b >= 0x80) {
            // Bytes from 0x80 up stay in the key so that a foreign word can't shrink into a known
            // one: without them "Noé" would become "no" and be taken for the record number.
            key += c;
        }
    }
    return key;
}

std::optional<ImportColumn> import_column_named(std::string_view name) {
    std::string key = column_key(name);
    for (const auto& [known, column] : known_names) {
        if (key == known) return column;
    }
    // A header of only spaces or punctuation ends here too: its key is empty, and no entry is.
    return std::nullopt;
}

const char* own_column_name(ImportColumn column) {
    switch (column) {
        case ImportColumn::number:
            return "number";
        case ImportColumn::code:
            return "code";
        case ImportColumn::name:
            return "name";
        case ImportColumn::addr:
            return "addr";
        case ImportColumn::city:
            return "city";
        case ImportColumn::opt:
            return "opt";
        case ImportColumn::zip:
            // Leaves the switch for the return below, which gives every path a result.
            break;
    }
    return "zip";
}

}  // namespace quirva
