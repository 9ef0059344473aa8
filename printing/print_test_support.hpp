#pragma once
// A document ready to print, for the tests of the print run and of the journal: the
// standard setup read, an invoice (or another kind) with the setup's terms and number, the
// record file CUST1, one copy.
#include <gtest/gtest.h>

#include <string>

#include "basic/numbers.hpp"
#include "core/colour_scheme.hpp"
#include "core/document.hpp"
#include "core/program.hpp"
#include "core/setup_record.hpp"
#include "tests/test_support.hpp"

namespace quirva::testing {

class PrintTest : public ::testing::Test {
protected:
    Harness h;
    Program* p = nullptr;
    Document* d = nullptr;

    Program& start(const std::string& script = "", DocumentKind kind = DocumentKind::invoice) {
        p = &h.start(script);
        d = &p->document;
        p->colours = read_colour_scheme(p->dir);
        load_setup(p->setup, p->dir);
        d->header.kind = kind;
        d->header.terms = p->setup.saved_terms;
        d->header.number_text = p->setup.document_number;
        d->run.left_margin = numeric_value(p->setup.left_margin);
        p->record_file_name = "CUST1";
        d->run.copies_text = "1";
        d->run.last_copies_text = "1";
        return *p;
    }

    // A typed address of four lines and a ship-to.
    void typed_address() {
        d->address.address_source = AddressSource::typed;
        d->address.address_line1 = "BAKER BROS.";
        d->address.address_line2 = "ATTN: MARY BAKER";
        d->address.address_line3 = "22 RIVER RD";
        d->address.address_line4 = "DAYTON, OH 45402";
        d->address.ship_to = "DOCK 4";
    }
};

}  // namespace quirva::testing
