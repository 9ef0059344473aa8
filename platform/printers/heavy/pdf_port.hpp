#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "platform/printer.hpp"

namespace quirva {

// One printed page as text: its lines in UTF-8, trailing blanks removed.
struct PrintedPage {
    std::vector<std::string> lines;
};

// Lays out printer bytes (code page 437) the way a line printer puts them on paper: CR LF
// ends a line (CR returns to column 1, LF moves to the next line and column 1), a form
// feed ends the page, a page that has had 66 lines ends by itself, a line that has had 80
// characters goes on on the next one, a tab moves to the next multiple of 8 columns and a
// backspace one column back; ESC and the byte after it (a printer command such as ESC "2")
// and the other control codes print nothing. A character printed over another (after CR
// or backspace) replaces it, except that a space leaves the character under it.
std::vector<PrintedPage> lay_out_pages(std::string_view bytes);

struct PaperSize {
    const char* name;
    double width;  // in points (1/72 inch)
    double height;
};
inline constexpr PaperSize paper_a4{"a4", 595.2756, 841.8898};
inline constexpr PaperSize paper_letter{"letter", 612.0, 792.0};

// The paper of the user's locale (LC_PAPER, else LC_ALL or LANG): Letter in the countries
// that use it, else A4.
PaperSize locale_paper();

// How a job is drawn: as the printer would have printed its bytes, or typeset from the
// pages the program described for it (a job without described pages is drawn faithfully).
enum class PdfStyle { faithful, typeset };

// Each print job becomes one PDF file in a directory, named after the job (name_job, else
// "PRINT") with ".pdf"; when that file exists a counter is added: NAME-2.pdf, NAME-3.pdf. The
// pages of a job continued by the next one of the same name (continue_job) go into the same
// file. Faithful text is DejaVu Sans Mono, 80 columns and 66 lines to the page, and can be
// searched and copied. A job that puts nothing on paper (only printer commands and empty
// lines) makes no file. A folder that cannot be made or written is the disk's error (61 full,
// 70 not allowed, ...) with the folder named, never the printer's.
class PdfPort : public PrinterPort {
public:
    PdfPort(std::string directory, PaperSize paper, PdfStyle style = PdfStyle::faithful)
        : directory_(std::move(directory)), paper_(paper), style_(style) {}
    ~PdfPort() override;
    void send(std::uint8_t byte) override { pending_ += static_cast<char>(byte); }
    void send_bytes(std::string_view bytes) override { pending_ += bytes; }
    void end_job() override;
    void abandon_job() override {
        pending_.clear();
        name_.clear();
        typeset_.clear();
    }
    bool reports_delivery() const override { return true; }
    void name_job(std::string_view name) override { name_ = name; }
    std::string describe() const override { return "pdf:" + directory_; }
    // "PDF INVOICE-1001.pdf": the file of the last job.
    std::string destination() const override;
    void continue_job() override { continues_ = true; }
    void add_typeset_page(const TypesetPage& page) override {
        if (style_ == PdfStyle::typeset) typeset_.push_back(page);
    }
    bool takes_typeset_pages() const override { return style_ == PdfStyle::typeset; }
    // The file the last job went to (empty when it made none).
    const std::string& last_file() const { return last_file_; }

private:
    [[noreturn]] void fail_folder(int err, const std::string& what);
    std::string directory_;
    PaperSize paper_;
    PdfStyle style_;
    std::string pending_;
    std::vector<TypesetPage> typeset_;
    std::string name_;
    std::string last_file_;
    // A job continued by the next one of the same name: its bytes, its described pages and
    // its file, which the next job rewrites with all the pages.
    bool continues_ = false;
    std::string kept_name_;
    std::string kept_bytes_;
    std::vector<TypesetPage> kept_typeset_;
    std::string kept_file_;
};

// The file name stem for a job name: letters, digits, '-', '_', '.' and spaces kept, other
// characters made '_', no leading dot, at most 100 characters; "PRINT" when nothing is left.
std::string pdf_file_stem(std::string_view job_name);

// Where the text goes on a page, in points from the top left corner: 80 cells of the font
// fill the width between side margins of half an inch, 66 lines the height between a quarter
// inch at the top and at the bottom; the text is centred across the page. The cell is the
// font's advance and a line its ascender to its descender, from its own tables.
struct PdfGeometry {
    double font_size;
    double cell_width;   // the advance of one character
    double line_height;  // from one line to the next
    double left;         // the left edge of column 1
    double top;          // the top of line 1
};
PdfGeometry pdf_geometry(const PaperSize& paper);

// The PDF of faithful pages in memory, titled `title`, made by our own PDF writer with the
// font cut down once a run (faithful_font.hpp): one page a printed page (a blank one when
// there are none), every line at the geometry's place, text that pdftotext reads back as
// printed. Where the font cannot be embedded that way (fontconfig gives no TrueType font),
// cairo and pango make it; BasicError 57 when they cannot.
std::string faithful_pdf(const std::vector<PrintedPage>& pages, const PaperSize& paper,
                         const std::string& title);

// The same pages as cairo and pango draw them, the way faithful_pdf takes where the font
// cannot be cut down. BasicError 57 when they cannot.
std::string cairo_faithful_pdf(const std::vector<PrintedPage>& pages, const PaperSize& paper,
                               const std::string& title);

// The error of a failed write to a folder or file, by errno: 61 for a full disk or quota, 70
// for permission and read-only, 53 for a missing folder, 71 for a medium not there, 57 for
// the rest.
int disk_error_number(int err);

}  // namespace quirva
