#pragma once
// How the bytes of a CSV file are read: as UTF-8 or as Windows-1252. UTF-8 is taken only
// when that reading is plausible: every sequence valid, and no letter that no text of this
// kind holds or that only one row's alphabet has (see plausible_utf8.hpp). Otherwise the
// file was saved by a program that writes Windows-1252, as older spreadsheets do.
#include <optional>
#include <string>
#include <string_view>

#include "csv/plausible_utf8.hpp"

namespace quirva {

enum class TextEncoding { utf8, windows_1252 };

// "UTF-8", "Windows-1252".
const char* encoding_name(TextEncoding encoding);
// The value of --encoding: "utf-8", "utf8", "windows-1252", "cp1252" (any case); nullopt
// for any other.
std::optional<TextEncoding> encoding_named(std::string_view name);

struct TextReading {
    TextEncoding encoding = TextEncoding::utf8;
    std::string why;  // "" for plain ASCII or plausible UTF-8
    // A file that holds plausible UTF-8 characters beside bytes that are no UTF-8 is
    // refused row by row, read as UTF-8, rather than guessed at.
    bool mixed = false;
};

// Collects the fields of a file and decides how to read them.
class ReadingChooser {
public:
    void add(long row, std::string_view field);
    // `forced`: the choice of --encoding. `byte_order_mark`: the file starts with UTF-8's.
    TextReading decide(std::optional<TextEncoding> forced, bool byte_order_mark) const;

private:
    Utf8Plausibility plausibility_;
    std::optional<long> first_invalid_row_;
    std::string first_invalid_bytes_;
    bool multibyte_ = false;  // a valid sequence of more than one byte was met
};

}  // namespace quirva
