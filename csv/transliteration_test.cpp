/*
 * Checks the plain forms from two sides: a table of chosen characters with their exact forms, and
 * a sweep over a range that holds each form it finds to general rules.
 */
#include "csv/transliteration.hpp"

#include <gtest/gtest.h>

#include "basic/cp437.hpp"

namespace quirva {
namespace {

TEST(Transliteration, NearestPlainLetters) {
    const struct {
        char32_t code_point;
        std::optional<std::string_view> plain;
    } cases[] = {
        {U'ø', "o"},   {U'Ø', "O"},          {U'ł', "l"},           {U'Ł', "L"},  {U'œ', "oe"},
        {U'Œ', "OE"},  {U'š', "s"},          {U'Š', "S"},           {U'ž', "z"},  {U'č', "c"},
        {U'ő', "o"},   {U'ț', "t"},          {U'Ã', "A"},           {U'Þ', "TH"}, {U'ð', "d"},
        {U'ạ', "a"},   {U'’', "'"},          {U'“', "\""},          {U'–', "-"},  {U'…', "..."},
        {U'€', "EUR"}, {U'Ж', std::nullopt}, {U'中', std::nullopt},
    };
    for (const auto& c : cases) {
        // The cast makes a failure name the code point as a number.
        EXPECT_EQ(plain_form(c.code_point), c.plain) << static_cast<long>(c.code_point);
    }
}

// Every plain form is there for a character code page 437 lacks, and is itself ASCII.
TEST(Transliteration, OnlyForCharactersCodePage437Lacks) {
    // The sweep runs from A0 to 21FF. A character without a plain form is passed over, so a form
    // that is lacking shows only in the table above.
    for (char32_t c = 0xA0; c < 0x2200; ++c) {
        std::optional<std::string_view> plain = plain_form(c);
        if (!plain) continue;
        EXPECT_LT(unicode_to_cp437(c), 0) << static_cast<long>(c);
        for (char b : *plain) EXPECT_TRUE(b >= 32 && b < 127) << static_cast<long>(c);
    }
    EXPECT_EQ(plain_form(U'é'), std::nullopt);  // code page 437 has it
}

}  // namespace
}  // namespace quirva
