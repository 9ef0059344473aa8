#include "platform/printers/heavy/pdf_port.hpp"

#include <cairo-pdf.h>
#include <cairo.h>
#include <fcntl.h>
#include <langinfo.h>
#include <locale.h>
#include <pango/pangocairo.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>
#include <utility>

#include "basic/cp437.hpp"
#include "platform/error.hpp"
#include "platform/printers/heavy/faithful_font.hpp"
#include "platform/printers/heavy/pdf_drawing.hpp"
#include "platform/printers/heavy/pdf_writer.hpp"
#include "platform/printers/heavy/typeset_pdf.hpp"

#if defined(__SANITIZE_ADDRESS__)
// Fontconfig keeps font patterns it never frees; the leak checker of sanitizer builds is told
// so, or every run that makes a PDF would fail at exit.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}
#endif

namespace quirva {

namespace {
constexpr int page_lines = 66;
constexpr int page_columns = 80;
constexpr const char* font_family = "DejaVu Sans Mono";
}  // namespace

std::vector<PrintedPage> lay_out_pages(std::string_view bytes) {
    std::vector<PrintedPage> pages;
    // The cells of the page being printed, blank where nothing is; `used` lines of it.
    std::vector<std::array<char32_t, page_columns>> cells(page_lines);
    int used = 0;
    int row = 0;  // page_lines: the page is full and the head at the top of the next one
    int col = 0;
    auto end_page = [&] {
        PrintedPage page;
        page.lines.resize(static_cast<std::size_t>(used));
        for (int r = 0; r < used; ++r) {
            const auto& line = cells[static_cast<std::size_t>(r)];
            int last = page_columns;
            while (last > 0 && line[static_cast<std::size_t>(last - 1)] == U' ') --last;
            std::string& text = page.lines[static_cast<std::size_t>(r)];
            text.reserve(static_cast<std::size_t>(last));
            for (int i = 0; i < last; ++i) {
                char32_t glyph = line[static_cast<std::size_t>(i)];
                if (glyph < 0x80) {
                    text += static_cast<char>(glyph);
                } else {
                    append_utf8(text, glyph);
                }
            }
        }
        pages.push_back(std::move(page));
        for (int r = 0; r < used; ++r) cells[static_cast<std::size_t>(r)].fill(U' ');
        used = 0;
        row = 0;
        col = 0;
    };
    for (auto& line : cells) line.fill(U' ');
    auto line_feed = [&] {
        if (row >= page_lines) end_page();
        ++row;
        col = 0;
    };
    auto put = [&](char32_t glyph) {
        if (col >= page_columns) line_feed();
        if (row >= page_lines) end_page();
        used = std::max(used, row + 1);
        if (glyph != U' ')
            cells[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)] = glyph;
        ++col;
    };
    bool after_escape = false;
    for (char c : bytes) {
        auto byte = static_cast<std::uint8_t>(c);
        if (after_escape) {
            after_escape = false;
            continue;
        }
        switch (byte) {
            case 27:
                after_escape = true;
                break;
            case 13:
                col = 0;
                break;
            case 10:
                line_feed();
                break;
            case 12:
                end_page();
                break;
            case 9:
                col = std::min(page_columns, (col / 8 + 1) * 8);
                break;
            case 8:
                if (col > 0) --col;
                break;
            default:
                if (byte >= 32 && byte != 127) put(cp437_to_unicode(byte));
                break;
        }
    }
    bool page_has_text = false;
    for (int r = 0; r < used && !page_has_text; ++r) {
        const auto& line = cells[static_cast<std::size_t>(r)];
        page_has_text = std::any_of(line.begin(), line.end(), [](char32_t c) { return c != U' '; });
    }
    if (page_has_text) end_page();
    return pages;
}

PaperSize locale_paper() {
    if (locale_t loc = newlocale(LC_PAPER_MASK, "", static_cast<locale_t>(nullptr))) {
        union {
            const char* string;
            unsigned int word;
        } width;
        width.string = nl_langinfo_l(_NL_PAPER_WIDTH, loc);
        freelocale(loc);
        return width.word == 216 ? paper_letter : paper_a4;
    }
    // The locale is not installed: go by its country.
    std::string name;
    for (const char* var : {"LC_ALL", "LC_PAPER", "LANG"}) {
        if (const char* v = std::getenv(var); v && *v) {
            name = v;
            break;
        }
    }
    auto underscore = name.find('_');
    if (underscore == std::string::npos) return paper_a4;
    std::string country = name.substr(underscore + 1, 2);
    for (const char* letter :
         {"US", "CA", "MX", "PH", "PR", "CL", "CO", "CR", "GT", "NI", "PA", "SV", "VE", "DO"}) {
        if (country == letter) return paper_letter;
    }
    return paper_a4;
}

