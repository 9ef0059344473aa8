#include "csv/plausible_utf8.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quirva {
namespace {

// Rows of characters, the first row being the header.
std::optional<Utf8Plausibility::Implausible> verdict_of(const std::vector<std::u32string>& rows) {
    Utf8Plausibility check;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        for (char32_t c : rows[r]) check.add(static_cast<long>(r + 1), c);
    }
    return check.verdict();
}

TEST(PlausibleUtf8, RealTextKeepsToItsAlphabets) {
    const std::vector<std::vector<std::u32string>> plausible = {
        {U"code,name", U"A1,CAFÉ MÜLLER", U"A2,Nørregade", U"A3,Łódź"},
        {U"code,name", U"A1,Ελλάς", U"A2,Αθήνα"},  // Greek on two rows
        {U"code,name", U"A1,Ζ", U"A2,Иван", U"A3,Λ", U"A4,Пётр"},
        {U"code,name", U"A1,Café’s – “best”"},                 // punctuation is no alphabet
        {U"code,name", U"A1,Cafe\u0301"},                      // written decomposed
        {U"code,name", U"A1,PLAIN", U"A2,\u03A9MEGA \u03A3"},  // code page 437's Greek
    };
    for (const auto& rows : plausible) EXPECT_EQ(verdict_of(rows), std::nullopt);
}

TEST(PlausibleUtf8, MisreadWindows1252IsNot) {
    // C9 92, "É’" in Windows-1252, read as UTF-8.
    auto v = verdict_of({U"code,name", U"A1,PLAIN", U"A2,CAF\u0252S"});
    ASSERT_TRUE(v);
    EXPECT_EQ(v->row, 3);
    EXPECT_EQ(v->code_point, U'\u0252');
    // Twice is no better: no customer list holds phonetic letters.
    EXPECT_TRUE(verdict_of({U"code,name", U"A1,CAF\u0252S", U"A2,CAF\u0252S"}));
    // "Â" and a Windows-1252 sign from 80 to 9F read as a C1 control.
    EXPECT_TRUE(verdict_of({U"code,name", U"A1,x\u0080"}));
    // One row in an alphabet no other row uses ("Ð•" read as UTF-8 is Cyrillic Е).
    v = verdict_of({U"code,name", U"A1,SMITH", U"A2,\u0415D", U"A3,JONES"});
    ASSERT_TRUE(v);
    EXPECT_EQ(v->row, 3);
    EXPECT_EQ(v->code_point, U'\u0415');
}

}  // namespace
}  // namespace quirva
