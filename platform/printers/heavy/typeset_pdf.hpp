#pragma once
// The typeset style of a printed document: a page laid out from what the document says (a
// letterhead, the title in bold, the facts of the document, the address blocks, a ruled
// table of the line items with the money right-aligned in tabular figures, a totals block)
// rather than a copy of the printer's page.
#include <string>
#include <vector>

#include "platform/printers/heavy/pdf_port.hpp"
#include "platform/printers/typeset_page.hpp"

namespace quirva {

// Where the typeset page is drawn, in points: 20 mm at the sides, 18 mm at top and bottom.
struct TypesetMargins {
    double side = 56.69;
    double top = 51.02;
    double bottom = 51.02;
};

// The PDF of the pages in memory, one sheet each, or each as often as its copies when it is
// `for_paper`. `title` is the PDF's title; its author, subject and creation date come from
// the first page. Raises BasicError 57 when cairo cannot make it.
std::string typeset_pdf(const std::vector<TypesetPage>& pages, const PaperSize& paper,
                        const std::string& title, bool for_paper = false);

}  // namespace quirva
