#pragma once
// The font of faithful PDFs: DejaVu Sans Mono (the file fontconfig matches for it), cut down
// once a run to the glyphs of code page 437 and made into the PDF objects of an embedded
// font, so that every PDF of the run copies the same bytes.
#include <cstdint>
#include <unordered_map>

#include "platform/printers/heavy/pdf_writer.hpp"

namespace quirva {

// The objects of the font are numbered from this one in every faithful PDF.
inline constexpr int faithful_font_first_object = 3;

struct FaithfulFont {
    // The font's measures, in units of its em.
    double units_per_em = 0;
    double cell = 0;       // the advance of "M", the width of a column
    double ascender = 0;   // from the top of a line to its baseline
    double descender = 0;  // below the baseline (negative)
    // The PDF objects of the font, numbered from `objects.first()`; the first of them is the
    // font to name in a page's resources.
    pdf_writer::ObjectBlock objects{faithful_font_first_object};
    // The glyph of each character of code page 437; 0 (.notdef) for any other.
    std::uint16_t ascii[128] = {};
    std::unordered_map<char32_t, std::uint16_t> others;
    double space_width = 0;  // the space's advance in thousandths of the em

    std::uint16_t glyph(char32_t c) const {
        if (c < 128) return ascii[c];
        auto found = others.find(c);
        return found == others.end() ? 0 : found->second;
    }
};

// The font, made at the first call of the run; nullptr when the font fontconfig gives for
// "DejaVu Sans Mono" has no TrueType outlines or lacks a character of code page 437
// (faithful PDFs then go through cairo and pango).
const FaithfulFont* faithful_font();

}  // namespace quirva
