// Entering the header of a document: the date, the number and the terms.
#include "basic/numbers.hpp"
#include "core/document.hpp"
#include "core/program.hpp"
#include "core/setup_record.hpp"
#include "document/document_screens.hpp"
#include "ui/entry_form.hpp"
#include "ui/typed_answer.hpp"

namespace quirva {

namespace {
constexpr int number_last_col = 53;
// The line-item view blanks row 3 up to column 71.
constexpr int terms_last_col = 71;
}  // namespace

void enter_header(Program& p) {
    Document& d = p.document;
    SetupRecord& setup = p.setup;
    p.highlight_colours();
    // The date runs up to the title, which starts at column 23.
    std::string date = read_over(p.screen, p.keys, {2, 9, 22, setup.saved_date.size()});
    if (!date.empty()) setup.saved_date = date;
    if (!d.is_statement()) {
        p.highlight_colours();
        // The number runs up to the page line, which starts at column 55.
        d.header.number_text = read_over(p.screen, p.keys, {2, 37, number_last_col, 0});
        const std::size_t typed_length = d.header.number_text.size();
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
            // Nothing of a longer typed text is left beside the number as it is shown.
            write_over(p.screen, 2, 36, shown_document_number(p), typed_length + 1,
                       number_last_col);
        }
    }
    std::string typed_terms =
        read_over(p.screen, p.keys, {3, 10, terms_last_col, setup.saved_terms.size()});
    d.header.terms = typed_terms.empty() ? setup.saved_terms : typed_terms;
    setup.saved_terms = d.header.terms;
    save_setup(setup, p.dir);
}

}  // namespace quirva
