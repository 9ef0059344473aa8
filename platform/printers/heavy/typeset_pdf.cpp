/*
 * Draws business documents such as invoices as PDF pages with cairo and pango, from fields the
 * caller has already divided into pages. typeset_pdf opens a PDF surface that writes to memory,
 * sets the document information and calls draw_page for each copy of each page. draw_page works
 * from top to bottom with a single height y: each block is drawn at y, and the height it took
 * moves y down for the next. Writer supplies those heights and keeps one pango layout, so font and
 * colour stay in force until they are set again. Lengths are in points from the top left corner.
 */
#include "platform/printers/heavy/typeset_pdf.hpp"

#include <algorithm>
#include <cmath>

#include "platform/error.hpp"
#include "platform/printers/heavy/pdf_drawing.hpp"

namespace quirva {

using namespace pdf_drawing;

namespace {

constexpr const char* sans = "DejaVu Sans";
constexpr double body_size = 9.5;
constexpr double label_size = 7.5;
constexpr double grey = 0.40;  // labels
constexpr double rule = 0.75;  // the shade of the table's thin rules
constexpr double band = 0.93;  // the shade behind the table heading

enum class Align { left, right, centre };

// Draws texts with one font at a time; every text is measured, so blocks stack exactly.
class Writer {
public:
    // The attributes stay on the layout through later changes of text and font, so they are set
    // once. The layout takes its own reference to the list, which is why ours is dropped here.
    explicit Writer(cairo_t* cr) : cr_(cr), layout_(exact_layout(cr)) {
        PangoAttrList* attributes = pango_attr_list_new();
        // Figures of one width, so that amounts line up digit under digit.
        pango_attr_list_insert(attributes, pango_attr_font_features_new("tnum=1"));
        pango_layout_set_attributes(layout_.get(), attributes);
        pango_attr_list_unref(attributes);
    }

