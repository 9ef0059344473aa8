/*
 * Builds, once per process, the embedded font of the faithful PDF: a cut of the system's monospace
 * font holding the characters of CP437, together with the PDF objects that describe it. make_font
 * finds the file through fontconfig, cuts it with HarfBuzz, reads glyph numbers and measures back
 * from the cut, and writes five linked objects. When a step it checks fails it returns null
 * instead of a partial font, and faithful_font passes that null on to its caller. Glyph numbers
 * belong to the cut and not to the font file it came from, so the glyph tables, widths and CMap
 * must come from the same cut.
 */
#include "platform/printers/heavy/faithful_font.hpp"

#include <fontconfig/fontconfig.h>
#include <hb-ot.h>
#include <hb-subset.h>
#include <hb.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "basic/cp437.hpp"

namespace quirva {

namespace {

// A request, not a guarantee: fontconfig answers with its nearest match, which can be another
// family. That is why make_font checks the outlines and characters of whatever it is given.
constexpr const char* font_family = "DejaVu Sans Mono";

// One deleter with an overload for each HarfBuzz type. These objects are reference counted, so
// destroying one gives up our reference, and a face keeps its blob alive by a reference of its
// own.
struct HbDestroy {
    void operator()(hb_blob_t* b) const { hb_blob_destroy(b); }
    void operator()(hb_face_t* f) const { hb_face_destroy(f); }
    void operator()(hb_font_t* f) const { hb_font_destroy(f); }
    void operator()(hb_subset_input_t* i) const { hb_subset_input_destroy(i); }
};
using Blob = std::unique_ptr<hb_blob_t, HbDestroy>;
using Face = std::unique_ptr<hb_face_t, HbDestroy>;
using HbFont = std::unique_ptr<hb_font_t, HbDestroy>;
using SubsetInput = std::unique_ptr<hb_subset_input_t, HbDestroy>;

// The index picks a face within a font collection file and stays 0 when fontconfig names none.
// monospace feeds the fixed-pitch flag of the font descriptor.
struct MatchedFont {
    std::string file;
    int index = 0;
    bool monospace = false;
};

// The file fontconfig gives for the family, as pango would have been given it.
std::optional<MatchedFont> matched_font() {
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(font_family));
    if (!pattern) return std::nullopt;
    // Both substitutions have to come before FcFontMatch: they apply the user's configuration and
    // fill in the properties the name leaves open.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    if (!match) return std::nullopt;
    std::optional<MatchedFont> found;
    FcChar8* file = nullptr;
    if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file) {
        // The file string belongs to the match pattern, so it is copied into the result before
        // FcPatternDestroy below frees it.
        found = MatchedFont{reinterpret_cast<const char*>(file), 0, false};
        FcPatternGetInteger(match, FC_INDEX, 0, &found->index);
        // Starts as proportional, so a font that states no spacing is not marked monospace.
        int spacing = FC_PROPORTIONAL;
        found->monospace = FcPatternGetInteger(match, FC_SPACING, 0, &spacing) == FcResultMatch &&
                           spacing == FC_MONO;
    }
    FcPatternDestroy(match);
    return found;
}

// The view points into the blob kept by holder and is valid until holder is reset or destroyed.
// Calling again with the same holder ends the earlier view. A table the font lacks gives an empty
// view.
std::string_view table_of(hb_face_t* face, hb_tag_t tag, Blob& holder) {
    holder.reset(hb_face_reference_table(face, tag));
    unsigned int length = 0;
    const char* data = hb_blob_get_data(holder.get(), &length);
    return {data, length};
}

// Font tables are big-endian and these values signed: the bytes FF 38 make 65336, which the cast
// to 16 bits turns into -200. An offset that does not leave two bytes reads as 0.
int int16_at(std::string_view table, std::size_t offset) {
    if (offset + 2 > table.size()) return 0;
    auto value = static_cast<std::uint16_t>((static_cast<unsigned char>(table[offset]) << 8) |
                                            static_cast<unsigned char>(table[offset + 1]));
    return static_cast<std::int16_t>(value);
}

// The font's PostScript name as a PDF name may hold it.
std::string postscript_name(hb_face_t* face) {
    char name[128];
    // Goes in as the size of the buffer and comes back as the length of the text written.
    unsigned int length = sizeof name;
    hb_ot_name_get_utf8(face, HB_OT_NAME_ID_POSTSCRIPT_NAME, HB_LANGUAGE_INVALID, &length, name);
    std::string out;
    for (unsigned int i = 0; i < length && name[i]; ++i) {
        char c = name[i];
        // Other characters are dropped because a space, slash or bracket would end a PDF name
        // early: "Foo Sans" becomes "FooSans". If nothing is left, a fixed name is used so that
        // the name is not empty.
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
            c == '-' || c == '_') {
            out += c;
        }
    }
    return out.empty() ? "DejaVuSansMono" : out;
}

