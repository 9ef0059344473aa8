#pragma once
// What the two PDF styles share: owners of cairo and pango objects, an exact text layout and
// a PDF surface that writes into memory.
#include <cairo-pdf.h>
#include <cairo.h>
#include <pango/pangocairo.h>

#include <memory>
#include <string>

namespace quirva::pdf_drawing {

struct CairoDestroy {
    void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
    void operator()(cairo_t* c) const { cairo_destroy(c); }
};
struct GObjectUnref {
    void operator()(void* object) const { g_object_unref(object); }
};
struct FontFree {
    void operator()(PangoFontDescription* d) const { pango_font_description_free(d); }
};
using Surface = std::unique_ptr<cairo_surface_t, CairoDestroy>;
using Context = std::unique_ptr<cairo_t, CairoDestroy>;
using Layout = std::unique_ptr<PangoLayout, GObjectUnref>;
using Font = std::unique_ptr<PangoFontDescription, FontFree>;

// A layout that places glyphs at their exact advances: the font metrics are not rounded to
// whole points, which would move the columns of a line.
Layout exact_layout(cairo_t* cr);

// A PDF surface of one paper size whose bytes go to `out`.
Surface memory_pdf(std::string& out, double width, double height);

// Finishes the surface; raises BasicError 57 when cairo failed to make the PDF.
void finish_pdf(Surface surface);

}  // namespace quirva::pdf_drawing