std::string pdf_file_stem(std::string_view job_name) {
    std::string stem;
    for (char c : job_name) {
        bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                    c == '-' || c == '_' || c == '.' || c == ' ';
        stem += keep ? c : '_';
        if (stem.size() == 100) break;
    }
    while (!stem.empty() && (stem.front() == '.' || stem.front() == ' ')) stem.erase(0, 1);
    while (!stem.empty() && (stem.back() == ' ' || stem.back() == '.')) stem.pop_back();
    return stem.empty() ? "PRINT" : stem;
}

namespace pdf_drawing {

namespace {
cairo_status_t append_to_string(void* closure, const unsigned char* data, unsigned int length) {
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}
}  // namespace

Layout exact_layout(cairo_t* cr) {
    Layout layout(pango_cairo_create_layout(cr));
    PangoContext* context = pango_layout_get_context(layout.get());
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    pango_cairo_context_set_font_options(context, options);
    cairo_font_options_destroy(options);
    pango_context_set_round_glyph_positions(context, FALSE);
    pango_layout_context_changed(layout.get());
    return layout;
}

Surface memory_pdf(std::string& out, double width, double height) {
    return Surface(cairo_pdf_surface_create_for_stream(append_to_string, &out, width, height));
}

void finish_pdf(Surface surface) {
    cairo_surface_finish(surface.get());
    cairo_status_t status = cairo_surface_status(surface.get());
    if (status != CAIRO_STATUS_SUCCESS) {
        throw BasicError{error_number::device_io_error, std::string("the PDF could not be made: ") +
                                                            cairo_status_to_string(status)};
    }
}

}  // namespace pdf_drawing

using namespace pdf_drawing;

int disk_error_number(int err) {
    switch (err) {
        case ENOSPC:
        case EDQUOT:
        case EFBIG:
            return error_number::disk_full;
        case EACCES:
        case EPERM:
        case EROFS:
            return error_number::permission_denied;
        case ENOENT:
            return error_number::file_not_found;
        case ENXIO:
        case ENODEV:
        case ENOMEDIUM:
            return error_number::disk_not_ready;
        default:
            return error_number::device_io_error;
    }
}

namespace {

// Sizes the font so that 80 cells fit the width and 66 lines of it the height; `cell` and
// `height` are the advance of one character and the height of a line, in ems.
PdfGeometry fitted_geometry(const PaperSize& paper, double cell, double height) {
    constexpr double side_margin = 36.0;
    constexpr double top_margin = 18.0;
    PdfGeometry g{};
    g.line_height = (paper.height - 2 * top_margin) / page_lines;
    g.font_size =
        std::min((paper.width - 2 * side_margin) / page_columns / cell, g.line_height / height);
    g.cell_width = cell * g.font_size;
    g.left = (paper.width - page_columns * g.cell_width) / 2;
    g.top = top_margin;
    return g;
}

PdfGeometry measured_geometry(const PaperSize& paper) {
    if (const FaithfulFont* font = faithful_font()) {
        return fitted_geometry(paper, font->cell / font->units_per_em,
                               (font->ascender - font->descender) / font->units_per_em);
    }
    // No font of our own: measure one cell as pango sets it, at a large size.
    Surface surface(cairo_recording_surface_create(CAIRO_CONTENT_COLOR_ALPHA, nullptr));
    Context cr(cairo_create(surface.get()));
    Layout layout = exact_layout(cr.get());
    Font font(pango_font_description_from_string(font_family));
    constexpr double measure_size = 100.0;
    pango_font_description_set_absolute_size(font.get(), measure_size * PANGO_SCALE);
    pango_layout_set_font_description(layout.get(), font.get());
    pango_layout_set_text(layout.get(), "M", -1);
    PangoRectangle ink, logical;
    pango_layout_get_extents(layout.get(), &ink, &logical);
    double cell = std::max(1.0, static_cast<double>(logical.width) / PANGO_SCALE) / measure_size;
    double height = std::max(1.0, static_cast<double>(logical.height) / PANGO_SCALE) / measure_size;
    return fitted_geometry(paper, cell, height);
}

}  // namespace

