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

// A file is read as Windows-1252 only when nothing in it looks like UTF-8: some bytes are
// not UTF-8 and no sequence of several bytes is (well formed or not). A file that mixes the
// two is refused row by row rather than guessed at.
bool is_windows_1252(const std::vector<CsvRow>& rows, bool byte_order_mark);

// Bytes as hex, "C3 A9".
std::string hex_bytes(std::string_view bytes);

// A CSV field in code page 437, or nullopt with the reason in `problem`.
std::optional<std::string> to_cp437(std::string_view text, bool windows_1252,
                                    std::string& problem);

// A field of the file as it shows in a message: UTF-8, its line ends as spaces.
std::string one_line(std::string_view text, bool windows_1252);

}  // namespace quirva
