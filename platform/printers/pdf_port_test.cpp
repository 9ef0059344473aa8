/*
 * Tests the layout of a byte stream into pages and lines, and the PDF files made from it, read
 * back with the poppler tools. A job goes through lay_out_pages and also through PdfPort or
 * faithful_pdf into a temporary folder; pdf_words then turns positions in the PDF back into lines
 * and columns, to be compared with those of words_of. Other tests compare the rendered page with
 * one drawn by cairo, and check file names, folders and links planted in the way. Tests of the
 * PdfPrinter fixture are skipped when poppler is missing.
 */
#include "platform/printers/heavy/pdf_port.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <sstream>
#include <utility>

#include "basic/cp437.hpp"
#include "platform/printers/pdf_test_support.hpp"
#include "platform/printers/printer_test_support.hpp"
#include "tests/test_support.hpp"

namespace quirva {
namespace {

using testing::command_output;
using testing::error_of;
using testing::have_poppler;
using testing::pdf_info;
using testing::pdf_text;
using testing::print_job;

std::vector<std::vector<std::string>> page_lines(std::string_view bytes) {
    std::vector<std::vector<std::string>> result;
    for (const auto& page : lay_out_pages(bytes)) result.push_back(page.lines);
    return result;
}

TEST(PdfLayout, LinesPagesAndControlCodes) {
    using Pages = std::vector<std::vector<std::string>>;
    // Some literals are split after a hex escape, because a B straight after the digits 0c would
    // be read as part of the number. The one holding a zero byte gives its length, since the
    // string would otherwise end there.
    struct Case {
        const char* what;
        std::string bytes;
        Pages pages;
    } cases[] = {
        {"CR LF ends a line", "AB\r\nCD\r\n", {{"AB", "CD"}}},
        {"a last line without CR LF", "AB\r\nCD", {{"AB", "CD"}}},
        {"empty lines stay", "A\r\n\r\n\r\nB\r\n", {{"A", "", "", "B"}}},
        {"a form feed ends the page",
         "A\r\n\x0c"
         "B\r\n\x0c",
         {{"A"}, {"B"}}},
        {"two form feeds leave a blank page",
         "A\r\n\x0c\x0c"
         "B",
         {{"A"}, {}, {"B"}}},
        {"trailing empty lines make no page", "A\r\n\x0c\r\n\r\n", {{"A"}}},
        {"ESC and the next byte print nothing",
         "\x1b"
         "2A\x1b"
         "EB\r\n",
         {{"AB"}}},
        {"other control codes print nothing",
         std::string("A\x00\x0f\x0e\x7f"
                     "B",
                     6),
         {{"AB"}}},
        {"ESC before CR swallows the CR", "\x1b\rA\r\n", {{"A"}}},
        {"CP437 to Unicode", "\xc9\xcd\xbb \x9c\xe1\xb0", {{"╔═╗ £ß░"}}},
        {"a tab goes to the next multiple of 8", "A\tB\r\n", {{"A       B"}}},
        {"CR alone returns for overprinting", "ABC\rX Z\r\n", {{"XBZ"}}},
        {"backspace overprints", "A\x08_\r\n", {{"_"}}},
        {"leading spaces kept, trailing dropped", "   A   \r\n", {{"   A"}}},
        {"the 81st character starts a new line",
         std::string(81, 'x'),
         {{std::string(80, 'x'), "x"}}},
    };
    // The overprinting case in steps: after ABC and a bare CR, X replaces A, the space leaves B
    // standing and Z replaces C, giving XBZ. After a backspace, the underscore replaces the A.
    for (const auto& c : cases) EXPECT_EQ(page_lines(c.bytes), c.pages) << c.what;
}

TEST(PdfLayout, SixtySixLinesFillAPage) {
    std::string bytes;
    for (int i = 1; i <= 67; ++i) bytes += "L" + std::to_string(i) + "\r\n";
    auto pages = page_lines(bytes);
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(pages[0].size(), 66u);
    EXPECT_EQ(pages[0].back(), "L66");
    EXPECT_EQ(pages[1], std::vector<std::string>{"L67"});
    // A form feed right after a full page ends that page, not a blank one after it.
    std::string full;
    // If the full page ended by itself and the form feed then ended another, the count below would
    // be 3.
    for (int i = 1; i <= 66; ++i) full += "L\r\n";
    EXPECT_EQ(page_lines(full + "\x0c"
                                "NEXT\r\n")
                  .size(),
              2u);
}

TEST(PdfFileNames, JobNamesBecomeSafeFileNames) {
    struct Case {
        const char* name;
        const char* stem;
    } cases[] = {
        {"INVOICE-1001", "INVOICE-1001"},
        {"", "PRINT"},
        {"../../etc/passwd", "_.._etc_passwd"},
        {"A/B", "A_B"},
        {"..", "PRINT"},
        {"ORDER FORM", "ORDER FORM"},
    };
    // In ../../etc/passwd the slashes become underscores and the leading dots go, leaving
    // _.._etc_passwd. The name .. has nothing left and becomes PRINT.
    for (const auto& c : cases) EXPECT_EQ(pdf_file_stem(c.name), c.stem) << c.name;
    EXPECT_EQ(pdf_file_stem(std::string(300, 'a')).size(), 100u);
}

// Runs of spaces made one: pdftotext's layout keeps the columns only roughly.
std::vector<std::vector<std::string>> collapse_spaces(std::vector<std::vector<std::string>> pages) {
    for (auto& page : pages) {
        for (auto& line : page) {
            std::string out;
            for (char c : line) {
                // A space is kept unless the last character kept was a space too, so a run at the
                // start of a line shrinks to one rather than vanishing.
                if (c != ' ' || out.empty() || out.back() != ' ') out += c;
            }
            line = out;
        }
    }
    return pages;
}

// A word and where it stands. The default comparison goes by page, row, column and then text, the
// order of the members, and both the sorting and set_difference rely on it. The output operator is
// what PrintToString uses in a failure message.
struct PlacedWord {
    int page, row, column;  // from 0
    std::string text;
    auto operator<=>(const PlacedWord&) const = default;
    friend std::ostream& operator<<(std::ostream& out, const PlacedWord& w) {
        return out << "page " << w.page << " line " << w.row << " column " << w.column << " '"
                   << w.text << "'";
    }
};

std::vector<PlacedWord> words_of(const std::vector<PrintedPage>& pages) {
    std::vector<PlacedWord> words;
    for (std::size_t p = 0; p < pages.size(); ++p) {
        for (std::size_t r = 0; r < pages[p].lines.size(); ++r) {
            const std::string& line = pages[p].lines[r];
            std::size_t start = 0;
            while ((start = line.find_first_not_of(' ', start)) != std::string::npos) {
                // The last word may have no space after it: find then gives npos, and min turns
                // that into the end of the line.
                std::size_t end = std::min(line.find(' ', start), line.size());
                // The column counts characters, not the bytes of their UTF-8.
                auto column = std::count_if(line.begin(), line.begin() + start,
                                            [](char c) { return (c & 0xC0) != 0x80; });
                // For a line of é, a space and AB, the word AB starts at byte 3 but at column 2,
                // as é takes two bytes.
                words.push_back({static_cast<int>(p), static_cast<int>(r), static_cast<int>(column),
                                 line.substr(start, end - start)});
                start = end;
            }
        }
    }
    std::sort(words.begin(), words.end());
    return words;
}

// The words of a PDF with the line and column they stand at, from their positions.
std::vector<PlacedWord> pdf_words(const std::string& file, const PdfGeometry& g) {
    std::vector<PlacedWord> words;
    auto html = command_output("pdftotext -bbox -enc UTF-8 '" + file + "' -");
    if (!html) return words;
    // The first page tag raises this to 0, matching the page numbers of words_of.
    int page = -1;
    std::size_t at = 0;
    auto number_after = [&](std::size_t from, const std::string& key) {
        std::size_t k = html->find(key + "=\"", from) + key.size() + 2;
        return std::stod(html->substr(k, html->find('"', k) - k));
    };
    for (;;) {
        std::size_t next_page = html->find("<page ", at);
        std::size_t next_word = html->find("<word ", at);
        if (next_word == std::string::npos) break;
        // Whichever tag comes first is taken. After the last page tag find gives npos, which is
        // not less than a word's position, so the remaining words are still read.
        if (next_page < next_word) {
            ++page;
            at = next_page + 1;
            continue;
        }
        double x = number_after(next_word, "xMin");
        // The middle of the word's height is used, since its top or bottom edge may lie near the
        // border of the next line and give the wrong row once cut to an int.
        double y = (number_after(next_word, "yMin") + number_after(next_word, "yMax")) / 2;
        std::size_t text_start = html->find('>', next_word) + 1;
        std::size_t text_end = html->find("</word>", text_start);
        std::string text = html->substr(text_start, text_end - text_start);
        // The ampersand entity comes last: replaced earlier, it could form a new entity with the
        // letters after it, which a later pair would then decode a second time.
        for (auto [entity, c] : {std::pair{"&lt;", "<"},
                                 {"&gt;", ">"},
                                 {"&quot;", "\""},
                                 {"&apos;", "'"},
                                 {"&amp;", "&"}}) {
            for (std::size_t e; (e = text.find(entity)) != std::string::npos;) {
                text.replace(e, std::strlen(entity), c);
            }
        }
        // The row is cut down, as y lies inside the line, while the column is rounded, as x lies
        // at the left edge of a cell: 3.98 cells means column 4, not 3.
        words.push_back({page, static_cast<int>((y - g.top) / g.line_height),
                         static_cast<int>(std::lround((x - g.left) / g.cell_width)), text});
        at = text_end;
    }
    std::sort(words.begin(), words.end());
    return words;
}

// The words printed (sorted) and those found in the PDF are the same, each at its place.
void expect_same_words(const std::vector<PlacedWord>& printed,
                       const std::vector<PlacedWord>& found) {
    std::vector<PlacedWord> missing, extra;
    // Taken both ways, so that a word at the wrong place shows up twice: missing where it was
    // printed and extra where it was found.
    std::set_difference(printed.begin(), printed.end(), found.begin(), found.end(),
                        std::back_inserter(missing));
    std::set_difference(found.begin(), found.end(), printed.begin(), printed.end(),
                        std::back_inserter(extra));
    EXPECT_TRUE(missing.empty() && extra.empty())
        << ::testing::PrintToString(missing) << " not found, found instead "
        << ::testing::PrintToString(extra);
}

// The printed lines of each page without the empty lines at their ends.
std::vector<std::vector<std::string>> expected_text(std::string_view bytes) {
    auto pages = page_lines(bytes);
    for (auto& p : pages) {
        while (!p.empty() && p.back().empty()) p.pop_back();
    }
    return pages;
}

class PdfPrinter : public ::testing::Test {
protected:
    // GTEST_SKIP in SetUp keeps the test body from running. googletest makes a new fixture for
    // each test, so the tests do not share a folder.
    void SetUp() override {
        if (!have_poppler()) GTEST_SKIP() << "pdftotext and pdfinfo (package poppler-utils) needed";
    }
    testing::TempDir dir;
};

TEST_F(PdfPrinter, TextCanBeFoundAgainPageByPage) {
    PdfPort port(dir.path().string(), paper_a4);
    // The job is an invoice, then numbered lines enough to fill a page, a line of the full 80
    // columns, and box, accented, Greek and mathematical characters of code page 437.
    std::string job = testing::invoice_stream();
    for (int i = 1; i <= 70; ++i) job += "LINE " + std::to_string(i) + "\r\n";  // a page fills
    job += std::string(80, 'W') + "\r\n";
    job += "\xb3\xda\xc4\xbf\xc0\xd9\xb1\xdb \x80\x81\x82 \xe0\xe1\xe2\xe3 \xf1\xf6\xf8\xfb\r\n";
    print_job(port, job);
    std::string file = port.last_file();
    ASSERT_EQ(file, (dir.path() / "PRINT.pdf").string());
    auto expected = expected_text(job);
    ASSERT_EQ(expected.size(), 4u);
    EXPECT_EQ(pdf_info(file, "Pages"), "4");
    EXPECT_EQ(collapse_spaces(pdf_text(file)), collapse_spaces(expected));
    // Every word stands on its line and in its column.
    auto found = pdf_words(file, pdf_geometry(paper_a4));
    auto printed = words_of(lay_out_pages(job));
    expect_same_words(printed, found);
    // A4 in points: 210 mm / 25.4 * 72 is 595.276, and 297 mm gives 841.89.
    EXPECT_NE(pdf_info(file, "Page size").find("595.276 x 841.89"), std::string::npos)
        << pdf_info(file, "Page size");
    EXPECT_EQ(pdf_info(file, "Title"), "PRINT");
    auto fonts = command_output("pdffonts '" + file + "'");
    ASSERT_TRUE(fonts);
    EXPECT_NE(fonts->find("DejaVuSansMono"), std::string::npos) << *fonts;
}

// Every character of code page 437 (the screen symbols of 1 to 31 and 127 too), each
// standing alone two columns from the last: pdftotext gives each back as its character, at
// its line and column, and the font is embedded once, cut down to those glyphs.
TEST_F(PdfPrinter, EveryCodePage437CharacterComesBackAtItsPlace) {
    std::vector<PrintedPage> pages(1);
    std::vector<PlacedWord> printed;
    std::string line;
    // Byte 0 is left out. Of the other 255, the space and the no-break space are passed over,
    // which leaves the 253 characters expected below.
    for (int byte = 1; byte < 256; ++byte) {
        char32_t c = cp437_to_unicode(static_cast<std::uint8_t>(byte));
        if (c == U' ' || c == 0xA0) continue;  // blanks put nothing on paper
        std::string text;
        append_utf8(text, c);
        // Forty characters go to a row, two columns apart: the 41st has 40 before it and so stands
        // at row 1, column 0. `printed` must grow after these lines, since its size is the index
        // of the current character.
        int column = static_cast<int>(printed.size() % 40) * 2;
        int row = static_cast<int>(printed.size() / 40);
        // A new row begins, so the finished one goes to the page and exchange leaves `line` empty.
        if (column == 0 && !printed.empty()) pages[0].lines.push_back(std::exchange(line, ""));
        printed.push_back({0, row, column, text});
        line += text + " ";
    }
    // The loop stores a row only when the next begins, so the last one, with 13 characters, is
    // added here.
    pages[0].lines.push_back(line);
    ASSERT_EQ(printed.size(), 253u);
    std::string file = (dir.path() / "cp437.pdf").string();
    testing::write_bytes(file, faithful_pdf(pages, paper_a4, "CP437"));
    if (testing::have_qpdf()) {
        EXPECT_EQ(testing::qpdf_problems(file), "");
    }
    auto found = pdf_words(file, pdf_geometry(paper_a4));
    std::sort(printed.begin(), printed.end());
    expect_same_words(printed, found);
    auto fonts = command_output("pdffonts '" + file + "'");
    ASSERT_TRUE(fonts);
    // name, type, encoding, embedded, subset, ToUnicode
    std::stringstream rows(*fonts);
    std::string row;
    std::vector<std::string> font_rows;
    while (std::getline(rows, row)) {
        // pdffonts shows a subset font with six letters and a plus before its name, so looking for
        // the plus also leaves out the heading lines.
        if (row.find('+') != std::string::npos) font_rows.push_back(row);
    }
    ASSERT_EQ(font_rows.size(), 1u) << *fonts;
    std::stringstream fields(font_rows[0]);
    std::string name, cid, truetype, encoding, embedded, subset, unicode;
    // The type, CID TrueType, is two words and so fills two of the fields read here.
    fields >> name >> cid >> truetype >> encoding >> embedded >> subset >> unicode;
    // The six letters can differ from file to file, so the checks are of the length, of the part
    // after the letters and of their being capitals.
    EXPECT_EQ(name.size(), std::string("ABCDEF+DejaVuSansMono").size()) << name;
    EXPECT_EQ(name.substr(6), "+DejaVuSansMono");
    EXPECT_TRUE(std::all_of(name.begin(), name.begin() + 6, [](char c) {
        return c >= 'A' && c <= 'Z';
    })) << name;
    EXPECT_EQ(cid + " " + truetype + " " + encoding, "CID TrueType Identity-H");
    EXPECT_EQ(embedded + subset + unicode, "yesyesyes") << *fonts;
}

// A page rendered by poppler as grey levels, one byte a pixel; empty when it cannot be.
struct Rendered {
    int width = 0, height = 0;
    std::string pixels;
};
Rendered rendered(const std::string& pdf, const std::string& prefix) {
    Rendered r;
    // -singlefile writes one page to PREFIX.pgm with no page number added, which is the name
    // opened below.
    if (!command_output("pdftoppm -gray -r 100 -singlefile '" + pdf + "' '" + prefix + "'")) {
        return r;
    }
    std::ifstream in(prefix + ".pgm", std::ios::binary);
    std::string magic;
    int levels = 0;
    in >> magic >> r.width >> r.height >> levels;
    // One whitespace byte separates the header from the pixels. It is taken with get, as formatted
    // reading would also skip pixels whose value happens to be a whitespace character.
    in.get();
    r.pixels.assign(std::istreambuf_iterator<char>(in), {});
    // A file that is cut short or of another format counts as not rendered. The size check also
    // lets callers rely on there being width times height pixels.
    if (magic != "P5" || r.pixels.size() != static_cast<std::size_t>(r.width) * r.height) {
        r = Rendered{};
    }
    return r;
}

// The page drawn by our own writer looks as cairo and pango drew it: the same glyphs of the
// same font at the same places, box drawing and accents included, on A4 and Letter.
TEST_F(PdfPrinter, LooksAsCairoDrewIt) {
    if (::access("/usr/bin/pdftoppm", X_OK) != 0) GTEST_SKIP() << "pdftoppm (poppler-utils)";
    // The first page, which poppler renders: boxes, shades, accents, every character from
    // 32 up, then a document's lines.
    std::string job =
        "\xda\xc4\xc4\xbf \xc9\xcd\xcd\xbb \xdb\xb0\xb1\xb2\r\n"
        "\xc0\xc4\xc4\xd9 \xc8\xcd\xcd\xbc \x80\x81\x82\x83 \xe0\xe1\xe2\xe3\xe4\r\n";
    // Breaks after 63, 127, 191 and 255 keep these lines at 64 characters or fewer. 127 adds its
    // line break but not itself.
    for (int byte = 32; byte < 256; ++byte) {
        if (byte != 127) job += static_cast<char>(byte);
        if (byte % 64 == 63) job += "\r\n";
    }
    job += testing::invoice_stream();
    std::vector<PrintedPage> pages = lay_out_pages(job);
    for (const PaperSize& paper : {paper_a4, paper_letter}) {
        SCOPED_TRACE(paper.name);
        std::string ours = (dir.path() / "ours.pdf").string();
        std::string cairo = (dir.path() / "cairo.pdf").string();
        testing::write_bytes(ours, faithful_pdf(pages, paper, "PRINT"));
        testing::write_bytes(cairo, cairo_faithful_pdf(pages, paper, "PRINT"));
        Rendered a = rendered(ours, (dir.path() / "ours").string());
        Rendered b = rendered(cairo, (dir.path() / "cairo").string());
        ASSERT_FALSE(a.pixels.empty());
        // Equal sizes are needed before the loop, which uses an index into a.pixels for b.pixels
        // as well.
        ASSERT_EQ(a.width, b.width);
        ASSERT_EQ(a.height, b.height);
        std::size_t ink = 0, different = 0;
        for (std::size_t i = 0; i < a.pixels.size(); ++i) {
            int x = static_cast<unsigned char>(a.pixels[i]);
            int y = static_cast<unsigned char>(b.pixels[i]);
            // Ink is counted on cairo's page, the one taken as the model. A pixel counts as
            // different when the two greys are more than 96 levels apart, which lets soft edges
            // vary.
            if (y < 128) ++ink;
            if (std::abs(x - y) > 96) ++different;
        }
        // Two blank pages would differ nowhere, so the page must first show that it has something
        // to compare.
        EXPECT_GT(ink, 5000u) << "the page has its text";
        // Rounding of the positions (cairo keeps them to 1/1024 point) moves an edge pixel here
        // and there; a wrong glyph, size or line moves hundreds.
        EXPECT_LT(different, ink / 200) << different << " of " << ink << " pixels differ";
    }
}

// The file as a reader meets it: a page for each printed page at the paper's size, the
// title of the job (one a PDF string must escape, and one beyond ASCII), the program as
// its creator, and a structure qpdf finds sound.
TEST_F(PdfPrinter, ManyPagesTitlesAndPaperAsAReaderSeesThem) {
    struct Case {
        std::string title;
        PaperSize paper;
        int pages;
        const char* size;
    } cases[] = {
        {"INVOICE-1001", paper_a4, 1, "595.276 x 841.89"},
        {"ORDER (copy) \\ 2", paper_letter, 3, "612 x 792"},
        {"M\xC3\xBCller \xE2\x94\x82 caf\xC3\xA9", paper_a4, 12, "595.276 x 841.89"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        std::vector<PrintedPage> pages(static_cast<std::size_t>(c.pages));
        for (int p = 0; p < c.pages; ++p) {
            auto& lines = pages[static_cast<std::size_t>(p)].lines;
            // 66 lines fill the page exactly, so the last one is tested at the bottom of the page
            // without running on to another.
            lines.resize(66);
            lines[0] = "PAGE " + std::to_string(p + 1);
            lines[65] = "LAST LINE";
        }
        std::string file = (dir.path() / "many.pdf").string();
        testing::write_bytes(file, faithful_pdf(pages, c.paper, c.title));
        if (testing::have_qpdf()) {
            EXPECT_EQ(testing::qpdf_problems(file), "");
        }
        EXPECT_EQ(pdf_info(file, "Pages"), std::to_string(c.pages));
        EXPECT_NE(pdf_info(file, "Page size").find(c.size), std::string::npos)
            << pdf_info(file, "Page size");
        EXPECT_EQ(pdf_info(file, "Title"), c.title);
        EXPECT_EQ(pdf_info(file, "Creator"), "QUIRVA");
        EXPECT_NE(pdf_info(file, "CreationDate"), "");
        auto text = pdf_text(file);
        ASSERT_EQ(text.size(), static_cast<std::size_t>(c.pages));
        for (int p = 0; p < c.pages; ++p) {
            const auto& lines = text[static_cast<std::size_t>(p)];
            ASSERT_FALSE(lines.empty());
            EXPECT_EQ(lines.front(), "PAGE " + std::to_string(p + 1));
            EXPECT_EQ(lines.back(), "LAST LINE");
        }
    }
}

TEST_F(PdfPrinter, EachJobIsAFileNamedAfterTheJob) {
    PdfPort port(dir.path().string(), paper_letter);
    port.name_job("INVOICE-1001");
    print_job(port, "FIRST\r\n\x0c");
    port.name_job("INVOICE-1001");
    print_job(port, "SECOND\r\n\x0c");
    // The first job's file has the plain name and must stay as it was, so the second gets -2.
    EXPECT_EQ(port.last_file(), (dir.path() / "INVOICE-1001-2.pdf").string());
    print_job(port, "THIRD\r\n");  // no name given for this job
    EXPECT_EQ(port.last_file(), (dir.path() / "PRINT.pdf").string());
    EXPECT_EQ(pdf_text((dir.path() / "INVOICE-1001.pdf").string()),
              (std::vector<std::vector<std::string>>{{"FIRST"}}));
    EXPECT_EQ(pdf_text((dir.path() / "INVOICE-1001-2.pdf").string()),
              (std::vector<std::vector<std::string>>{{"SECOND"}}));
    EXPECT_NE(pdf_info(port.last_file(), "Page size").find("612 x 792"), std::string::npos);
    // Printer commands alone put nothing on paper: no file.
    print_job(port, std::string("\x1b\x0f\x00\x00\r\n", 5));
    EXPECT_EQ(port.last_file(), "");
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        EXPECT_EQ(entry.path().extension(), ".pdf") << "no temporary file is left behind";
        ++files;
    }
    EXPECT_EQ(files, 3);
}

TEST_F(PdfPrinter, MissingDirectoryIsMadeAndAnUnusableOneFails) {
    PdfPort port((dir.path() / "invoices" / "1991").string(), paper_a4);
    print_job(port, "A\r\n");
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "invoices" / "1991" / "PRINT.pdf"));
    dir.write("plain", "not a directory");
    // Making the port does not fail; the folder is found unusable when the job is printed.
    PdfPort bad((dir.path() / "plain").string(), paper_a4);
    std::string detail;
    EXPECT_EQ(error_of([&] { print_job(bad, "A\r\n"); }, &detail), 57);
    EXPECT_NE(detail.find("plain"), std::string::npos) << detail;
}