std::string cairo_faithful_pdf(const std::vector<PrintedPage>& pages, const PaperSize& paper,
                               const std::string& title) {
    std::string out;
    Surface surface = memory_pdf(out, paper.width, paper.height);
    cairo_pdf_surface_set_metadata(surface.get(), CAIRO_PDF_METADATA_TITLE, title.c_str());
    cairo_pdf_surface_set_metadata(surface.get(), CAIRO_PDF_METADATA_CREATOR, "QUIRVA");
    {
        Context cr(cairo_create(surface.get()));
        Layout layout = exact_layout(cr.get());
        Font font(pango_font_description_from_string(font_family));
        PdfGeometry g = pdf_geometry(paper);
        pango_font_description_set_absolute_size(font.get(), g.font_size * PANGO_SCALE);
        pango_layout_set_font_description(layout.get(), font.get());
        cairo_set_source_rgb(cr.get(), 0, 0, 0);
        for (const auto& page : pages) {
            for (std::size_t i = 0; i < page.lines.size(); ++i) {
                if (page.lines[i].empty()) continue;
                pango_layout_set_text(layout.get(), page.lines[i].c_str(),
                                      static_cast<int>(page.lines[i].size()));
                cairo_move_to(cr.get(), g.left, g.top + static_cast<double>(i) * g.line_height);
                pango_cairo_show_layout(cr.get(), layout.get());
            }
            cairo_show_page(cr.get());
        }
    }
    finish_pdf(std::move(surface));
    return out;
}

namespace {

const char hex_digits[] = "0123456789ABCDEF";

void append_glyph(std::string& out, std::uint16_t glyph) {
    out += hex_digits[glyph >> 12];
    out += hex_digits[(glyph >> 8) & 15];
    out += hex_digits[(glyph >> 4) & 15];
    out += hex_digits[glyph & 15];
}

// What one page draws: each line where the geometry puts it, one glyph a column; a run of
// spaces is a move along the line rather than glyphs.
std::string page_content(const PrintedPage& page, const PaperSize& paper, const PdfGeometry& g,
                         const FaithfulFont& font) {
    std::string out = "BT\n/F1 ";
    pdf_writer::append_number(out, g.font_size);
    out += " Tf\n";
    double baseline = font.ascender / font.units_per_em * g.font_size;
    for (std::size_t i = 0; i < page.lines.size(); ++i) {
        const std::string& line = page.lines[i];
        std::size_t at = line.find_first_not_of(' ');
        if (at == std::string::npos) continue;
        out += "1 0 0 1 ";
        pdf_writer::append_number(out, g.left + static_cast<double>(at) * g.cell_width);
        out += ' ';
        pdf_writer::append_number(
            out, paper.height - (g.top + static_cast<double>(i) * g.line_height + baseline));
        out += " Tm\n[<";
        while (at < line.size()) {
            if (line[at] == ' ') {
                std::size_t run = line.find_first_not_of(' ', at);
                if (run == std::string::npos) run = line.size();
                std::size_t spaces = run - at;
                if (spaces > 1) {
                    out += "> ";
                    pdf_writer::append_number(out, -static_cast<double>(spaces) * font.space_width);
                    out += " <";
                    at = run;
                    continue;
                }
            }
            append_glyph(out, font.glyph(pdf_writer::next_code_point(line, at)));
        }
        out += ">] TJ\n";
    }
    out += "ET\n";
    return out;
}

// "D:20270102150405+01'00'": now, in local time.
std::string creation_date() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    if (!localtime_r(&now, &local)) return {};
    char text[64];
    long offset = local.tm_gmtoff / 60;
    char sign = offset < 0 ? '-' : '+';
    if (offset < 0) offset = -offset;
    std::snprintf(text, sizeof text, "D:%04d%02d%02d%02d%02d%02d%c%02ld'%02ld'",
                  local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                  local.tm_min, local.tm_sec, sign, offset / 60, offset % 60);
    return text;
}

