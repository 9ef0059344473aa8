#include <gtest/gtest.h>

#include <string>

#include "document/document_test_support.hpp"

namespace quirva {
namespace {

using testing::Harness;
using testing::setup_text_with;

struct NumberCase {
    const char* name;
    const char* kind;
    const char* number_text;
    double run_sheets;
    const char* advanced;  // number_text after advance_document_number
    const char* stepped;   // number_text after step_back_document_number
    bool saved;            // SETUP2.DAT written
};

const NumberCase number_cases[] = {
    {"plain number", document_kind::invoice, "41", 0, " 42", " 40", true},
    {"stored form", document_kind::purchase_order, " 41", 0, " 42", " 40", true},
    {"space and zero", document_kind::invoice, " 0", 0, " 0", " 0", false},
    {"letters", document_kind::invoice, "ABC", 0, "ABC", "ABC", false},
    {"empty", document_kind::invoice, "", 0, "", "", false},
    {"statement", document_kind::statement, "41", 0, "41", "41", false},
};

TEST(DocumentNumber, AdvanceAndStepBack) {
    for (const auto& c : number_cases) {
        SCOPED_TRACE(c.name);
        for (bool advance : {true, false}) {
            Harness h;
            Program& p = h.start("");
            load_setup(p.setup, p.dir);
            p.document.kind = c.kind;
            p.document.number_text = c.number_text;
            if (advance) {
                advance_document_number(p);
            } else {
                step_back_document_number(p);
            }
            const char* expected = advance ? c.advanced : c.stepped;
            EXPECT_EQ(p.document.number_text, expected);
            std::string saved = c.saved ? expected : "1001";
            EXPECT_EQ(p.setup.document_number, saved);
            EXPECT_EQ(h.dir.read("SETUP2.DAT"),
                      setup_text_with({{testing::setup_document_number, saved}}));
        }
    }
}

TEST(DocumentNumber, MultiPageRunCountsPagesInsteadOfAdvancing) {
    Harness h;
    Program& p = h.start("");
    load_setup(p.setup, p.dir);
    p.document.kind = document_kind::invoice;
    p.document.number_text = "1001";
    p.document.run_sheets = 4;
    p.document.pages_left = 2;
    advance_document_number(p);
    EXPECT_EQ(p.document.pages_left, 1);
    EXPECT_EQ(p.document.number_text, "1001");
    EXPECT_EQ(h.dir.read("SETUP2.DAT"), testing::standard_setup_text());
}

}  // namespace
}  // namespace quirva
