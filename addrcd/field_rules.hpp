#pragma once
// The rules of the six fields of an address record as the address-records program takes
// them: widths, the ZIP code's forms, record numbers, and the case-blind match of the find.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "core/address_record.hpp"

namespace quirva::addrcd {

// The highest record number the program writes: the billing program fetches records 1 to
// 1000 by the number typed on the first address line.
inline constexpr long highest_record_number = 1000;

enum class Field { code, name, addr, city, opt, zip };
inline constexpr Field all_fields[] = {Field::code, Field::name, Field::addr,
                                       Field::city, Field::opt,  Field::zip};

std::size_t field_width(Field field);
// The CSV column name: "code", "name", "addr", "city", "opt", "zip".
const char* field_column(Field field);
// The field as the operator knows it: "code", "name", "address", ...
const char* field_label(Field field);
std::string& field_of(AddressRecord& record, Field field);
const std::string& field_of(const AddressRecord& record, Field field);

// A text without its trailing spaces and zero bytes (the padding of a stored field).
std::string trim_padding(std::string_view text);
// Every byte a space or a zero byte (a zero byte is what a record past the end reads as).
bool is_blank(std::string_view text);
// A stored field as the screen shows it: zero bytes as spaces.
std::string shown_text(std::string_view stored);

// A record that holds nothing at all: every field blank. Only such a record is taken as
// free for a new one, so that a record whose code alone was blanked keeps its address.
bool is_free(const AddressRecord& record);
// A record of 127 spaces: the code of 18 spaces marks it empty.
AddressRecord empty_record();

// The result of checking one typed value: the value to store, or what is wrong with it.
struct Checked {
    std::optional<std::string> value;  // padded to the field's width
    std::string problem;               // a sentence for the operator when value is empty
};

// A typed ZIP code: 12345, 12345-6789 or 123456789, or nothing at all; stored as nine
// characters, the extension as four spaces when there is none.
Checked check_zip(std::string_view typed);
// A typed value (code page 437) for a field: trailing spaces dropped, at most the field's
// width, no control characters; the code must not be empty (18 spaces mark an empty
// record). The ZIP code goes through check_zip.
Checked check_field(Field field, std::string_view typed);

// A stored ZIP code as it is shown and exported: "12345", "12345-6789", "" when blank;
// anything else trimmed as it stands.
std::string shown_zip(std::string_view stored);

// A typed record number: a whole number from 1 to 1000, spaces around allowed.
std::optional<long> parse_record_number(std::string_view typed);

// Whether `field` starts with `text`, both without leading spaces and compared without
// regard to case (the letters of code page 437 included). An empty text matches nothing.
bool starts_with_folded(std::string_view field, std::string_view text);

}  // namespace quirva::addrcd
