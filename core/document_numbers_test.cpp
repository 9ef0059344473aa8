#include <gtest/gtest.h>

#include <string>

#include "document/document_test_support.hpp"

namespace quirva {
namespace {

using testing::Harness;
using testing::setup_text_with;

struct NumberCase {
    const char* name;
    DocumentKind kind;
    const char* number_text;
    double run_sheets;
    const char* advanced;  // number_text after advance_document_number
    const char* stepped;   // number_text after step_back_document_number
    bool saved;            // SETUP2.DAT written
};

const NumberCase number_cases[] = {
    {"plain number", DocumentKind::invoice, "41", 0, " 42", " 40", true},
    {"stored form", DocumentKind::purchase_order, " 41", 0, " 42", " 40", true},
    {"space and zero", DocumentKind::invoice, " 0", 0, " 0", " 0", false},
    {"letters", DocumentKind::invoice, "ABC", 0, "ABC", "ABC", false},
    {"empty", DocumentKind::invoice, "", 0, "", "", false},
    {"statement", DocumentKind::statement, "41", 0, "41", "41", false},
};

TEST(DocumentNumber, AdvanceAndStepBack) {
    for (const auto& c : number_cases) {
        SCOPED_TRACE(c.name);
        for (bool advance : {true, false}) {
            Harness h;
            Program& p = h.start("");
            load_setup(p.setup, p.dir);
            p.document.header.kind = c.kind;
            p.document.header.number_text = c.number_text;
            if (advance) {
                advance_document_number(p);
            } else {
                step_back_document_number(p);
            }
            const char* expected = advance ? c.advanced : c.stepped;
            EXPECT_EQ(p.document.header.number_text, expected);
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
    p.document.header.kind = DocumentKind::invoice;
    p.document.header.number_text = "1001";
    p.document.run.run_sheets = 4;
    p.document.run.pages_left = 2;
    advance_document_number(p);
    EXPECT_EQ(p.document.run.pages_left, 1);
    EXPECT_EQ(p.document.header.number_text, "1001");
    EXPECT_EQ(h.dir.read("SETUP2.DAT"), testing::standard_setup_text());
}

}  // namespace
}  // namespace quirva
