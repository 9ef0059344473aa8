/*
 * Checks what glyph_bytes returns for chosen code page 437 bytes in both character sets, then
 * sweeps all 256 bytes in ASCII.
 */
#include "platform/terminal/glyphs.hpp"

#include <gtest/gtest.h>

namespace quirva {
namespace {

TEST(TerminalGlyphs, Cp437AsUtf8AndAsAscii) {
    struct Case {
        std::uint8_t ch;
        const char* utf8;
        const char* ascii;
    };
    // Byte 0 is expected as a space, so that an empty cell still fills its column.
    const Case cases[] = {
        {'A', "A", "A"},      {201, "╔", "+"}, {205, "═", "-"}, {187, "╗", "+"}, {186, "║", "|"},
        {200, "╚", "+"},      {188, "╝", "+"}, {204, "╠", "+"}, {185, "╣", "+"}, {176, "░", "#"},
        {178, "▓", "#"},      {219, "█", "#"}, {179, "│", "|"}, {196, "─", "-"}, {218, "┌", "+"},
        {217, "┘", "+"},      {130, "é", "?"}, {156, "£", "?"}, {0, " ", " "},   {1, "☺", "?"},
        {255, "\u00A0", " "}, {127, "⌂", "?"},
    };
    for (const Case& c : cases) {
        // The cast to int makes a failure print the byte as a number, not as a character.
        EXPECT_EQ(glyph_bytes(c.ch, Charset::utf8), c.utf8) << int(c.ch);
        EXPECT_EQ(glyph_bytes(c.ch, Charset::ascii), c.ascii) << int(c.ch);
    }
    for (int b = 0; b < 256; ++b) {
        auto ascii = glyph_bytes(static_cast<std::uint8_t>(b), Charset::ascii);
        // The size is asserted, not just expected, because the next checks read ascii[0], which an
        // empty view does not have.
        ASSERT_EQ(ascii.size(), 1u);
        EXPECT_GE(static_cast<unsigned char>(ascii[0]), 0x20) << "byte " << b;
        EXPECT_LT(static_cast<unsigned char>(ascii[0]), 0x7F) << "byte " << b;
    }
}

}  // namespace
}  // namespace quirva
