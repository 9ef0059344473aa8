#pragma once
// The column names an import understands: the program's own (number, code, name, addr,
// city, opt, zip) and the names spreadsheets and other programs commonly give the same
// columns ("Customer No", "Company", "Street", "Zip Code", ...). Names are compared without
// case, spaces or punctuation, so "ZIP-Code", "zip code" and "ZipCode" are one name.
#include <optional>
#include <string>
#include <string_view>

namespace quirva {

enum class ImportColumn { number, code, name, addr, city, opt, zip };

// A name as it is compared: ASCII letters in lower case and digits; spaces, punctuation and
// control characters left out; other bytes (letters of other alphabets) kept as they are.
std::string column_key(std::string_view name);

// The column a header name stands for; nullopt for a name this program does not know.
std::optional<ImportColumn> import_column_named(std::string_view name);

// The program's own name of a column ("code", "zip").
const char* own_column_name(ImportColumn column);

}  // namespace quirva