// Six capital letters that name this cut of the font (the same cut, the same letters).
std::string subset_tag(std::string_view bytes) {
    // The hash depends on the bytes alone, which is what makes the tag repeatable from run to run.
    std::uint64_t hash = 14695981039346656037ull;
    for (char c : bytes) {
        hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    }
    std::string tag;
    // Takes base-26 digits from the low end, 0 as A and 25 as Z. A hash of 27 would give BBAAAA:
    // remainder 1, then 27 / 26 = 1 gives remainder 1 again, then zeros.
    for (int i = 0; i < 6; ++i) {
        tag += static_cast<char>('A' + hash % 26);
        hash /= 26;
    }
    return tag;
}

// Fills four digits from the right, so 0xE9 gives 00E9. Bits above the lowest 16 are lost;
// make_font refuses glyph numbers beyond 0xFFFF before they get here.
std::string hex4(unsigned value) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out(4, '0');
    for (int i = 3; i >= 0; --i, value >>= 4) out[static_cast<std::size_t>(i)] = digits[value & 15];
    return out;
}

// The CMap that gives the character of each glyph, so that the text can be copied.
std::string to_unicode_cmap(const std::map<std::uint16_t, char32_t>& characters) {
    std::string cmap =
        "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
        "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
        "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
        "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
    // Glyphs that follow each other with characters that follow each other are one range
    // (within the same 256 glyph numbers); the others one mapping each.
    struct Run {
        // A run's last glyph is glyph + length - 1, and its characters count up in step with the
        // glyphs.
        std::uint16_t glyph;
        char32_t character;
        int length;
    };
    std::vector<Run> ranges, singles;
    // The map is sorted by glyph, so neighbours in a run are neighbours here. Glyphs 36, 37, 38
    // for A, B, C become the one range 0024 to 0026 starting at 0041. Glyphs 255 and 256 are never
    // joined, since the two codes of a bfrange may differ in their last byte only. The inner loop
    // moves the iterator on, so the outer one has no step of its own.
    for (auto at = characters.begin(); at != characters.end();) {
        Run run{at->first, at->second, 1};
        for (++at; at != characters.end() && at->first == run.glyph + run.length &&
                   at->second == run.character + static_cast<char32_t>(run.length) &&
                   (at->first >> 8) == (run.glyph >> 8);
             ++at) {
            ++run.length;
        }
        (run.length > 1 ? ranges : singles).push_back(run);
    }
    // At most 100 entries to a section.
    for (std::size_t first = 0; first < ranges.size(); first += 100) {
        std::size_t count = std::min<std::size_t>(100, ranges.size() - first);
        cmap += std::to_string(count) + " beginbfrange\n";
        for (std::size_t i = first; i < first + count; ++i) {
            const Run& r = ranges[i];
            // Only the first character is written; the reader counts on from it for the rest of
            // the range.
            cmap += "<" + hex4(r.glyph) + "> <" +
                    hex4(r.glyph + static_cast<unsigned>(r.length) - 1) + "> <" +
                    hex4(r.character) + ">\n";
        }
        cmap += "endbfrange\n";
    }
    for (std::size_t first = 0; first < singles.size(); first += 100) {
        std::size_t count = std::min<std::size_t>(100, singles.size() - first);
        cmap += std::to_string(count) + " beginbfchar\n";
        for (std::size_t i = first; i < first + count; ++i) {
            cmap += "<" + hex4(singles[i].glyph) + "> <" + hex4(singles[i].character) + ">\n";
        }
        cmap += "endbfchar\n";
    }
    cmap += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
    return cmap;
}

