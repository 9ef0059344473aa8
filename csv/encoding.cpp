/*
 * Decodes UTF-8 or Windows-1252 text one character at a time and either stores it as code page 437
 * or makes it fit to show on one line. to_cp437() is strict: the first character it cannot store
 * ends the conversion with a message. one_line() accepts everything and puts a replacement
 * character where the bytes cannot be read. Both rely on utf8_sequence() to judge the bytes and to
 * say how far to advance.
 */
#include "csv/encoding.hpp"

#include "basic/cp437.hpp"
#include "csv/transliteration.hpp"

namespace quirva {

namespace {

// The characters of Windows-1252 from 0x80 to 0x9F; 0 where it has none. From 0xA0 it is
// Latin-1, the first 256 code points.
constexpr char32_t windows_1252_high[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

}  // namespace

// Judges only the sequence at the start of the text, which must not be empty. A stray continuation
// byte, an impossible lead byte or a sequence cut off by the end gives the default result.
Utf8Sequence utf8_sequence(std::string_view text) {
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    unsigned char lead = byte(0);
    if (lead < 0x80) return {Utf8::character, 1, lead};
    std::size_t length = (lead & 0xE0) == 0xC0   ? 2
                         : (lead & 0xF0) == 0xE0 ? 3
                         : (lead & 0xF8) == 0xF0 ? 4
                                                 : 0;
    if (length == 0 || text.size() < length) return {};
    // The mask keeps the lead byte's payload: 5 bits for length 2, 4 for 3, 3 for 4. For C3 A9
    // that is 3, and the loop makes it (3 << 6) | 0x29 = 0xE9.
    char32_t code_point = lead & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k) {
        if ((byte(k) & 0xC0) != 0x80) return {};
        code_point = (code_point << 6) | (byte(k) & 0x3F);
    }
    // Indexed by length, the smallest code point that needs that many bytes. C0 AF decodes to
    // 0x2F, below 0x80, and so is overlong.
    static constexpr char32_t lowest[] = {0, 0, 0x80, 0x800, 0x10000};
    // A character written in more bytes than it needs (C0 AF for "/") is the classic way
    // past a check that looks at the bytes; it is never taken for the character.
    if (code_point < lowest[length]) return {Utf8::overlong, length, code_point};
    // Surrogates and values past the last code point are well formed as bits but name no
    // character; F4 90 80 80 gives 0x110000.
    if ((code_point >= 0xD800 && code_point <= 0xDFFF) || code_point > 0x10FFFF) {
        return {Utf8::no_character, length, code_point};
    }
    return {Utf8::character, length, code_point};
}

std::string hex_bytes(std::string_view bytes) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (char c : bytes) {
        // Without the unsigned cast a byte from 0x80 up could be negative and index outside the
        // digits.
        auto b = static_cast<unsigned char>(c);
        if (!out.empty()) out += ' ';
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

// On failure nothing of the converted text is returned, but `plain_letters` may already hold
// replacements made before the failing character. On success `problem` is left untouched.
std::optional<std::string> to_cp437(std::string_view text, bool windows_1252, std::string& problem,
                                    std::vector<PlainLetter>* plain_letters) {
    std::string out;
    while (!text.empty()) {
        char32_t code_point = 0;
        std::size_t length = 1;
        if (windows_1252) {
            auto b = static_cast<unsigned char>(text[0]);
            code_point = b >= 0x80 && b < 0xA0 ? windows_1252_high[b - 0x80] : b;
            if (code_point == 0) {
                problem = "The byte " + hex_bytes(text.substr(0, 1)) +
                          " is no character of Windows-1252.";
                return std::nullopt;
            }
        } else {
            Utf8Sequence s = utf8_sequence(text);
            length = s.length;
            std::string bytes = hex_bytes(text.substr(0, length));
            switch (s.kind) {
                case Utf8::malformed:
                    problem = "It is not UTF-8 text: the byte " + bytes + " starts no character.";
                    return std::nullopt;
                case Utf8::overlong:
                    problem = "It is not UTF-8 text: the bytes " + bytes +
                              " are an overlong form, which is never taken.";
                    return std::nullopt;
                case Utf8::no_character:
                    problem = "It is not UTF-8 text: the bytes " + bytes + " are no character.";
                    return std::nullopt;
                case Utf8::character:
                    break;
            }
            code_point = s.code_point;
        }
        // Tested before the code page lookup, so control characters are refused whatever that
        // lookup would return for them.
        if (code_point < 32 || code_point == 127) {
            problem = code_point == '\n' || code_point == '\r'
                          ? "A record field cannot hold a line break."
                          : "A record field cannot hold a control character.";
            return std::nullopt;
        }
        int byte = unicode_to_cp437(code_point);
        if (byte < 0) {
            std::string shown;
            append_utf8(shown, code_point);
            // Looked up even when replacement is not asked for, so that the message below can name
            // the plain form on offer.
            std::optional<std::string_view> plain = plain_form(code_point);
            if (plain && plain_letters) {
                plain_letters->push_back({shown, *plain});
                // Appended without conversion, so a plain form must already consist of bytes valid
                // in code page 437.
                out += *plain;
                text.remove_prefix(length);
                continue;
            }
            problem = "The character \"" + shown + "\" has no code page 437 form";
            if (plain) {
                problem += "; --transliterate stores it as \"" + std::string(*plain) + "\".";
            } else {
                // Reached only when there is no plain form; the longer wording is used when the
                // caller had asked for one.
                problem += plain_letters ? ", nor a plain one." : ".";
            }
            return std::nullopt;
        }
        out += static_cast<char>(byte);
        text.remove_prefix(length);
    }
    return out;
}

// An overlong form or a surrogate becomes one replacement character for its whole length. CR LF
// becomes two spaces, and other control characters such as a tab pass through.
std::string one_line(std::string_view text, bool windows_1252) {
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        char32_t code_point = U'\uFFFD';
        std::size_t length = 1;
        if (windows_1252) {
            auto b = static_cast<unsigned char>(text[i]);
            code_point = b >= 0x80 && b < 0xA0 ? windows_1252_high[b - 0x80] : b;
        } else {
            Utf8Sequence s = utf8_sequence(text.substr(i));
            length = s.length;
            if (s.kind == Utf8::character) code_point = s.code_point;
        }
        if (code_point == '\n' || code_point == '\r') code_point = ' ';
        // In Windows-1252 a 0 marks a byte the table has no character for, such as 0x81; in UTF-8
        // it is a real zero byte and is kept.
        if (code_point == 0 && windows_1252) code_point = U'\uFFFD';
        append_utf8(out, code_point);
        // The loop ends only if the length is at least 1, for unreadable bytes too.
        i += length;
    }
    return out;
}

}  // namespace quirva
