/*
 * Feeds rows to a chooser, each as a single field, and checks the encoding, the exact words of the
 * reason and the mixed flag. The first test lets the bytes alone decide. The second covers mixed
 * bytes, a forced encoding, the byte order mark and the names of the option.
 */
#include "csv/text_reading.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace quirva {
namespace {

// Rows count from 1 with the header as row 1, so the second row of data is row 3 in the reasons.
TextReading reading_of(const std::vector<std::string>& rows,
                       std::optional<TextEncoding> forced = std::nullopt, bool bom = false) {
    ReadingChooser chooser;
    for (std::size_t r = 0; r < rows.size(); ++r) chooser.add(static_cast<long>(r + 1), rows[r]);
    return chooser.decide(forced, bom);
}

TEST(TextReading, Utf8OnlyWhenPlausible) {
    const struct {
        std::vector<std::string> rows;
        TextEncoding encoding;
        const char* why;
    } cases[] = {
        {{"code,name", "A,PLAIN"}, TextEncoding::utf8, ""},
        {{"code,name", "A,CAF\xC3\x89 M\xC3\x9CLLER", "B,N\xC3\xB8rregade"},
         TextEncoding::utf8,
         ""},
        // "CAFÉ’S" saved as Windows-1252 is valid UTF-8 for "CAFɒS".
        {{"code,name", "A,CAF\xC9\x92S"},
         TextEncoding::windows_1252,
         "as UTF-8, row 2 would hold \"\xC9\x92\", a letter unlike the rest of the file"},
        {{"code,name", "A,X", "B,Caf\xE9"},
         TextEncoding::windows_1252,
         "it is not UTF-8: row 3 holds the byte E9"},
        // "CAFÉ’S" beside "Nørregade", both Windows-1252: the one sequence that is valid
        // UTF-8 reads as no plausible letter, so the file is not taken as mixed.
        {{"code,name", "A,CAF\xC9\x92S", "B,N\xF8rregade"},
         TextEncoding::windows_1252,
         "it is not UTF-8: row 3 holds the byte F8"},
        // An overlong form is no UTF-8 either.
        {{"code,name", "A,\xC0\xAF"},
         TextEncoding::windows_1252,
         "it is not UTF-8: row 2 holds the byte C0"},
    };
    for (const auto& c : cases) {
        TextReading r = reading_of(c.rows);
        EXPECT_EQ(r.encoding, c.encoding) << c.rows.back();
        EXPECT_EQ(r.why, c.why) << c.rows.back();
        // Invalid bytes alone do not make a file mixed: a plausible character of several bytes has
        // to stand beside them.
        EXPECT_FALSE(r.mixed);
    }
}

TEST(TextReading, MixedForcedAndByteOrderMark) {
    // C3 A9 is a valid é, plausible since code page 437 has it, while the E9 at the end of row 3
    // starts a sequence that never finishes.
    TextReading mixed = reading_of({"code,name", "A,Caf\xC3\xA9", "B,Caf\xE9"});
    EXPECT_TRUE(mixed.mixed);
    EXPECT_EQ(mixed.encoding, TextEncoding::utf8);
    EXPECT_EQ(mixed.why,
              "it holds UTF-8 characters, though not only: row 3 holds the byte E9, "
              "which is no UTF-8");
    // Left to themselves these bytes are taken as Windows-1252, as the test above shows, so UTF-8
    // comes from the argument here.
    TextReading forced = reading_of({"code,name", "A,CAF\xC9\x92S"}, TextEncoding::utf8);
    EXPECT_EQ(forced.encoding, TextEncoding::utf8);
    EXPECT_EQ(forced.why, "as --encoding asks");
    EXPECT_EQ(reading_of({"code,name", "A,CAF\xC9\x92S"}, std::nullopt, true).encoding,
              TextEncoding::utf8);
    EXPECT_EQ(encoding_named("UTF-8"), TextEncoding::utf8);
    EXPECT_EQ(encoding_named("Windows-1252"), TextEncoding::windows_1252);
    EXPECT_EQ(encoding_named("latin1"), std::nullopt);
}

}  // namespace
}  // namespace quirva
