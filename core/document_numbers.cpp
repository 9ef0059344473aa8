#include "core/document_numbers.hpp"
#include "basic/numbers.hpp"
#include "core/document.hpp"
#include "core/program.hpp"
#include "core/setup_record.hpp"

namespace quirva {

void advance_document_number(Program& program) {
    Document& d = program.document;
    double number = numeric_value(d.header.number_text);
    if (number == 0) return;
    if (d.is_statement()) return;
    if (d.run.run_sheets > 0) {
        // A multi-page run keeps one number for all its pages; count the page off instead.
        d.run.pages_left -= 1;
        return;
    }
    d.header.number_text = number_text(number + 1);
    program.setup.document_number = d.header.number_text;
    save_setup(program.setup, program.dir);
}

void step_back_document_number(Program& program) {
    Document& d = program.document;
    double number = numeric_value(d.header.number_text);
    if (number == 0 || d.is_statement()) return;
    d.header.number_text = number_text(number - 1);
    program.setup.document_number = d.header.number_text;
    save_setup(program.setup, program.dir);
}

}  // namespace quirva
