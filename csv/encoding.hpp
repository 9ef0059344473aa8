#pragma once
// The texts of CSV files: UTF-8, or Windows-1252 as spreadsheets save it, turned into the
// code page 437 of the data files, with the reason when a text has no such form.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "csv/csv_reader.hpp"

namespace quirva {

// How a UTF-8 sequence at the start of a text stands.
enum class Utf8 { character, overlong, no_character, malformed };
struct Utf8Sequence {
    Utf8 kind = Utf8::malformed;
    std::size_t length = 1;
    char32_t code_point = 0;
};
// The sequence at the start of a text that is not empty.
Utf8Sequence utf8_sequence(std::string_view text);

// How a file's bytes are read, UTF-8 or Windows-1252, is decided in text_reading.hpp.

// Bytes as hex, "C3 A9".
std::string hex_bytes(std::string_view bytes);

// A letter taken in its plain form (--transliterate): the letter as UTF-8, and the plain
// form stored for it.
struct PlainLetter {
    std::string letter;
    std::string_view plain;
};

// A CSV field in code page 437, or nullopt with the reason in `problem`. With
// `plain_letters`, a character without a code page 437 form that has a plain one (see
// transliteration.hpp) is stored so and noted there; without, the reason names
// --transliterate.
std::optional<std::string> to_cp437(std::string_view text, bool windows_1252,
                                    std::string& problem,
                                    std::vector<PlainLetter>* plain_letters = nullptr);

// A field of the file as it shows in a message: UTF-8, its line ends as spaces.
std::string one_line(std::string_view text, bool windows_1252);

}  // namespace quirva
