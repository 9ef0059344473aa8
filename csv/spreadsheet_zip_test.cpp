/*
 * Runs a table of typed codes through the padding and compares each result with the expected one.
 */
#include "csv/spreadsheet_zip.hpp"

#include <gtest/gtest.h>

namespace quirva {
namespace {

TEST(SpreadsheetZip, LeadingZerosAreGivenBack) {
    const struct {
        const char* typed;
        // Where this is nullopt the function declines: "02110" already has five digits, "-1234"
        // has an empty first part, and "21 10" keeps its inner space, which is no digit.
        std::optional<std::string> padded;
    } cases[] = {
        {"2110", "02110"},
        {"501", "00501"},
        {"1", "00001"},
        {" 2110 ", "02110"},
        {"2110-1234", "02110-1234"},
        {"501-0001", "00501-0001"},
        // Left for the check to take or refuse as typed.
        {"02110", std::nullopt},
        {"62701", std::nullopt},
        {"02110-1234", std::nullopt},
        {"123456789", std::nullopt},
        {"2110-123", std::nullopt},
        {"2110-", std::nullopt},
        {"-1234", std::nullopt},
        {"21 10", std::nullopt},
        {"211O", std::nullopt},
        {"2110.0", std::nullopt},
        {"", std::nullopt},
        {"   ", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(zip_with_leading_zeros(c.typed), c.padded) << '"' << c.typed << '"';
    }
}

}  // namespace
}  // namespace quirva
