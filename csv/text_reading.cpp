/*
 * Gathers evidence from a file's bytes, field by field, and then turns it into one encoding with a
 * reason in words. The second step judges only the fields added before it, so it belongs after the
 * last one. Valid sequences go on to the plausibility check, whose verdict counts both in files
 * with invalid bytes and in files without.
 */
#include "csv/text_reading.hpp"

#include "basic/cp437.hpp"
#include "csv/encoding.hpp"

namespace quirva {

namespace {

// Bytes outside A to Z pass unchanged, whatever the locale.
char lower_ascii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
}

}  // namespace

const char* encoding_name(TextEncoding encoding) {
    return encoding == TextEncoding::utf8 ? "UTF-8" : "Windows-1252";
}

std::optional<TextEncoding> encoding_named(std::string_view name) {
    std::string key;
    for (char c : name) key += lower_ascii(c);
    if (key == "utf-8" || key == "utf8") return TextEncoding::utf8;
    if (key == "windows-1252" || key == "cp1252" || key == "windows1252") {
        return TextEncoding::windows_1252;
    }
    return std::nullopt;
}

void ReadingChooser::add(long row, std::string_view field) {
    while (!field.empty()) {
        Utf8Sequence s = utf8_sequence(field);
        if (s.kind != Utf8::character) {
            if (!first_invalid_row_) {
                first_invalid_row_ = row;
                first_invalid_bytes_ = hex_bytes(field.substr(0, 1));
            }
            // Going on by a single byte finds a valid sequence that starts right after a bad byte.
            // In C0 AF, C0 is noted and AF is then tried alone.
            field.remove_prefix(1);
            continue;
        }
        if (s.length > 1) multibyte_ = true;
        plausibility_.add(row, s.code_point);
        field.remove_prefix(s.length);
    }
}

TextReading ReadingChooser::decide(std::optional<TextEncoding> forced, bool byte_order_mark) const {
    // The order matters: a forced choice wins over the mark, and the mark over the evidence, so in
    // both cases invalid bytes go unmentioned here.
    if (forced) return {*forced, "as --encoding asks", false};
    if (byte_order_mark) return {TextEncoding::utf8, "it starts with UTF-8's byte order mark"};
    if (first_invalid_row_) {
        // Beside bytes that are no UTF-8, sequences that read as plausible letters say the
        // file mixes two encodings; implausible ones ("ɒ" for "É’") are Windows-1252 too.
        if (multibyte_ && !plausibility_.verdict()) {
            return {TextEncoding::utf8,
                    "it holds UTF-8 characters, though not only: row " +
                        std::to_string(*first_invalid_row_) + " holds the byte " +
                        first_invalid_bytes_ + ", which is no UTF-8",
                    true};
        }
        return {TextEncoding::windows_1252,
                "it is not UTF-8: row " + std::to_string(*first_invalid_row_) + " holds the byte " +
                    first_invalid_bytes_,
                false};
    }
    if (auto odd = plausibility_.verdict()) {
        std::string letter;
        append_utf8(letter, odd->code_point);
        return {TextEncoding::windows_1252,
                "as UTF-8, row " + std::to_string(odd->row) + " would hold \"" + letter +
                    "\", a letter unlike the rest of the file",
                false};
    }
    return {TextEncoding::utf8, "", false};
}

}  // namespace quirva
