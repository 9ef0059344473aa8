#include "basic/numbers.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace quirva {

double numeric_value(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    std::string digits;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) digits += text[i++];
    bool any_digit = false;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
        digits += text[i++];
        any_digit = true;
    }
    if (i < text.size() && text[i] == '.') {
        digits += text[i++];
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
            digits += text[i++];
            any_digit = true;
        }
    }
    if (!any_digit) return 0.0;
    // An exponent only counts when digits follow it ("2e" is 2, "2e3" is 2000).
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        std::size_t j = i + 1;
        std::string exponent = "e";
        if (j < text.size() && (text[j] == '-' || text[j] == '+')) exponent += text[j++];
        std::size_t first = j;
        while (j < text.size() && j - first < 4 && text[j] >= '0' && text[j] <= '9') {
            exponent += text[j++];
        }
        if (j > first) digits += exponent;
    }
    double value = std::strtod(digits.c_str(), nullptr);
    if (!std::isfinite(value)) return 0.0;
    return value;
}

namespace {

// The shortest of up to 15 significant digits that names the value, without exponent
// for ordinary magnitudes: what a person would type for it.
std::string plain_digits(double magnitude) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.15g", magnitude);
    std::string s = buffer;
    if (s.find('e') != std::string::npos && magnitude < 1e15 && magnitude >= 1e-5) {
        std::snprintf(buffer, sizeof buffer, "%.15f", magnitude);
        s = buffer;
        if (s.find('.') != std::string::npos) {
            while (!s.empty() && s.back() == '0') s.pop_back();
            if (!s.empty() && s.back() == '.') s.pop_back();
        }
    }
    return s;
}

}  // namespace

std::string number_text(double value) {
    if (value == 0.0 || !std::isfinite(value)) return " 0";
    std::string digits = plain_digits(std::fabs(value));
    return (value < 0 ? "-" : " ") + digits;
}

std::string number_print(double value) {
    return number_text(value) + " ";
}

WholeNumberPrint::WholeNumberPrint(long value) {
    char digits[24];
    std::size_t n = 0;
    // Negated digit by digit, so that the lowest long needs no special case.
    long rest = value;
    do {
        long digit = rest % 10;
        digits[n++] = static_cast<char>('0' + (digit < 0 ? -digit : digit));
        rest /= 10;
    } while (rest != 0);
    chars_[size_++] = value < 0 ? '-' : ' ';
    while (n > 0) chars_[size_++] = digits[--n];
    chars_[size_++] = ' ';
}

namespace {

// Decimal digits of |value| rounded half up at two decimals, taken from its 15-digit decimal
// form so that 2.675 (stored a hair below) still rounds to 2.68.
// With towards_plus, a negative value's exact half cent rounds towards zero (floor of x + 0.5);
// otherwise halves round away from zero.
void cents_digits(double value, std::string& integer_part, std::string& fraction,
                  bool towards_plus = false) {
    // The 15 significant digits of |value| (d.dddddddddddddde+XX): the decimal digits the
    // rounding works on.
    char buffer[64];
    auto written = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value),
                                 std::chars_format::scientific, 14);
    std::string_view sci(buffer, static_cast<std::size_t>(written.ptr - buffer));
    std::size_t e = sci.find('e');
    std::string digits;
    digits += sci[0];
    if (e > 2) digits.append(sci.substr(2, e - 2));
    int exponent = 0;
    std::from_chars(sci.data() + e + 1 + (sci[e + 1] == '+' ? 1 : 0), sci.data() + sci.size(),
                    exponent);
    // Digit k of `digits` stands for 10^(exponent - k).
    auto digit_at = [&](int power) -> char {
        int k = exponent - power;
        return k >= 0 && k < static_cast<int>(digits.size()) ? digits[static_cast<std::size_t>(k)]
                                                             : '0';
    };
    std::string whole;
    for (int power = std::max(exponent, 0); power >= 0; --power) whole += digit_at(power);
    int cents = (digit_at(-1) - '0') * 10 + (digit_at(-2) - '0');
    bool up = digit_at(-3) >= '5';
    if (up && towards_plus && value < 0 && digit_at(-3) == '5') {
        // An exact half cent of a negative value rounds towards zero.
        bool exact_half = true;
        for (int power = -4; exponent - power < static_cast<int>(digits.size()); --power) {
            if (digit_at(power) != '0') exact_half = false;
        }
        if (exact_half) up = false;
    }
    if (up) ++cents;
    if (cents == 100) {
        cents = 0;
        // Carry into the whole part.
        int k = static_cast<int>(whole.size()) - 1;
        while (k >= 0) {
            if (whole[k] == '9') {
                whole[k] = '0';
                --k;
            } else {
                ++whole[k];
                break;
            }
        }
        if (k < 0) whole.insert(whole.begin(), '1');
    }
    integer_part = whole;
    fraction = {static_cast<char>('0' + cents / 10), static_cast<char>('0' + cents % 10)};
}

}  // namespace

std::string money_pattern(double value) {
    if (!std::isfinite(value)) {
        std::string result = "%";
        result += number_text(value);
        return result;
    }
    std::string whole, fraction;
    cents_digits(value, whole, fraction);
    bool negative = value < 0 && (whole != "0" || fraction != "00");
    std::string grouped;
    int count = 0;
    for (int k = static_cast<int>(whole.size()) - 1; k >= 0; --k) {
        grouped.insert(grouped.begin(), whole[k]);
        if (++count % 3 == 0 && k > 0) grouped.insert(grouped.begin(), ',');
    }
    std::string text;
    if (negative) text += '-';
    text += grouped;
    text += '.';
    text += fraction;
    std::string result(text.size() > 10 ? std::string("%") : std::string(10 - text.size(), ' '));
    result += text;
    return result;
}

long whole_number(double value) {
    if (!std::isfinite(value)) return 0;
    if (value > 2e9) return 2000000000L;
    if (value < -2e9) return -2000000000L;
    return static_cast<long>(std::nearbyint(value));  // default rounding: half to even
}

double round_to_cents(double value) {
    std::string whole, fraction;
    cents_digits(value, whole, fraction, true);
    double magnitude = std::strtod((whole + "." + fraction).c_str(), nullptr);
    return value < 0 ? -magnitude : magnitude;
}

}  // namespace quirva
