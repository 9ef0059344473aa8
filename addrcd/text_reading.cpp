/*
 * Settles whether text is read as UTF-8 or Windows-1252, and words the reason for the user. Fields
 * come in one at a time with their row; each is walked as UTF-8, noting the first byte that does
 * not fit and passing the decoded characters to a plausibility check. The decision rests on what
 * was gathered so far, so it is asked for after the last field.
 */
#include "addrcd/text_reading.hpp"

#include "basic/cp437.hpp"

namespace quirva {

namespace {

// The code point of a valid UTF-8 sequence at the start of `text` and its length; length 0
// for an invalid one (a stray or missing continuation byte, an overlong form, a surrogate,
// a code point above U+10FFFF).
std::pair<char32_t, std::size_t> utf8_at(std::string_view text) {
    // The cast keeps bytes from 80 hex up from turning negative where char is signed. Byte 0 is
    // read without a check, so `text` must not be empty.
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    unsigned char lead = byte(0);
    if (lead < 0x80) return {lead, 1};
    std::size_t length = (lead & 0xE0) == 0xC0   ? 2
                         : (lead & 0xF0) == 0xE0 ? 3
                         : (lead & 0xF8) == 0xF0 ? 4
                                                 : 0;
    if (length == 0 || text.size() < length) return {0, 0};
    // The mask drops the length bits of the lead byte: 1F for two bytes, 0F for three, 07 for
    // four. C9 92 gives 9, then 240 + 12 hex, which is U+0252.
    char32_t code_point = lead & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k) {
        if ((byte(k) & 0xC0) != 0x80) return {0, 0};
        code_point = (code_point << 6) | (byte(k) & 0x3F);
    }
    // Indexed by length: the smallest code point that needs that many bytes. C0 80 decodes to 0,
    // below 80 hex, and is refused as overlong.
    static constexpr char32_t lowest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code_point < lowest[length] || (code_point >= 0xD800 && code_point <= 0xDFFF) ||
        code_point > 0x10FFFF) {
        return {0, 0};
    }
    return {code_point, length};
}

std::string hex_byte(unsigned char b) {
    static const char digits[] = "0123456789ABCDEF";
    return {digits[b >> 4], digits[b & 15]};
}

char lower_ascii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
}

}  // namespace

const char* encoding_name(TextEncoding encoding) {
    return encoding == TextEncoding::utf8 ? "UTF-8" : "Windows-1252";
}

// Case is ignored, so "UTF8" and "utf-8" are the same; any other spelling, one with spaces around
// it included, gives nullopt.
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
        auto [code_point, length] = utf8_at(field);
        if (length == 0) {
            if (!first_invalid_row_) {
                first_invalid_row_ = row;
                first_invalid_bytes_ = hex_byte(static_cast<unsigned char>(field[0]));
            }
            // One byte only, so that a valid sequence right behind a bad byte is still seen: in F8
            // C3 A9 the walk resumes at C3.
            field.remove_prefix(1);
            continue;
        }
        if (length > 1) multibyte_ = true;
        plausibility_.add(row, code_point);
        field.remove_prefix(length);
    }
}

TextReading ReadingChooser::decide(std::optional<TextEncoding> forced, bool byte_order_mark) const {
    // A forced encoding outranks all evidence, even a byte order mark.
    if (forced) return {*forced, "as --encoding asks", false};
    if (byte_order_mark) return {TextEncoding::utf8, "it starts with UTF-8's byte order mark"};
    if (first_invalid_row_) {
        if (multibyte_) {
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
    // Reached only when every byte fitted UTF-8. That alone proves little: C9 92 is one valid
    // letter, yet also two Windows-1252 characters.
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
