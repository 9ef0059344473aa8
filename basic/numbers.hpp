#pragma once
// The number and text rules every screen, file and printout shares.
#include <string>
#include <string_view>

namespace quirva {

// The decimal number a text begins with after leading spaces; 0 when it begins with none.
// "3x" gives 3, ".0775" gives 0.0775, "-2.5e" gives -2.5, "" and "abc" give 0.
double numeric_value(std::string_view text);

// A number turned into text for storing: a leading space (or the minus sign), no trailing
// space, not rounded to cents. 42 gives " 42", -1.5 gives "-1.5", 0.999 gives " 0.999".
std::string number_text(double value);

// A number written as a number to the screen or the printer: number_text and one trailing
// space. 53 gives " 53 ".
std::string number_print(double value);

// number_print of a whole number, made without a double: the counters of the long loops
// (records searched, sorted, printed) are drawn once a record. 7 gives " 7 ", -3 "-3 ".
class WholeNumberPrint {
public:
    explicit WholeNumberPrint(long value);
    std::string_view text() const { return {chars_, size_}; }

private:
    char chars_[24];
    std::size_t size_ = 0;
};

// The money pattern "###,###.##": ten positions, right-aligned, commas between groups of
// three, two decimals rounded half up on the decimal digits, the minus sign taking a digit
// position; a value that needs more positions is written whole, preceded by "%".
std::string money_pattern(double value);

// A value used as a record number, copy count or other whole number: rounded half to even.
long whole_number(double value);

// A value rounded to cents, half up on the decimal digits (used for the discount amount).
double round_to_cents(double value);

}  // namespace quirva
