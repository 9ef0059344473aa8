// Entering the header of a document: the date, the number and the terms.
#include "basic/numbers.hpp"
#include "core/document.hpp"
#include "core/program.hpp"
#include "core/setup_record.hpp"
#include "document/document_screens.hpp"
#include "ui/entry_form.hpp"
#include "ui/typed_answer.hpp"

namespace quirva {

void enter_header(Program& p) {
    Document& d = p.document;
    SetupRecord& setup = p.setup;
    p.highlight_colours();
    // The date runs up to the title, which starts at column 23.
    std::string date = read_over(p, 2, 9, setup.saved_date.size(), 22);
    if (!date.empty()) setup.saved_date = date;
    if (!d.is_statement()) {
        p.highlight_colours();
        p.screen.locate(2, 37);
        d.header.number_text = read_line(p.screen, p.keys);
        bool few_spaces = !d.header.number_text.empty() && d.header.number_text.size() <= 5 &&
                          d.header.number_text.find_first_not_of(' ') == std::string::npos;
        if (few_spaces) {
            // One to five spaces: this document has no number; the setup keeps its own.
            // The old number is taken off the screen too.
            d.header.number_text.clear();
            p.blank(2, 36, 9);
        } else {
            if (d.header.number_text.empty()) d.header.number_text = setup.document_number;
            p.blank(2, 36, 8);
            p.blank(2, 36, 9);
            setup.document_number = d.header.number_text;
            p.write_at(2, 36, shown_document_number(p));
        }
    }
    std::string typed_terms = read_over(p, 3, 10, setup.saved_terms.size(), 79);
    d.header.terms = typed_terms.empty() ? setup.saved_terms : typed_terms;
    setup.saved_terms = d.header.terms;
    save_setup(setup, p.dir);
}

}  // namespace quirva
