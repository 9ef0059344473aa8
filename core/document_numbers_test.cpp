/*
 * Checks the digit arithmetic on plain texts first, then the menu advance, the start of a print
 * and the watch against a SETUP2.DAT in the harness directory. Cases that touch the file build
 * their own Harness, so a number saved by one does not reach the next. The file is compared as a
 * whole text, which also catches a change to another setup field. The standard setup holds the
 * number as "1001", without the leading space that a moved number gets.
 */
#include <gtest/gtest.h>

#include <string>

#include "document/document_test_support.hpp"

namespace quirva {
namespace {

using testing::Harness;
using testing::setup_text_with;

TEST(DocumentNumber, MovesOnExactlyAsDecimalDigits) {
    struct Case {
        const char* text;
        const char* exact;  // exact_number_text
        const char* next;   // moved on by one; "" when it cannot move on
        const char* back;   // moved back by one
    };
    // 9007199254740993 is 2^53 + 1, the first whole number a double cannot hold, so a detour
    // through floating point would fail here. Thirty nines can still move back but not on, while
    // 1e400 cannot be read at all.
    const Case cases[] = {
        {"41", " 41", " 42", " 40"},
        {" 41", " 41", " 42", " 40"},
        {"999999999999999", " 999999999999999", " 1000000000000000", " 999999999999998"},
        {"9007199254740993", " 9007199254740993", " 9007199254740994", " 9007199254740992"},
        {"1e+15", " 1000000000000000", " 1000000000000001", " 999999999999999"},
        {"0041", " 41", " 42", " 40"},
        {"1001A", " 1001", " 1002", " 1000"},
        {"41.50", " 41.5", " 42.5", " 40.5"},
        {"0.25", " 0.25", " 1.25", "-0.75"},
        {"-1", "-1", " 0", "-2"},
        {"-0.5", "-0.5", " 0.5", "-1.5"},
        {"ABC", " 0", " 1", "-1"},
        {"", " 0", " 1", "-1"},
        {"999999999999999999999999999999", " 999999999999999999999999999999", "",
         " 999999999999999999999999999998"},
        {"1e400", "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(exact_number_text(c.text), c.exact);
        // A refusal is folded into the empty text. It cannot be mistaken for a result, because
        // even zero is written as " 0".
        EXPECT_EQ(moved_number_text(c.text, 1).value_or(""), c.next);
        EXPECT_EQ(moved_number_text(c.text, -1).value_or(""), c.back);
    }
}

// The number menu's advance: saved at once, nothing for a document without a number.
TEST(DocumentNumber, NumberMenuAdvance) {
    struct Case {
        const char* name;
        DocumentKind kind;
        const char* number_text;
        const char* advanced;
        bool saved;
    };
    const Case cases[] = {
        {"plain number", DocumentKind::invoice, "41", " 42", true},
        {"stored form", DocumentKind::purchase_order, " 41", " 42", true},
        {"past fifteen digits", DocumentKind::invoice, "999999999999999", " 1000000000000000",
         true},
        {"space and zero", DocumentKind::invoice, " 0", " 0", false},
        {"letters", DocumentKind::invoice, "ABC", "ABC", false},
        {"empty", DocumentKind::invoice, "", "", false},
        {"statement", DocumentKind::statement, "41", "41", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h;
        Program& p = h.start("");
        // The advance saves the whole setup record, so the record has to be loaded before the file
        // texts can match.
        load_setup(p.setup, p.dir);
        p.document.header.kind = c.kind;
        // This differs from the 1001 in the setup on purpose: the advance starts from the
        // document's own number and overwrites the saved one, so 41 leaves " 42" in the file.
        p.document.header.number_text = c.number_text;
        advance_document_number(p);
        EXPECT_EQ(p.document.header.number_text, c.advanced);
        // Where nothing is saved the file keeps "1001", whatever text the document carries.
        std::string saved = c.saved ? c.advanced : "1001";
        EXPECT_EQ(h.dir.read("SETUP2.DAT"),
                  setup_text_with({{testing::setup_document_number, saved}}));
    }
}

TEST(DocumentNumber, NumberTooLongToMoveOnIsRefused) {
    Harness h;
    Program& p = h.start("");
    load_setup(p.setup, p.dir);
    p.document.header.kind = DocumentKind::invoice;
    // The number itself is within the limit and can be read; only its successor, with 31 digits,
    // is too long.
    p.document.header.number_text = std::string(max_number_digits, '9');
    try {
        advance_document_number(p);
        // Reached only if no exception came, which would otherwise let the test pass unnoticed.
        ADD_FAILURE() << "not refused";
    } catch (const BasicError& e) {
        EXPECT_EQ(e.number, error_number::overflow);
        EXPECT_NE(e.message.find("cannot move on"), std::string::npos) << e.message;
    }
    // The refusal comes before the save, so the file is untouched.
    EXPECT_EQ(h.dir.read("SETUP2.DAT"), testing::standard_setup_text());
}

TEST(DocumentNumber, MultiPageRunCountsPagesInsteadOfAdvancing) {
    Harness h;
    Program& p = h.start("");
    load_setup(p.setup, p.dir);
    p.document.header.kind = DocumentKind::invoice;
    p.document.header.number_text = "1001";
    // Any value above 0 marks a multi-page run. The 4 itself is not counted down; pages_left goes
    // from 2 to 1.
    p.document.run.run_sheets = 4;
    p.document.run.pages_left = 2;
    advance_document_number(p);
    EXPECT_EQ(p.document.run.pages_left, 1);
    EXPECT_EQ(p.document.header.number_text, "1001");
    EXPECT_EQ(h.dir.read("SETUP2.DAT"), testing::standard_setup_text());
}

// The watch as the printer port drives it: the number is saved as used before the first
// byte goes, put back when that first hand-over took nothing, kept once anything went.
TEST(DocumentNumber, UsedWhenTheFirstByteGoesFreeWhenNothingWent) {
    struct Case {
        const char* name;
        bool first_taken;  // the first hand-over got bytes to the printer
        // " 1002" is the form written by the move, "1001" the stored text put back character for
        // character.
        const char* saved_after;
        bool used;
    };
    const Case cases[] = {
        {"first bytes taken", true, " 1002", true},
        {"first hand-over failed", false, "1001", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h;
        Program& p = h.start("");
        load_setup(p.setup, p.dir);
        p.document.header.kind = DocumentKind::invoice;
        // The number must not be empty, or begin_document_print would treat the document as
        // unnumbered and leave the watch idle.
        p.document.header.number_text = p.setup.document_number;
        begin_document_print(p, false);
        EXPECT_EQ(p.document.header.printed_number, " 1001");
        // Starting the print only fixes the number and arms the watch; the file has not moved yet.
        EXPECT_EQ(h.dir.read("SETUP2.DAT"), testing::standard_setup_text());
        bool journal_first = false;
        // The hook notes what the file holds at the moment it is called, so the flag becomes true
        // only if it runs before the save.
        p.number_watch.before_number_moves_on = [&] {
            journal_first = h.dir.read("SETUP2.DAT") == testing::standard_setup_text();
        };
        {
            HandOver hand_over(&p.number_watch);
            EXPECT_TRUE(journal_first);
            // Saved before the byte goes: a kill from here on never reuses the number.
            EXPECT_EQ(h.dir.read("SETUP2.DAT"),
                      setup_text_with({{testing::setup_document_number, " 1002"}}));
            // Without this call the end of the block counts as a failed delivery, and the watch
            // puts "1001" back.
            if (c.first_taken) hand_over.taken();
        }
        // Later hand-overs of the same print change nothing.
        { HandOver later(&p.number_watch); }
        // The later hand-over is never marked as taken, yet the watch is idle by then: " 1002" is
        // not put back in the first case, and "1001" is not moved on in the second.
        EXPECT_EQ(h.dir.read("SETUP2.DAT"),
                  setup_text_with({{testing::setup_document_number, c.saved_after}}));
        EXPECT_EQ(p.document.header.number_used, c.used);
        // Putting the number back does not clear printed_number; number_used alone tells the two
        // cases apart.
        EXPECT_EQ(p.document.header.printed_number, " 1001");
    }
}

TEST(DocumentNumber, PrintTakesTheNumberSavedByAnotherProgram) {
    Harness h;
    Program& p = h.start("");
    load_setup(p.setup, p.dir);
    p.document.header.kind = DocumentKind::invoice;
    p.document.header.number_text = p.setup.document_number;
    // Written after the setup was loaded, so memory still holds 1001 and only a fresh read of the
    // file can give 1004.
    h.dir.write("SETUP2.DAT", setup_text_with({{testing::setup_document_number, " 1004"}}));
    begin_document_print(p, false);
    EXPECT_EQ(p.document.header.printed_number, " 1004");
}

TEST(DocumentNumber, NumberThatCannotMoveOnIsRefusedBeforePrinting) {
    // Zero, letters that read as zero, a number whose successor is too long, and one too long to
    // read: each reaches the refusal by a different condition or text.
    for (const char* number : {" 0", "ABC", "999999999999999999999999999999", "1e400"}) {
        SCOPED_TRACE(number);
        Harness h;
        Program& p = h.start("");
        // The number has to be in the file, because begin_document_print judges the saved number
        // and not the document's own text.
        h.dir.write("SETUP2.DAT", setup_text_with({{testing::setup_document_number, number}}));
        load_setup(p.setup, p.dir);
        p.document.header.kind = DocumentKind::invoice;
        p.document.header.number_text = number;
        int error = 0;
        try {
            begin_document_print(p, false);
        } catch (const BasicError& e) {
            error = e.number;
        }
        EXPECT_EQ(error, error_number::overflow);
        // The refusal comes before arm, so a later delivery cannot save a next number for this
        // print.
        EXPECT_FALSE(p.number_watch.armed());
    }
}

}  // namespace
}  // namespace quirva
