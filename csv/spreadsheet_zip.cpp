/*
 * Splits a typed code at its first hyphen, pads a short first part to five digits, and declines
 * any other shape.
 */
#include "csv/spreadsheet_zip.hpp"

#include <algorithm>

namespace quirva {

namespace {

bool all_digits(std::string_view text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

std::optional<std::string> zip_with_leading_zeros(std::string_view typed) {
    std::size_t first = typed.find_first_not_of(' ');
    if (first == std::string_view::npos) return std::nullopt;
    std::string_view zip = typed.substr(first, typed.find_last_not_of(' ') - first + 1);
    std::string_view head = zip.substr(0, zip.find('-'));
    std::string_view tail = zip.substr(head.size());  // "" or "-" and the extension
    // Five digits are declined as well, so the first part has 1 to 4 here and the padding below
    // adds 4 to 1 zeros: "501" gets 5 - 3 = 2.
    if (head.size() > 4 || !all_digits(head)) return std::nullopt;
    if (!tail.empty() && (tail.size() != 5 || !all_digits(tail.substr(1)))) return std::nullopt;
    return std::string(5 - head.size(), '0') + std::string(head) + std::string(tail);
}

}  // namespace quirva