// Another user who may write to the PDF folder plants links where the PDF and its
// temporary file would go (the temporary names of an earlier version included): none is
// written through, none is replaced, and the operator's own file stays as it was.
TEST_F(PdfPrinter, PlantedLinksInASharedFolderAreNeverWrittenThrough) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to plant the links as a second user";
    namespace fs = std::filesystem;
    fs::path shared = dir.path() / "shared";
    fs::create_directory(shared);
    fs::permissions(dir.path(), fs::perms::all);
    fs::permissions(shared, fs::perms::all);  // anyone may write here, no sticky bit
    fs::path victim = dir.path() / "operators-file";
    dir.write("operators-file", "SECRET");
    fs::permissions(victim, fs::perms::owner_read | fs::perms::owner_write);
    fs::path nowhere = dir.path() / "nowhere";
    // Taken before the fork, as getpid in the child would give the child's number and the planted
    // names would not carry that of this process.
    pid_t operator_pid = ::getpid();
    pid_t planter = ::fork();
    ASSERT_GE(planter, 0);
    if (planter == 0) {
        // The group is changed first, because after setuid the process is no longer root and may
        // not change it. 77 tells the parent that the change of user failed, which skips the test.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(77);
        // One link leads to an existing file, the other to a name where nothing exists; writing
        // through the second would create that file, which is checked further down. The child
        // leaves by _exit so that it runs no destructors, such as that of the temporary folder the
        // parent still uses.
        bool ok = ::symlink(victim.c_str(), (shared / "INVOICE-1001.pdf").c_str()) == 0 &&
                  ::symlink(nowhere.c_str(), (shared / "INVOICE-1001-2.pdf").c_str()) == 0;
        for (int n = 1; n <= 20; ++n) {
            std::string old_temp =
                ".INVOICE-1001." + std::to_string(operator_pid) + "." + std::to_string(n) + ".tmp";
            ok = ok && ::symlink(victim.c_str(), (shared / old_temp).c_str()) == 0;
        }
        ::_exit(ok ? 0 : 1);
    }
    int status = 0;
    ::waitpid(planter, &status, 0);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 77) GTEST_SKIP() << "cannot become nobody";
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the links were not planted";

    PdfPort port(shared.string(), paper_a4);
    port.name_job("INVOICE-1001");
    print_job(port, "INVOICE 1001\r\n");
    // Both earlier names are taken by links, the dangling one included, so the number goes on to
    // 3.
    EXPECT_EQ(port.last_file(), (shared / "INVOICE-1001-3.pdf").string());
    // symlink_status looks at the entry itself; status would follow a link and report on its
    // target.
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(port.last_file())));
    EXPECT_EQ(pdf_text(port.last_file()),
              (std::vector<std::vector<std::string>>{{"INVOICE 1001"}}));
    EXPECT_EQ(dir.read("operators-file"), "SECRET");
    EXPECT_EQ(fs::status(victim).permissions(), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_FALSE(fs::exists(fs::symlink_status(nowhere)));
    EXPECT_TRUE(fs::is_symlink(shared / "INVOICE-1001.pdf"));
    EXPECT_TRUE(fs::is_symlink(shared / "INVOICE-1001-2.pdf"));
    for (const auto& entry : fs::directory_iterator(shared)) {
        std::string name = entry.path().filename().string();
        // The planted links are passed over; what remains may be nothing but the new PDF, with no
        // temporary file beside it.
        if (!fs::is_symlink(entry.symlink_status())) {
            EXPECT_EQ(name, "INVOICE-1001-3.pdf") << "left behind";
        }
    }
}

TEST(PdfPaper, LocaleChoosesTheDefaultPaper) {
    // LC_ALL overrides LC_PAPER, so it has to be out of the way for the cases below.
    testing::ScopedEnv no_all("LC_ALL", nullptr);
    {
        testing::ScopedEnv paper("LC_PAPER", "en_US.UTF-8");
        EXPECT_STREQ(locale_paper().name, "letter");
    }
    {
        testing::ScopedEnv paper("LC_PAPER", "de_DE.UTF-8");
        EXPECT_STREQ(locale_paper().name, "a4");
    }
}

}  // namespace
}  // namespace quirva
