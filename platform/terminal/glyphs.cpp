#include "platform/terminal/glyphs.hpp"

#include <langinfo.h>
#include <strings.h>

#include <array>
#include <string>

#include "basic/cp437.hpp"

namespace quirva {

namespace {

// The ASCII stand-in of a glyph: lines become + - |, shades and blocks #, the rest ?.
char ascii_of(char32_t glyph) {
    if (glyph >= 0x20 && glyph < 0x7F) return static_cast<char>(glyph);
    if (glyph == 0x00A0) return ' ';  // no-break space
    switch (glyph) {
        case 0x2500:  // single and double horizontal lines
        case 0x2550:
            return '-';
        case 0x2502:  // single and double vertical lines
        case 0x2551:
            return '|';
        default:
            break;
    }
    if (glyph >= 0x2500 && glyph <= 0x257F) return '+';  // corners, tees and crossings
    if (glyph >= 0x2580 && glyph <= 0x2593) return '#';  // blocks and shades
    if (glyph == 0x25A0) return '#';                     // black square
    return '?';
}

struct GlyphTable {
    std::array<std::string, 256> utf8;
    std::array<std::string, 256> ascii;
    GlyphTable() {
        for (int b = 0; b < 256; ++b) {
            char32_t glyph = cp437_to_unicode(static_cast<std::uint8_t>(b));
            append_utf8(utf8[static_cast<std::size_t>(b)], glyph);
            ascii[static_cast<std::size_t>(b)] = std::string(1, ascii_of(glyph));
        }
    }
};

const GlyphTable& table() {
    static const GlyphTable t;
    return t;
}

}  // namespace

std::string_view glyph_bytes(std::uint8_t ch, Charset charset) {
    return charset == Charset::utf8 ? table().utf8[ch] : table().ascii[ch];
}

bool locale_is_utf8() {
    const char* codeset = nl_langinfo(CODESET);
    return codeset != nullptr &&
           (strcasecmp(codeset, "UTF-8") == 0 || strcasecmp(codeset, "UTF8") == 0);
}

}  // namespace quirva
