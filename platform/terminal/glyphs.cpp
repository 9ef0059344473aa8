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

char acs_name_of(std::uint8_t ch) {
    const char32_t glyph = cp437_to_unicode(ch);
    // Box drawing U+2500 to U+256C by the lines they have towards each side.
    struct Named {
        char32_t glyph;
        char name;
    };
    static constexpr Named names[] = {
        {0x2500, 'q'}, {0x2550, 'q'},                                // horizontal
        {0x2502, 'x'}, {0x2551, 'x'},                                // vertical
        {0x250C, 'l'}, {0x2552, 'l'}, {0x2553, 'l'}, {0x2554, 'l'},  // top left
        {0x2510, 'k'}, {0x2555, 'k'}, {0x2556, 'k'}, {0x2557, 'k'},  // top right
        {0x2514, 'm'}, {0x2558, 'm'}, {0x2559, 'm'}, {0x255A, 'm'},  // bottom left
        {0x2518, 'j'}, {0x255B, 'j'}, {0x255C, 'j'}, {0x255D, 'j'},  // bottom right
        {0x251C, 't'}, {0x255E, 't'}, {0x255F, 't'}, {0x2560, 't'},  // tee pointing right
        {0x2524, 'u'}, {0x2561, 'u'}, {0x2562, 'u'}, {0x2563, 'u'},  // tee pointing left
        {0x252C, 'w'}, {0x2564, 'w'}, {0x2565, 'w'}, {0x2566, 'w'},  // tee pointing down
        {0x2534, 'v'}, {0x2567, 'v'}, {0x2568, 'v'}, {0x2569, 'v'},  // tee pointing up
        {0x253C, 'n'}, {0x256A, 'n'}, {0x256B, 'n'}, {0x256C, 'n'},  // crossing
        {0x2591, 'a'}, {0x2592, 'a'}, {0x2593, 'a'},                 // shades: checker board
        {0x2588, '0'},                                               // full block
        {0x00B0, 'f'}, {0x00B1, 'g'}, {0x2264, 'y'}, {0x2265, 'z'},  // degree, plus-minus, <= >=
        {0x03C0, '{'}, {0x00A3, '}'}, {0x00B7, '~'}, {0x2219, '~'},  // pi, pound, dots
    };
    for (const Named& n : names) {
        if (n.glyph == glyph) return n.name;
    }
    return 0;
}

bool locale_is_utf8() {
    const char* codeset = nl_langinfo(CODESET);
    return codeset != nullptr &&
           (strcasecmp(codeset, "UTF-8") == 0 || strcasecmp(codeset, "UTF8") == 0);
}

}  // namespace quirva