    void font(double size, bool bold = false) {
        Font f(pango_font_description_from_string(sans));
        // An absolute size is not scaled by the font map's resolution, so 9.5 means 9.5 units of
        // the surface, which are points in a PDF.
        pango_font_description_set_absolute_size(f.get(), size * PANGO_SCALE);
        pango_font_description_set_weight(f.get(), bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
        pango_layout_set_font_description(layout_.get(), f.get());
    }
    void colour(double shade) { cairo_set_source_rgb(cr_, shade, shade, shade); }

    // Draws `text` with its top at y, in a box from x of `width` (0: no wrapping); returns the
    // height it took.
    double text(const std::string& text, double x, double y, double width = 0,
                Align align = Align::left) {
        pango_layout_set_text(layout_.get(), text.c_str(), static_cast<int>(text.size()));
        // The layout is shared, so both branches set width and alignment anew; otherwise a box
        // from an earlier call would wrap this text.
        if (width > 0) {
            pango_layout_set_width(layout_.get(), static_cast<int>(width * PANGO_SCALE));
            pango_layout_set_wrap(layout_.get(), PANGO_WRAP_WORD_CHAR);
            pango_layout_set_alignment(layout_.get(), align == Align::right    ? PANGO_ALIGN_RIGHT
                                                      : align == Align::centre ? PANGO_ALIGN_CENTER
                                                                               : PANGO_ALIGN_LEFT);
        } else {
            pango_layout_set_width(layout_.get(), -1);
            pango_layout_set_alignment(layout_.get(), PANGO_ALIGN_LEFT);
        }
        PangoRectangle logical;
        pango_layout_get_extents(layout_.get(), nullptr, &logical);
        double w = static_cast<double>(logical.width) / PANGO_SCALE;
        double h = static_cast<double>(logical.height) / PANGO_SCALE;
        double left = x;
        // Pango aligns only inside a set width. Without one, x is the right edge or the middle of
        // the text and the start is worked out from the measured width: right-aligned at 500, a
        // text 80 wide starts at 420.
        if (width <= 0 && align == Align::right) left = x - w;
        if (width <= 0 && align == Align::centre) left = x - w / 2;
        // Empty text draws nothing but still returns the height of one line in the current font,
        // which keeps blank lines and empty cells from collapsing.
        if (!text.empty()) {
            cairo_move_to(cr_, left, y);
            pango_cairo_show_layout(cr_, layout_.get());
        }
        return h;
    }
    double width_of(const std::string& text) {
        pango_layout_set_width(layout_.get(), -1);
        pango_layout_set_text(layout_.get(), text.c_str(), static_cast<int>(text.size()));
        PangoRectangle logical;
        pango_layout_get_extents(layout_.get(), nullptr, &logical);
        return static_cast<double>(logical.width) / PANGO_SCALE;
    }
    // The stroke is centred on y, half its thickness on each side. Save and restore keep the
    // colour set with colour() for the texts that follow.
    void line(double x1, double y, double x2, double width, double shade) {
        cairo_save(cr_);
        cairo_set_source_rgb(cr_, shade, shade, shade);
        cairo_set_line_width(cr_, width);
        cairo_move_to(cr_, x1, y);
        cairo_line_to(cr_, x2, y);
        cairo_stroke(cr_);
        cairo_restore(cr_);
    }
    void fill(double x, double y, double w, double h, double shade) {
        cairo_save(cr_);
        cairo_set_source_rgb(cr_, shade, shade, shade);
        cairo_rectangle(cr_, x, y, w, h);
        cairo_fill(cr_);
        cairo_restore(cr_);
    }

private:
    cairo_t* cr_;
    Layout layout_;
};

// The logo, drawn at most `max_w` by `max_h` points with its proportions kept; returns the
// width it took (0 when there is no usable PNG).
double draw_logo(cairo_t* cr, const std::string& file, double x, double y, double max_w,
                 double max_h) {
    if (file.empty()) return 0;
    Surface image(cairo_image_surface_create_from_png(file.c_str()));
    if (cairo_surface_status(image.get()) != CAIRO_STATUS_SUCCESS) return 0;
    double w = cairo_image_surface_get_width(image.get());
    double h = cairo_image_surface_get_height(image.get());
    // Guards the divisions below against an image without width or height.
    if (w < 1 || h < 1) return 0;
    // The tighter limit decides: 600 by 108 pixels in 150 by 54 points gives min(0.25, 0.5), so
    // the logo becomes 150 by 27. A small image is enlarged by the same rule.
    double scale = std::min(max_w / w, max_h / h);
    cairo_save(cr);
    cairo_translate(cr, x, y);
    cairo_scale(cr, scale, scale);
    // The source is set after the scaling because cairo fixes its placement by the transformation
    // in force at this call.
    cairo_set_source_surface(cr, image.get(), 0, 0);
    cairo_paint(cr);
    cairo_restore(cr);
    return w * scale;
}

// Nothing here compares y with the foot or starts a new page, so the items and texts of a page
// must already be few enough to fit.
void draw_page(cairo_t* cr, const TypesetPage& p, const PaperSize& paper) {
    TypesetMargins m;
    Writer w(cr);
    const double left = m.side;
    const double right = paper.width - m.side;
    const double width = right - left;
    double y = m.top;

    // Letterhead: the logo, then the business's name and address beside it.
    double logo = draw_logo(cr, p.logo, left, y, 150, 54);
    double text_left = logo > 0 ? left + logo + 12 : left;
    double head_y = y;
    for (std::size_t i = 0; i < p.letterhead.size(); ++i) {
        w.colour(i == 0 ? 0 : 0.2);
        w.font(i == 0 ? 15 : body_size, i == 0);
        // The box ends at 55% of the width whether or not there is a logo, which leaves the rest
        // for the title; long names wrap inside it.
        head_y += w.text(p.letterhead[i], text_left, head_y, width * 0.55 - (text_left - left));
    }
    // With a logo the full 54 points are reserved, even if it was drawn lower than that or has
    // fewer lines beside it.
    double letterhead_bottom = std::max(head_y, y + (logo > 0 ? 54 : 0));

    // The title and the facts of the document, at the right.
    w.colour(0);
    w.font(22, true);
    // The title is not wrapped: it grows leftwards from the right margin. The facts start 6 points
    // below it.
    double title_y = y + w.text(p.title, right, y, 0, Align::right) + 6;
    std::vector<std::pair<std::string, std::string>> facts;
    if (!p.number.empty()) facts.push_back({"Number", p.number});
    if (!p.date.empty()) facts.push_back({"Date", p.date});
    if (!p.terms.empty())
        facts.push_back({p.terms_label.empty() ? "Terms" : p.terms_label, p.terms});
    facts.push_back({"Page", std::to_string(p.page) + " of " + std::to_string(p.page_count)});
    // Values start 120 points from the right margin and labels end 8 points before them. Only the
    // value can wrap, so its height alone moves the row on.
    double value_left = right - 120;
    for (const auto& [label, value] : facts) {
        w.font(body_size);
        w.colour(grey);
        w.text(label, value_left - 8, title_y, 0, Align::right);
        w.colour(0);
        title_y += w.text(value, value_left, title_y, right - value_left);
    }
    // The left and right halves of the head grow independently; the longer one decides where the
    // addresses begin.
    y = std::max(letterhead_bottom, title_y) + 26;

    // SOLD TO (VENDOR) and SHIP TO.
    auto block = [&](const std::string& label, const std::vector<std::string>& lines, double x,
                     double bw) {
        // y is captured by reference and left unchanged, so both address blocks start at the same
        // height. Each returns its own bottom, and y moves on only after both are drawn.
        double by = y;
        w.font(label_size, true);
        w.colour(grey);
        by += w.text(label, x, by) + 2;
        w.font(body_size);
        w.colour(0);
        for (const auto& l : lines) by += w.text(l, x, by, bw);
        return by;
    };
    double blocks_bottom = block(p.address_label, p.address, left, width * 0.45);
    if (!p.ship_to.empty()) {
        blocks_bottom = std::max(blocks_bottom,
                                 block("SHIP TO", {p.ship_to}, left + width * 0.52, width * 0.48));
    }
    y = blocks_bottom + 22;

    // The line items: a heading on a light band, a thin rule under each row.
    struct Column {
        const char* heading;
        double x, w;
        Align align;
    };
    // Positions are shares of the table's width, with 4 points kept free at both outer edges. For
    // left 50 and width 500, AMOUNT starts at 465 and is 81 wide, so it ends at 546 against a
    // right edge of 550.
    const Column qty{"QTY", left + 4, width * 0.09, Align::right};
    const Column desc{"DESCRIPTION", left + width * 0.13, width * 0.47, Align::left};
    const Column price{"UNIT PRICE", left + width * 0.60, width * 0.16, Align::right};
    const Column tax{"TAX", left + width * 0.77, width * 0.06, Align::centre};
    const Column amount{"AMOUNT", left + width * 0.83, width * 0.17 - 4, Align::right};
    const Column columns[] = {qty, desc, price, tax, amount};
    w.font(label_size, true);
    // The empty text draws nothing and measures one line in the label font, which must therefore
    // be set first. The 8 points are the 4 above and 4 below the headings.
    double heading_h = w.text("", 0, 0) + 8;
    // The band has to be painted before the headings, since later drawing covers earlier.
    w.fill(left, y, width, heading_h, band);
    w.colour(0.2);
    for (const auto& c : columns) w.text(c.heading, c.x, y + 4, c.w, c.align);
    y += heading_h;
    w.line(left, y, right, 0.8, 0);
    y += 4;
    w.font(body_size);
    w.colour(0);
    for (const auto& item : p.items) {
        // Each cell may wrap on its own, so the tallest one sets the height of the row and the
        // place of its rule.
        double row = 0;
        row = std::max(row, w.text(item.quantity, qty.x, y, qty.w, qty.align));
        row = std::max(row, w.text(item.description, desc.x, y, desc.w, desc.align));
        row = std::max(row, w.text(item.unit_price, price.x, y, price.w, price.align));
        row = std::max(row, w.text(item.tax_mark, tax.x, y, tax.w, tax.align));
        row = std::max(row, w.text(item.amount, amount.x, y, amount.w, amount.align));
        y += row + 3;
        w.line(left, y, right, 0.4, rule);
        y += 3;
    }
    // Without items y is only 4 points below the heading's rule; the extra 6 keep the closing rule
    // 7 points away from it instead of 1.
    if (p.items.empty()) y += 6;
    // After the last item y stands 3 points below its thin rule, so this black line falls exactly
    // on that rule and covers it.
    w.line(left, y - 3, right, 0.8, 0);
    y += 10;

    // The totals, right-aligned under the amounts.
    const double label_right = amount.x - 12;
    for (const auto& t : p.totals) {
        if (t.strong) {
            // The rule above a strong total begins 120 points left of where the labels end and
            // stops at right - 4, the edge the amounts are aligned to.
            w.line(label_right - 120, y, right - 4, 0.8, 0);
            y += 4;
        }
        w.font(t.strong ? body_size + 1.5 : body_size, t.strong);
        w.colour(t.strong ? 0 : 0.15);
        w.text(t.label, label_right, y, 0, Align::right);
        // The amount uses the same box as the AMOUNT column, so totals line up under the items.
        // The label is a single line, and the amount's height moves y.
        y += w.text(t.amount, amount.x, y, amount.w, Align::right) + 3;
    }
    y += 18;

    // The message, and the closing words.
    w.font(body_size);
    w.colour(0);
    if (!p.message.empty()) y += w.text(p.message, left, y, width) + 10;
    if (!p.closing.empty()) {
        w.font(body_size, true);
        w.text(p.closing, left, y, width);
    }

    // The foot: page k of n.
    w.font(label_size);
    w.colour(grey);
    // The position is the top of the text, so the foot hangs into the bottom margin, independent
    // of how far y has come.
    w.text("Page " + std::to_string(p.page) + " of " + std::to_string(p.page_count), right,
           paper.height - m.bottom, 0, Align::right);
}

// "2026-12-20 14:03:55" as the ISO 8601 form the PDF's dates take.
std::string iso_time(std::string text) {
    // The length is tested before the eleventh character is read. A date alone, ten characters
    // long, passes unchanged, as does text that already has a T.
    if (text.size() > 10 && text[10] == ' ') text[10] = 'T';
    return text;
}

}  // namespace

std::string typeset_pdf(const std::vector<TypesetPage>& pages, const PaperSize& paper,
                        const std::string& title, bool for_paper) {
    std::string out;
    Surface surface = memory_pdf(out, paper.width, paper.height);
    cairo_pdf_surface_set_metadata(surface.get(), CAIRO_PDF_METADATA_TITLE, title.c_str());
    cairo_pdf_surface_set_metadata(surface.get(), CAIRO_PDF_METADATA_CREATOR, "QUIRVA");
    // The document information comes from the first page alone; an empty field is left unset.
    if (!pages.empty()) {
        const TypesetPage& first = pages.front();
        if (!first.author.empty()) {
            cairo_pdf_surface_set_metadata(surface.get(), CAIRO_PDF_METADATA_AUTHOR,
                                           first.author.c_str());
        }
        if (!first.subject.empty()) {
            cairo_pdf_surface_set_metadata(surface.get(), CAIRO_PDF_METADATA_SUBJECT,
                                           first.subject.c_str());
        }
        if (!first.created.empty()) {
            cairo_pdf_surface_set_metadata(surface.get(), CAIRO_PDF_METADATA_CREATE_DATE,
                                           iso_time(first.created).c_str());
        }
    }
    {
        // The inner scope destroys the drawing context before the surface is finished, so nothing
        // still draws on it.
        Context cr(cairo_create(surface.get()));
        for (const auto& page : pages) {
            // Copies of a page follow one another: two pages with two copies each come out as 1,
            // 1, 2, 2. When not for paper, each page is drawn once whatever its count; for paper,
            // a count of 0 leaves the page out.
            for (int copy = 1; copy <= (for_paper ? page.copies : 1); ++copy) {
                draw_page(cr.get(), page, paper);
                cairo_show_page(cr.get());
            }
        }
    }
    // The end of the PDF is written when the surface is finished, so `out` is complete only after
    // this call.
    finish_pdf(std::move(surface));
    return out;
}

}  // namespace quirva
