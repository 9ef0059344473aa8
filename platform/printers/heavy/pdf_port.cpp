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
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <utility>

#include "basic/cp437.hpp"
#include "platform/error.hpp"
#include "platform/printers/heavy/pdf_drawing.hpp"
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
    std::vector<std::u32string> lines;  // the cells of the page being printed
    int row = 0;  // page_lines: the page is full and the head at the top of the next one
    int col = 0;
    auto end_page = [&] {
        PrintedPage page;
        for (const auto& cells : lines) {
            std::string text;
            std::size_t used = cells.find_last_not_of(U' ');
            for (std::size_t i = 0; used != std::u32string::npos && i <= used; ++i) {
                append_utf8(text, cells[i]);
            }
            page.lines.push_back(std::move(text));
        }
        pages.push_back(std::move(page));
        lines.clear();
        row = 0;
        col = 0;
    };
    auto line_feed = [&] {
        if (row >= page_lines) end_page();
        ++row;
        col = 0;
    };
    auto put = [&](char32_t glyph) {
        if (col >= page_columns) line_feed();
        if (row >= page_lines) end_page();
        if (lines.size() <= static_cast<std::size_t>(row)) lines.resize(row + 1);
        auto& cells = lines[row];
        if (cells.size() <= static_cast<std::size_t>(col)) cells.resize(col + 1, U' ');
        if (glyph != U' ') cells[col] = glyph;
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
    bool page_has_text = std::any_of(lines.begin(), lines.end(), [](const std::u32string& l) {
        return l.find_first_not_of(U' ') != std::u32string::npos;
    });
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

PdfGeometry measured_geometry(const PaperSize& paper) {
    // Measure one cell of the font at a large size, then size the font so that 80 cells fit
    // the width and a line of it the line height.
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