// The 16 bytes of a file's identifier: a hash of what makes it this file.
std::string identifier(std::string_view bytes) {
    std::uint64_t a = 14695981039346656037ull, b = 0x6A09E667F3BCC908ull;
    for (char c : bytes) {
        auto byte = static_cast<unsigned char>(c);
        a = (a ^ byte) * 1099511628211ull;
        b = (b ^ byte) * 0x100000001B3ull + 0x9E3779B97F4A7C15ull;
    }
    std::string id;
    for (std::uint64_t v : {a, b}) {
        for (int i = 0; i < 8; ++i) id += static_cast<char>((v >> (8 * i)) & 0xFF);
    }
    return id;
}

}  // namespace

PdfGeometry pdf_geometry(const PaperSize& paper) {
    // The font is measured once a run for each paper: a series of documents would otherwise
    // load and measure it again for every one.
    static const PdfGeometry a4 = measured_geometry(paper_a4);
    static const PdfGeometry letter = measured_geometry(paper_letter);
    if (paper.width == paper_a4.width && paper.height == paper_a4.height) return a4;
    if (paper.width == paper_letter.width && paper.height == paper_letter.height) return letter;
    return measured_geometry(paper);
}

std::string faithful_pdf(const std::vector<PrintedPage>& pages, const PaperSize& paper,
                         const std::string& title) {
    const FaithfulFont* font = faithful_font();
    if (!font) return cairo_faithful_pdf(pages, paper, title);
    using pdf_writer::reference;
    PdfGeometry g = pdf_geometry(paper);
    // A job without pages is one blank sheet, as a printer would feed it.
    static const std::vector<PrintedPage> blank(1);
    const std::vector<PrintedPage>& sheets = pages.empty() ? blank : pages;

    pdf_writer::PdfFile file;
    int catalogue = file.reserve();
    int page_tree = file.reserve();
    // The font's objects, which keep their numbers from one file to the next.
    for (int i = 0; i < font->objects.count(); ++i) file.reserve();
    int info = file.reserve();
    std::vector<int> page_objects;
    std::string kids;
    for (std::size_t i = 0; i < sheets.size(); ++i) {
        page_objects.push_back(file.reserve());
        file.reserve();  // its content
        kids += reference(page_objects.back()) + " ";
    }
    file.object(catalogue, "<< /Type /Catalog /Pages " + reference(page_tree) + " >>");
    std::string media_box =
        "[0 0 " + pdf_writer::number(paper.width) + " " + pdf_writer::number(paper.height) + "]";
    file.object(page_tree, "<< /Type /Pages /Kids [" + kids + "] /Count " +
                               std::to_string(sheets.size()) + " /MediaBox " + media_box + " >>");
    file.block(font->objects);
    std::size_t own_part = file.bytes().size();
    file.object(info, "<< /Title " + pdf_writer::text_string(title) +
                          " /Creator (QUIRVA) /Producer (QUIRVA) /CreationDate (" +
                          creation_date() + ") >>");
    std::string resources =
        " /Resources << /Font << /F1 " + reference(font->objects.first()) + " >> >>";
    for (std::size_t i = 0; i < sheets.size(); ++i) {
        int page = page_objects[i];
        file.stream(page + 1, "/Filter /FlateDecode",
                    pdf_writer::deflated(page_content(sheets[i], paper, g, *font),
                                         pdf_writer::Packing::each_file));
        file.object(page, "<< /Type /Page /Parent " + reference(page_tree) + resources +
                              " /Contents " + reference(page + 1) + " >>");
    }
    std::string id = identifier(file.bytes().substr(own_part));
    return file.finish(catalogue, info, id);
}

PdfPort::~PdfPort() {
    try {
        end_job();
    } catch (...) {
        // Nothing can be reported while the program ends.
    }
}

void PdfPort::fail_folder(int err, const std::string& what) {
    BasicError error{disk_error_number(err), what + ": " + std::strerror(err), directory_};
    // Row 21 names the folder beside the error number; this row says why.
    error.message = "cannot write to the PDF folder: " + std::string(std::strerror(err));
    throw error;
}

namespace {
// Writes all of `bytes`; the errno of a failure, else 0.
int write_all(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        done += static_cast<std::size_t>(n);
    }
    return 0;
}
}  // namespace