std::unique_ptr<FaithfulFont> make_font() {
    auto matched = matched_font();
    if (!matched) return nullptr;
    // The or_fail form gives null for a file that cannot be read, where the plain call would give
    // an empty blob.
    Blob file(hb_blob_create_from_file_or_fail(matched->file.c_str()));
    if (!file) return nullptr;
    Face face(hb_face_create(file.get(), static_cast<unsigned int>(matched->index)));
    Blob holder;
    // Only TrueType outlines can be embedded as a FontFile2.
    if (table_of(face.get(), HB_TAG('g', 'l', 'y', 'f'), holder).empty()) return nullptr;

    SubsetInput input(hb_subset_input_create_or_fail());
    if (!input) return nullptr;
    // The set belongs to the subset input, so it is filled but not destroyed here. The same holds
    // for the set of dropped tables below.
    hb_set_t* unicodes = hb_subset_input_unicode_set(input.get());
    for (int byte = 0; byte < 256; ++byte) {
        hb_set_add(unicodes, cp437_to_unicode(static_cast<std::uint8_t>(byte)));
    }
    // A PDF viewer draws the glyphs as they are placed: the hinting instructions and the
    // tables of shaping and glyph names are not needed.
    hb_subset_input_set_flags(input.get(), HB_SUBSET_FLAGS_NO_HINTING);
    hb_set_t* dropped = hb_subset_input_set(input.get(), HB_SUBSET_SETS_DROP_TABLE_TAG);
    for (hb_tag_t tag :
         {HB_TAG('G', 'S', 'U', 'B'), HB_TAG('G', 'P', 'O', 'S'), HB_TAG('G', 'D', 'E', 'F'),
          HB_TAG('k', 'e', 'r', 'n'), HB_TAG('F', 'F', 'T', 'M'), HB_TAG('g', 'a', 's', 'p'),
          HB_TAG('h', 'd', 'm', 'x'), HB_TAG('L', 'T', 'S', 'H'), HB_TAG('V', 'D', 'M', 'X')}) {
        hb_set_add(dropped, tag);
    }
    // Cutting renumbers the glyphs, so numbers taken from the full face would pick the wrong
    // shapes in the embedded program.
    Face cut(hb_subset_or_fail(face.get(), input.get()));
    if (!cut) return nullptr;
    Blob cut_bytes(hb_face_reference_blob(cut.get()));
    unsigned int cut_length = 0;
    const char* cut_data = hb_blob_get_data(cut_bytes.get(), &cut_length);
    if (!cut_data || cut_length == 0) return nullptr;
    // A view into cut_bytes, which has to outlive its last use, the compression of the font file
    // near the end.
    std::string_view program(cut_data, cut_length);
    // The cut is read back as a font of its own for its glyph numbers and measures.
    Face subset(hb_face_create(cut_bytes.get(), 0));
    HbFont font(hb_font_create(subset.get()));
    // A new HarfBuzz font is scaled to its units per em, so the advances and extents below come in
    // font units.
    double em = hb_face_get_upem(subset.get());
    if (em <= 0) return nullptr;

    auto made = std::make_unique<FaithfulFont>();
    FaithfulFont& f = *made;
    f.units_per_em = em;
    hb_font_extents_t extents{};
    hb_font_get_h_extents(font.get(), &extents);
    // The descender is normally negative, below the baseline, so ascender minus descender is the
    // full height of a line; the check below needs it above zero.
    f.ascender = extents.ascender;
    f.descender = extents.descender;
    hb_codepoint_t m = 0;
    if (!hb_font_get_nominal_glyph(font.get(), 'M', &m)) return nullptr;
    // The advance of M is taken as the cell width, which in a fixed-pitch font is that of the
    // other characters too.
    f.cell = hb_font_get_glyph_h_advance(font.get(), m);
    if (f.cell <= 0 || f.ascender - f.descender <= 0) return nullptr;

    // Entries that no CP437 byte maps to stay at glyph 0, the font's missing-glyph shape.
    std::fill(std::begin(f.ascii), std::end(f.ascii), std::uint16_t{0});
    std::map<std::uint16_t, char32_t> characters;
    for (int byte = 0; byte < 256; ++byte) {
        char32_t c = cp437_to_unicode(static_cast<std::uint8_t>(byte));
        hb_codepoint_t glyph = 0;
        // A font without every character is left to pango, which finds the missing ones in
        // other fonts.
        if (!hb_font_get_nominal_glyph(font.get(), c, &glyph) || glyph > 0xFFFF) return nullptr;
        auto id = static_cast<std::uint16_t>(glyph);
        if (c < 128) {
            f.ascii[c] = id;
        } else {
            f.others[c] = id;
        }
        // emplace leaves an existing entry alone, so the byte order of CP437 decides which
        // character a shared glyph copies as.
        characters.emplace(id, c);  // a glyph of two characters gives the first
    }
    // PDF states glyph measures in thousandths of an em: 1233 units in an em of 2048 are about
    // 602.05.
    auto thousandths = [&](double units) { return units * 1000.0 / em; };
    f.space_width = thousandths(hb_font_get_glyph_h_advance(font.get(), f.ascii[' ']));

    // The widths, as runs of glyphs of one width (first last width); the default width is
    // an integer, so the space's exact width is given for every glyph.
    std::string widths = "[";
    unsigned int glyph_count = hb_face_get_glyph_count(subset.get());
    // Each pass extends last while the width stays the same, then starts again behind it. If
    // glyphs 0 to 200 share a width, they become one entry of three numbers.
    for (unsigned int first = 0; first < glyph_count;) {
        double w = hb_font_get_glyph_h_advance(font.get(), first);
        unsigned int last = first;
        while (last + 1 < glyph_count && hb_font_get_glyph_h_advance(font.get(), last + 1) == w) {
            ++last;
        }
        widths += std::to_string(first) + " " + std::to_string(last) + " " +
                  pdf_writer::number(thousandths(w)) + " ";
        first = last + 1;
    }
    // Replaces the space after the last entry. There is at least one entry, because M was found in
    // the cut.
    widths.back() = ']';
    // The old view into holder, the glyf table, was used up at its check, so the holder can be
    // filled again.
    std::string_view head = table_of(subset.get(), HB_TAG('h', 'e', 'a', 'd'), holder);
    std::string bbox = "[";
    // These offsets in the head table hold xMin, yMin, xMax and yMax, the order in which a PDF
    // bounding box wants them.
    for (std::size_t offset : {36, 38, 40, 42}) {
        bbox += pdf_writer::number(thousandths(int16_at(head, offset))) + (offset < 42 ? " " : "]");
    }
    hb_position_t cap_height = 0;
    // Not every font states its cap height; the ascender then stands in, as the descriptor needs a
    // value.
    if (!hb_ot_metrics_get_position(font.get(), HB_OT_METRICS_TAG_CAP_HEIGHT, &cap_height)) {
        cap_height = extents.ascender;
    }

    using pdf_writer::number;
    using pdf_writer::reference;
    std::string name = "/" + subset_tag(program) + "+" + postscript_name(face.get());
    // The numbers must follow the order in which the five objects are added below. Moving one
    // without the other would make the references point at the wrong objects.
    int type0 = faithful_font_first_object;
    int cid_font = type0 + 1, descriptor = type0 + 2, font_file = type0 + 3, cmap = type0 + 4;
    // With Identity-H the page text holds two-byte glyph numbers, and CIDToGIDMap /Identity leads
    // them unchanged to the glyphs of the cut. The text itself then says nothing about characters,
    // which is why ToUnicode is there.
    f.objects.object("<< /Type /Font /Subtype /Type0 /BaseFont " + name +
                     " /Encoding /Identity-H /DescendantFonts [" + reference(cid_font) +
                     "] /ToUnicode " + reference(cmap) + " >>");
    f.objects.object("<< /Type /Font /Subtype /CIDFontType2 /BaseFont " + name +
                     " /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >>"
                     " /FontDescriptor " +
                     reference(descriptor) + " /CIDToGIDMap /Identity /DW " +
                     std::to_string(std::lround(f.space_width)) + " /W " + widths + " >>");
    // Flags: symbolic (its glyphs are outside the standard Latin set), fixed pitch if so.
    int flags = 4 | (matched->monospace ? 1 : 0);
    // The flags come to 5 for a monospace match and 4 otherwise.
    f.objects.object(
        "<< /Type /FontDescriptor /FontName " + name + " /Flags " + std::to_string(flags) +
        " /FontBBox " + bbox + " /ItalicAngle 0 /Ascent " + number(thousandths(extents.ascender)) +
        " /Descent " + number(thousandths(extents.descender)) + " /CapHeight " +
        number(thousandths(cap_height)) + " /StemV 80 /FontFile2 " + reference(font_file) + " >>");
    // Length1 is the size of the font program before compression, so it is taken from program and
    // not from the deflated data.
    f.objects.stream("/Length1 " + std::to_string(program.size()) + " /Filter /FlateDecode",
                     pdf_writer::deflated(program, pdf_writer::Packing::once));
    f.objects.stream("/Filter /FlateDecode",
                     pdf_writer::deflated(to_unicode_cmap(characters), pdf_writer::Packing::once));
    return made;
}

}  // namespace

// The static is made on the first call, and C++ lets just one thread do it while others wait. A
// null result is kept as well, so the search is not repeated. The font stays owned here: callers
// test for null and must not delete it.
const FaithfulFont* faithful_font() {
    static const std::unique_ptr<FaithfulFont> font = make_font();
    return font.get();
}

}  // namespace quirva
