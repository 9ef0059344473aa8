#include "csv/plausible_utf8.hpp"

#include "basic/cp437.hpp"

namespace quirva {

namespace {

constexpr int latin = 0;
constexpr int not_a_letter = -1;
constexpr int never = -2;

// The alphabet of a character as a number: Latin, Greek, Cyrillic, Armenian, Hebrew and
// Arabic by their blocks, any other letter by its block of 128 code points.
int alphabet_of(char32_t c) {
    if (c < 0x80) return latin;
    if (c < 0xA0) return never;  // control characters of the C1 set
    if (c < 0xC0 || c == 0xD7 || c == 0xF7) return not_a_letter;
    if (c < 0x250) return latin;
    // The phonetic alphabet and the modifier letters: what C9 to CB followed by a
    // Windows-1252 sign (80 to BF) reads as.
    if (c < 0x300) return never;
    if (c < 0x370) return not_a_letter;  // combining accents (text written decomposed)
    if (c < 0x400) return 1;             // Greek
    if (c < 0x530) return 2;             // Cyrillic
    if (c < 0x590) return 3;             // Armenian
    if (c < 0x600) return 4;             // Hebrew
    if (c < 0x700 || (c >= 0x750 && c < 0x780)) return 5;  // Arabic
    if (c >= 0x1E00 && c < 0x1F00) return latin;
    if (c >= 0x1F00 && c < 0x2000) return 1;
    if (c >= 0x2000 && c < 0x2C00) return not_a_letter;  // punctuation, signs, lines, shapes
    if ((c >= 0x2C60 && c < 0x2C80) || (c >= 0xA720 && c < 0xA800)) return latin;
    if (c == 0xFEFF) return not_a_letter;
    return 16 + static_cast<int>(c >> 7);
}

}  // namespace

void Utf8Plausibility::add(long row, char32_t code_point) {
    // What code page 437 has (the Greek letters of its mathematics, Ω, Σ, µ) is what this
    // program's own export writes: always plausible.
    if (code_point >= 0x80 && unicode_to_cp437(code_point) >= 0) return;
    int alphabet = alphabet_of(code_point);
    if (alphabet == latin || alphabet == not_a_letter) return;
    if (alphabet == never) {
        if (!never_) never_ = Implausible{row, code_point};
        return;
    }
    auto [it, added] = alphabets_.try_emplace(alphabet, Seen{{row, code_point}, false});
    if (!added && it->second.first.row != row) it->second.second = true;
}

std::optional<Utf8Plausibility::Implausible> Utf8Plausibility::verdict() const {
    if (never_) return never_;
    std::optional<Implausible> first;
    for (const auto& [alphabet, seen] : alphabets_) {
        if (seen.second) continue;
        if (!first || seen.first.row < first->row) first = seen.first;
    }
    return first;
}

}  // namespace quirva