void PdfPort::end_job() {
    // The program ends a job whenever it waits for a key: a wait between the pages of a
    // document is no job and leaves the pages kept so far for the next one.
    if (pending_.empty()) {
        name_.clear();
        typeset_.clear();
        return;
    }
    std::string bytes;
    bytes.swap(pending_);
    std::vector<TypesetPage> typeset;
    typeset.swap(typeset_);
    std::string name = name_.empty() ? "PRINT" : name_;
    name_.clear();
    last_file_.clear();
    bool continues = std::exchange(continues_, false);
    // The next page of a document continued from the last job: the file gets every page.
    std::string earlier_file;
    if (!kept_file_.empty() && name == kept_name_) {
        bytes = kept_bytes_ + bytes;
        if (!typeset.empty() && !kept_typeset_.empty()) {
            kept_typeset_.insert(kept_typeset_.end(), typeset.begin(), typeset.end());
            typeset.swap(kept_typeset_);
        } else if (!kept_typeset_.empty()) {
            typeset.clear();  // a page without a description: the whole file is faithful
        }
        earlier_file = kept_file_;
    }
    kept_name_.clear();
    kept_bytes_.clear();
    kept_typeset_.clear();
    kept_file_.clear();
    std::vector<PrintedPage> pages = lay_out_pages(bytes);
    bool any_text = std::any_of(pages.begin(), pages.end(), [](const PrintedPage& p) {
        return std::any_of(p.lines.begin(), p.lines.end(),
                           [](const std::string& l) { return !l.empty(); });
    });
    if (!any_text) return;
    std::string pdf =
        typeset.empty() ? faithful_pdf(pages, paper_, name) : typeset_pdf(typeset, paper_, name);

    namespace fs = std::filesystem;
    std::error_code ec;
    fs::create_directories(directory_, ec);
    if (!fs::is_directory(directory_)) fail_folder(ec ? ec.value() : ENOTDIR, "pdf:" + directory_);
    std::string stem = pdf_file_stem(name);
    HandOver hand_over(delivery_watch());
    // Written under a temporary name first, then given its name only if no file or link has
    // it, so an earlier print is never replaced and a failed one leaves no half-written PDF.
    // The temporary file is made new with an unpredictable name (mkostemps opens with
    // O_EXCL), so a link planted in the folder is never written through.
    std::string temp = (fs::path(directory_) / ("." + stem + ".XXXXXX.tmp")).string();
    int fd = ::mkostemps(temp.data(), 4, O_CLOEXEC);
    if (fd < 0) fail_folder(errno, "pdf:" + directory_);
    mode_t mask = ::umask(0);  // mkostemps makes the file 0600; a PDF is as open as any file
    ::umask(mask);
    ::fchmod(fd, 0644 & ~mask);
    int err = write_all(fd, pdf);
    if (::close(fd) != 0 && err == 0) err = errno;
    if (err != 0) {
        ::unlink(temp.c_str());
        fail_folder(err, temp);
    }
    auto done = [&](const std::string& target) {
        hand_over.taken();
        last_file_ = target;
        if (continues) {
            kept_name_ = name;
            kept_bytes_ = std::move(bytes);
            kept_typeset_ = std::move(typeset);
            kept_file_ = target;
        }
    };
    if (!earlier_file.empty()) {
        // This program's own file of the pages before: replaced by the one with them all.
        if (::rename(temp.c_str(), earlier_file.c_str()) == 0) return done(earlier_file);
        int rename_error = errno;
        ::unlink(temp.c_str());
        fail_folder(rename_error, earlier_file);
    }
    for (int counter = 1;; ++counter) {
        std::string file = stem + (counter == 1 ? "" : "-" + std::to_string(counter)) + ".pdf";
        std::string target = (fs::path(directory_) / file).string();
        if (::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) {
            return done(target);
        }
        err = errno;
        if (err == EINVAL || err == ENOSYS) {
            // A file system without the no-replace rename: a hard link is made only where no
            // name exists either (a link in the way gives EEXIST, it is not followed).
            if (::link(temp.c_str(), target.c_str()) == 0) {
                ::unlink(temp.c_str());
                return done(target);
            }
            err = errno;
        }
        if (err == EEXIST) continue;
        ::unlink(temp.c_str());
        fail_folder(err, target);
    }
}

std::string PdfPort::destination() const {
    if (last_file_.empty()) return "PDF folder " + directory_;
    return "PDF " + std::filesystem::path(last_file_).filename().string();
}

}  // namespace quirva
