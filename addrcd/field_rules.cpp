/*
 * Turns what an operator or a file supplies into the fixed-width fields of an address record, and
 * stored fields back into readable text. The checks return either the text padded to its full
 * width, ready to store, or a sentence saying why it was refused. Spaces and NUL bytes both count
 * as padding in stored fields, so blank tests, trimming and searching treat them alike. ZIP codes
 * follow rules of their own, and records are matched without regard to letter case.
 */
#include "addrcd/field_rules.hpp"

#include <algorithm>
#include <cstdint>

#include "basic/cp437.hpp"

namespace quirva::addrcd {

// The name, address, city and optional line share one width.
std::size_t field_width(Field field) {
    switch (field) {
        case Field::code:
            return AddressRecord::code_width;
        case Field::zip:
            return AddressRecord::zip_width;
        default:
            return AddressRecord::line_width;
    }
}

const char* field_column(Field field) {
    switch (field) {
        case Field::code:
            return "code";
        case Field::name:
            return "name";
        case Field::addr:
            return "addr";
        case Field::city:
            return "city";
        case Field::opt:
            return "opt";
        case Field::zip:
            return "zip";
    }
    return "";
}

// The wording used inside the messages of check_field, as in "The optional line takes at most
// ...".
const char* field_label(Field field) {
    switch (field) {
        case Field::code:
            return "code";
        case Field::name:
            return "name";
        case Field::addr:
            return "address";
        case Field::city:
            return "city";
        case Field::opt:
            return "optional line";
        case Field::zip:
            return "ZIP code";
    }
    return "";
}

// Returns the member itself, so assigning to the result changes the record; the reference is good
// only as long as the record is.
std::string& field_of(AddressRecord& record, Field field) {
    switch (field) {
        case Field::code:
            return record.code;
        case Field::name:
            return record.name;
        case Field::addr:
            return record.addr;
        case Field::city:
            return record.city;
        case Field::opt:
            return record.opt;
        case Field::zip:
            return record.zip;
    }
    return record.code;
}

const std::string& field_of(const AddressRecord& record, Field field) {
    // The cast only lets both versions share one switch. The other version writes nothing and the
    // result is const again, so a const record is never changed.
    return field_of(const_cast<AddressRecord&>(record), field);
}

namespace {
bool is_padding(char c) {
    return c == ' ' || c == '\0';
}

std::string padded(std::string text, std::size_t width) {
    // Never shortens: text longer than the width comes back unchanged, so the length has to be
    // checked beforehand.
    text.resize(std::max(width, text.size()), ' ');
    return text;
}
}  // namespace

std::string trim_padding(std::string_view text) {
    while (!text.empty() && is_padding(text.back())) text.remove_suffix(1);
    return std::string(text);
}

// Empty text counts as blank too.
bool is_blank(std::string_view text) {
    return std::all_of(text.begin(), text.end(), is_padding);
}

// Each NUL becomes one space, so the length and the column positions stay the same.
std::string shown_text(std::string_view stored) {
    std::string out(stored);
    std::replace(out.begin(), out.end(), '\0', ' ');
    return out;
}

// All six fields must be blank; a record with a blank code but a name is not free by this test.
bool is_free(const AddressRecord& record) {
    return std::all_of(std::begin(all_fields), std::end(all_fields),
                       [&](Field f) { return is_blank(field_of(record, f)); });
}

AddressRecord empty_record() {
    return AddressRecord{
        std::string(AddressRecord::code_width, ' '), std::string(AddressRecord::line_width, ' '),
        std::string(AddressRecord::line_width, ' '), std::string(AddressRecord::line_width, ' '),
        std::string(AddressRecord::line_width, ' '), std::string(AddressRecord::zip_width, ' ')};
}

namespace {
// Empty text is refused, which std::all_of alone would accept.
bool all_digits(std::string_view text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string_view trim_spaces(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    return text;
}
}  // namespace

// A ZIP code is optional, so a blank one is accepted and stored as spaces. "12345-6789" is stored
// as "123456789", and "12345" is padded with spaces to the field width.
Checked check_zip(std::string_view typed) {
    std::string_view zip = trim_spaces(typed);
    if (zip.empty()) return Checked{std::string(AddressRecord::zip_width, ' '), {}};
    std::string digits;
    // The length is tested first, which makes zip[5] and the part from position 6 certain to
    // exist.
    if (zip.size() == 10 && zip[5] == '-' && all_digits(zip.substr(0, 5)) &&
        all_digits(zip.substr(6))) {
        digits = std::string(zip.substr(0, 5)) + std::string(zip.substr(6));
    } else if ((zip.size() == 5 || zip.size() == 9) && all_digits(zip)) {
        digits = padded(std::string(zip), AddressRecord::zip_width);
    } else {
        return Checked{
            std::nullopt,
            "A ZIP code is 5 digits, or 5 and a 4-digit extension: 12345 or 12345-6789."};
    }
    return Checked{digits, {}};
}

Checked check_field(Field field, std::string_view typed) {
    if (field == Field::zip) return check_zip(typed);
    std::string text = trim_padding(typed);
    // Trailing NULs are already trimmed as padding, but one inside the text is refused. The cast
    // matters where char is signed: accented letters from 128 up would be negative and pass for
    // control characters.
    if (std::any_of(text.begin(), text.end(),
                    [](char c) { return static_cast<std::uint8_t>(c) < 32; })) {
        return Checked{std::nullopt, std::string("The ") + field_label(field) +
                                         " cannot hold a line break or control character."};
    }
    std::size_t width = field_width(field);
    // Measured after trimming, so trailing spaces do not count against the width; leading ones do.
    if (text.size() > width) {
        return Checked{std::nullopt, std::string("The ") + field_label(field) + " takes at most " +
                                         std::to_string(width) + " characters, not " +
                                         std::to_string(text.size()) + "."};
    }
    if (field == Field::code && is_blank(text)) {
        return Checked{std::nullopt,
                       "Every record needs a code: a blank code marks an empty record."};
    }
    return Checked{padded(text, width), {}};
}

// Undoes the storage form: "123456789" shows as "12345-6789", and "12345" followed by blanks as
// "12345". Anything else is shown as stored, without its trailing padding.
std::string shown_zip(std::string_view stored) {
    std::string zip = shown_text(stored);
    if (zip.size() == 9 && all_digits(std::string_view(zip).substr(0, 5))) {
        std::string_view extension = std::string_view(zip).substr(5);
        if (is_blank(extension)) return zip.substr(0, 5);
        if (all_digits(extension)) return zip.substr(0, 5) + "-" + std::string(extension);
    }
    return trim_padding(zip);
}

std::optional<long> parse_record_number(std::string_view typed) {
    std::string_view text = trim_spaces(typed);
    // Six digits at most keeps std::stol from overflowing. Leading zeros are allowed, so "000012"
    // is record 12.
    if (!all_digits(text) || text.size() > 6) return std::nullopt;
    long n = std::stol(std::string(text));
    if (n < 1 || n > highest_record_number) return std::nullopt;
    return n;
}

namespace {
// The lower-case form of a code page 437 character, for comparing without regard to case.
char32_t folded(char c) {
    // Compared as Unicode because code page 437 has no fixed distance between capitals and small
    // letters, while here it is 32 in both ranges below.
    char32_t u = cp437_to_unicode(static_cast<std::uint8_t>(c));
    if (u >= U'A' && u <= U'Z') return u + 32;
    // 0xD7 is the multiplication sign, which lies among the capitals but has no small form.
    if (u >= 0xC0 && u <= 0xDE && u != 0xD7) return u + 32;  // Latin-1 capitals
    return u;
}

std::string_view skip_leading(std::string_view text) {
    while (!text.empty() && is_padding(text.front())) text.remove_prefix(1);
    return text;
}
}  // namespace

bool starts_with_folded(std::string_view field, std::string_view text) {
    field = skip_leading(field);
    text = skip_leading(text);
    // An empty search text matches nothing, where a plain prefix test would match every record.
    if (text.empty() || text.size() > field.size()) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (folded(field[i]) != folded(text[i])) return false;
    }
    return true;
}

}  // namespace quirva::addrcd
