#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "document/document_test_support.hpp"
#include "core/setup_record.hpp"

namespace quirva {
namespace {

using testing::call_place;
using testing::enters;
using testing::Harness;
using testing::item;
using testing::run_prepared;
using testing::setup_text_with;

// A document in the middle of its life: header, address, a line, totals, print state.
void fill_document(Program& p, const char* kind = document_kind::invoice) {
    Document& d = p.document;
    d.kind = kind;
    d.number_text = "57";
    p.setup.document_number = "57";
    d.terms = "NET 30";
    d.address_line1 = "JOHN DOE";
    d.address_line2 = "2 ELM ST";
    d.address_line3 = "OAK PARK, IL";
    d.address_line4 = "USA";
    d.ship_to = "DOCK 4";
    d.last_ship_to = "DOCK 4";
    d.message = "THANK YOU";
    d.printed_zip = "60301";
    d.address_source = address_source_code::typed;
    LineItem& line = d.slot(1);
    line.qty = line.kept_qty = "3";
    line.description = line.kept_description = "BOLTS";
    line.unit_price = line.kept_unit_price = "1.25";
    line.tax_flag = line.kept_tax_flag = "Y";
    line.extension = " 3.75";
    line.taxable_amount = 3.75;
    d.sub_total = d.discounted_sub_total = d.total_due = 3.75;
    d.sales_tax = 0.23;
    d.copies_text = "2";
    d.last_copies_text = "2";
    d.entry_pass = 1;
    d.lines_entered = 1;
    d.revisiting_lines = 0;
    d.no_print = 1;
    d.series_copies_text = "2";
    d.series_copies = 2;
    p.record.name = "ACME CORP";
}

bool lines_and_totals_cleared(const Document& d) {
    for (const LineItem& line : d.lines) {
        if (!line.qty.empty() || !line.kept_qty.empty() || !line.description.empty() ||
            !line.extension.empty() || line.taxable_amount != 0)
            return false;
    }
    return d.sub_total == 0 && d.total_due == 0 && d.sales_tax == 0 && d.ship_to.empty() &&
           d.message.empty();
}

struct MenuCase {
    const char* name;
    const char* kind;
    std::function<Next(Program&)> menu;
    std::string keys;
    Next expected;
    std::function<void(const Program&)> check;
    std::function<void(Program&)> prepare = {};
};

void run_cases(const std::vector<MenuCase>& cases) {
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h;
        Next next = call_place(
            h, c.keys,
            [&](Program& p) {
                fill_document(p, c.kind);
                if (c.prepare) c.prepare(p);
            },
            c.menu);
        EXPECT_EQ(next, c.expected);
        c.check(*h.program);
    }
}

auto document_menu = [](Program& p) { return run_document_menu(p, true); };

TEST(DocumentMenu, ItemsAndWhatTheyReset) {
    const char* invoice = document_kind::invoice;
    run_cases({
        {"Continue", invoice, document_menu, item(1), Next::totals,
         [](const Program& p) {
             EXPECT_EQ(p.document.entry_pass, 0);
             EXPECT_EQ(p.document.lines_entered, 0);
             EXPECT_EQ(p.document.slot(1).qty, "3");  // the lines go on to the totals
         },
         [](Program& p) { p.document.revisiting_lines = 1; }},
        {"Date/Term", invoice, document_menu, item(2) + enters(3), Next::document_menu,
         [](const Program& p) {
             EXPECT_EQ(p.document.number_adjusted, 0);
             EXPECT_EQ(p.document.number_text, "57");
         },
         [](Program& p) { p.document.number_adjusted = 1; }},
        {"Descript", invoice, document_menu, item(3), Next::line_entry,
         [](const Program& p) {
             EXPECT_EQ(p.document.entry_pass, 2);
             EXPECT_EQ(p.document.lines_entered, 0);
         }},
        {"Descript after the totals", invoice, document_menu, item(3), Next::revisit_lines,
         [](const Program& p) { EXPECT_EQ(p.document.entry_pass, 1); },
         [](Program& p) { p.document.revisiting_lines = 1; }},
        {"Number", invoice, document_menu, item(4), Next::number_menu, [](const Program&) {}},
        {"Number on a statement", document_kind::statement, document_menu, item(4),
         Next::document_menu_flush,
         [](const Program& p) { EXPECT_EQ(p.document.number_text, "57"); }},
        {"Cancel", invoice, document_menu, item(5), Next::document_menu_flush,
         [](const Program& p) {
             const Document& d = p.document;
             EXPECT_TRUE(lines_and_totals_cleared(d));
             EXPECT_EQ(d.number_text, "57");
             EXPECT_EQ(d.terms, "NET 30");
             EXPECT_EQ(d.address_line1, "JOHN DOE");
             EXPECT_EQ(d.address_line4, "USA");
             EXPECT_EQ(d.last_ship_to, "DOCK 4");
             EXPECT_EQ(d.entry_pass, 0);
         }},
        {"Main Menu", invoice, document_menu, item(6), Next::main_menu,
         [](const Program& p) {
             const Document& d = p.document;
             EXPECT_TRUE(lines_and_totals_cleared(d));
             EXPECT_EQ(d.address_line4, "");
             EXPECT_EQ(d.copies_text, "");
             EXPECT_EQ(d.address_line3, "OAK PARK, IL");
             EXPECT_EQ(d.entry_pass, 0);
         }},
    });
}

TEST(DocumentMenu, CancelRedrawsTheHeaderOnAnEmptyForm) {
    Harness h;
    run_prepared(h, item(5), Next::start_invoice, [](Program&) {});
    EXPECT_EQ(h.text_at(2, 24, 9), " INVOICE ");
    EXPECT_EQ(h.text_at(2, 9, 7), "2/14/91");
    EXPECT_EQ(h.text_at(2, 36, 6), " 1001 ");
    EXPECT_EQ(h.text_at(19, 3, 6), "      ");  // the printer type is not redrawn
    EXPECT_EQ(h.text_at(19, 55, 13), "Todays Date: ");
}

TEST(NumberMenu, IncreaseAndDecreaseSaveTheNumberAtOnce) {
    struct Case {
        const char* name;
        const char* number;
        std::string keys;
        const char* number_text;
        const char* cells;
    };
    const Case cases[] = {
        {"decrease 10", "10", item(2), " 9", " 9 "},
        {"increase 10", "10", item(1), " 11", " 11 "},
        {"increase twice", "10", item(1) + item(1), " 12", " 12 "},
        {"decrease 1", "1", item(2), " 0", " 0 "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h;
        h.dir.write("SETUP2.DAT", setup_text_with({{testing::setup_document_number, c.number}}));
        Next waiting = run_prepared(h, item(4) + c.keys, Next::start_invoice);
        EXPECT_EQ(waiting, Next::number_menu);
        EXPECT_EQ(h.program->document.number_text, c.number_text);
        EXPECT_EQ(h.dir.read("SETUP2.DAT"),
                  setup_text_with({{testing::setup_document_number, c.number_text}}));
        EXPECT_EQ(h.text_at(2, 36, static_cast<int>(std::string(c.cells).size())), c.cells);
        EXPECT_EQ(h.text_at(21, 19, 10), " INCREASE ");
        EXPECT_EQ(h.text_at(21, 35, 10), " DECREASE ");
        EXPECT_EQ(h.text_at(21, 51, 10), "   Menu   ");
    }
}

TEST(NumberMenu, DocumentWithoutANumberKeepsHavingNone) {
    Harness h;
    // The number removed with three spaces, then decreased and increased.
    run_prepared(h, item(2) + "<Enter>   <Enter><Enter>" + item(4) + item(2) + item(1),
                 Next::start_invoice);
    EXPECT_EQ(h.program->document.number_text, "");
    EXPECT_EQ(h.program->setup.document_number, "1001");
    EXPECT_EQ(h.dir.read("SETUP2.DAT"), testing::standard_setup_text());
}

TEST(NumberMenu, MenuGoesBackAndTheHeaderShowsEverythingAgain) {
    Harness h;
    // Increase, back to the document menu, then Cancel redraws the header.
    Next waiting = run_prepared(h, item(4) + item(1) + item(3) + item(5), Next::start_invoice);
    EXPECT_EQ(waiting, Next::document_menu_flush);
    EXPECT_EQ(h.text_at(2, 36, 6), " 1002 ");
    EXPECT_EQ(h.text_at(2, 9, 7), "2/14/91");
    EXPECT_EQ(h.text_at(3, 10, 6), "NET 30");
}

TEST(AddressMenu, ItemsAndWhatTheySet) {
    auto menu = [](Program& p) { return run_address_menu(p); };
    const char* invoice = document_kind::invoice;
    // The record-file question and the copies-of-each question take an Enter each.
    run_cases({
        {"Manl/Recd", invoice, menu, item(1), Next::address_entry,
         [](const Program& p) {
             const Document& d = p.document;
             EXPECT_EQ(d.address_source, "1");
             EXPECT_EQ(d.address_line1 + d.address_line2 + d.address_line3 + d.address_line4, "");
             EXPECT_EQ(d.advance_number_later, "");
             EXPECT_EQ(d.series_copies_text, "");
         },
         [](Program& p) { p.document.advance_number_later = "Y"; }},
        {"Srch/Prt", invoice, menu, item(2) + "<Enter>", Next::search,
         [](const Program& p) {
             const Document& d = p.document;
             EXPECT_EQ(d.address_source, "2");
             EXPECT_EQ(d.multi_page_run, 0);
             EXPECT_EQ(d.address_line1, "");
             EXPECT_EQ(d.address_line2, "2 ELM ST");
         },
         [](Program& p) { p.document.multi_page_run = 1; }},
        {"View/Sel", invoice, menu, item(3) + "<Enter>", Next::record_list,
         [](const Program& p) {
             const Document& d = p.document;
             EXPECT_EQ(d.address_source, "3");
             EXPECT_EQ(d.skip_ship_to_once, "1");
             EXPECT_EQ(d.frame_only_once, 1);
             EXPECT_EQ(d.address_line1, "");
             EXPECT_EQ(d.series_copies_text, "");
         }},
        {"Print Sel without a selection", invoice, menu, item(4), Next::address_menu,
         [](const Program& p) {
             EXPECT_EQ(p.document.address_source, "1");
             EXPECT_EQ(p.document.address_line1, "JOHN DOE");
         }},
        {"Print Sel", invoice, menu, item(4), Next::confirmation_menu,
         [](const Program& p) {
             EXPECT_EQ(p.document.address_source, "4");
             EXPECT_EQ(p.document.address_line1, "");
         },
         [](Program& p) {
             p.selected_record = "1";
             p.record_file_name = "CUST1";
         }},
        {"Prt Series", invoice, menu, item(5) + "<Enter><Enter>", Next::series,
         [](const Program& p) {
             const Document& d = p.document;
             EXPECT_EQ(d.address_source, "5");
             EXPECT_EQ(d.page_footer_wanted, 0);
             EXPECT_EQ(d.frame_only_once, 1);
             EXPECT_EQ(d.address_line1, "");
         },
         [](Program& p) { p.document.page_footer_wanted = 1; }},
        {"Next", invoice, menu, item(6), Next::document_menu_flush,
         [](const Program& p) {
             const Document& d = p.document;
             EXPECT_TRUE(lines_and_totals_cleared(d));
             EXPECT_EQ(d.address_source, "6");
             EXPECT_EQ(d.last_ship_to, "");
             EXPECT_EQ(d.skip_ship_to_once, "");
             EXPECT_EQ(d.no_print, 0);
             EXPECT_EQ(d.address_line1, "JOHN DOE");  // same address for the next document
             EXPECT_EQ(d.number_text, "57");
         },
         [](Program& p) { p.document.skip_ship_to_once = "1"; }},
        {"Main Menu", invoice, menu, item(7), Next::main_menu,
         [](const Program& p) {
             const Document& d = p.document;
             EXPECT_TRUE(lines_and_totals_cleared(d));
             EXPECT_EQ(d.advance_number_later, "");
             EXPECT_EQ(d.last_ship_to, "");
             EXPECT_EQ(d.no_print, 0);
         },
         [](Program& p) { p.document.advance_number_later = "Y"; }},
    });
}

TEST(AddressMenu, NextShowsTheHeaderOfTheNextDocument) {
    Harness h;
    Next waiting =
        run_prepared(h, item(6), Next::address_menu, [](Program& p) { fill_document(p); });
    EXPECT_EQ(waiting, Next::document_menu_flush);
    EXPECT_EQ(h.text_at(2, 24, 9), " INVOICE ");
    EXPECT_EQ(h.text_at(2, 36, 4), " 57 ");
    EXPECT_EQ(h.text_at(10, 34, 8), "        ");  // the form is empty
    EXPECT_EQ(h.text_at(21, 5, 11), " Continue  ");
    EXPECT_EQ(h.text_at(21, 2, 3), "   ");
}

TEST(ConfirmationMenu, ContinueAndCancel) {
    auto menu = [](Program& p) { return run_confirmation_menu(p); };
    run_cases({
        {"Continue", document_kind::invoice, menu, item(1), Next::copies_and_pages,
         [](const Program& p) { EXPECT_EQ(p.document.address_line4, "USA"); }},
        {"Cancel", document_kind::statement, menu, item(2), Next::address_menu,
         [](const Program& p) {
             const Document& d = p.document;
             EXPECT_EQ(d.address_line4, "");
             EXPECT_EQ(d.copies_text, "");
             EXPECT_EQ(d.printed_zip, "");
             EXPECT_EQ(p.record.name, "");
             EXPECT_EQ(d.address_line1, "JOHN DOE");
         }},
        {"Cancel, then the document abandoned at the ship-to prompt", document_kind::invoice, menu,
         item(2) + "\\<Enter>", Next::main_menu,
         [](const Program& p) { EXPECT_TRUE(lines_and_totals_cleared(p.document)); }},
    });
    Harness h;
    EXPECT_THROW(call_place(
                     h, "", [](Program& p) { fill_document(p); }, menu),
                 EndOfInput);
    EXPECT_EQ(h.text_at(23, 19, 44), "Accept your entries and continue, or cancel.");
    EXPECT_EQ(h.text_at(21, 29, 10), " CONTINUE ");
    EXPECT_EQ(h.text_at(21, 44, 10), "  CANCEL  ");
}

TEST(PrintMenu, PrintChoosesTheCopies) {
    struct Case {
        const char* name;
        std::function<void(Document&)> prepare;
        const char* copies;
        int reprint_single_after;
    };
    const Case cases[] = {
        {"first print", [](Document&) {}, "2", 0},
        {"running page again", [](Document& d) { d.reprint_running_page = 1; }, "1", 0},
        {"last page after the run", [](Document& d) { d.reprint_after_run = 1; }, "1", 0},
        {"single document again", [](Document& d) { d.reprint_single = 1; }, "1", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h;
        Next next = call_place(
            h, item(1),
            [&](Program& p) {
                fill_document(p);
                p.document.copies_text.clear();
                c.prepare(p.document);
            },
            [](Program& p) { return run_print_menu(p, true); });
        EXPECT_EQ(next, Next::print_document);
        EXPECT_EQ(h.program->document.copies_text, c.copies);
        EXPECT_EQ(h.program->document.reprint_single, c.reprint_single_after);
    }
}

TEST(PrintMenu, ChangeAddressAndMainMenu) {
    auto menu = [](Program& p) { return run_print_menu(p, false); };
    run_cases({
        {"Change Address", document_kind::statement, menu, item(2), Next::address_menu,
         [](const Program& p) {
             const Document& d = p.document;
             EXPECT_EQ(d.address_line1 + d.address_line2 + d.address_line3 + d.address_line4, "");
             EXPECT_EQ(d.series_copies_text, "");
             EXPECT_EQ(d.printed_zip, "");
             EXPECT_EQ(p.record.name, "");
             EXPECT_EQ(d.slot(1).qty, "3");  // the lines stay for the next address
         }},
        {"Main Menu", document_kind::invoice, menu, item(3), Next::main_menu,
         [](const Program& p) {
             const Document& d = p.document;
             EXPECT_TRUE(lines_and_totals_cleared(d));
             EXPECT_EQ(d.address_line4, "");
             EXPECT_EQ(d.copies_text, "");
             EXPECT_EQ(d.last_ship_to, "");
             EXPECT_EQ(d.skip_ship_to_once, "");
             EXPECT_EQ(d.no_print, 0);
             EXPECT_EQ(p.record.name, "");
         },
         [](Program& p) { p.document.skip_ship_to_once = "1"; }},
    });
}

// After-print menu.

TEST(AfterPrintMenu, ContinueStartsTheNextDocumentOfTheSameKind) {
    struct Case {
        const char* pending;
        const char* number_after;
    };
    for (const Case& c : {Case{"", "57"}, Case{"Y", " 58"}}) {
        SCOPED_TRACE(c.pending);
        Harness h;
        Next waiting = run_prepared(h, item(1), Next::after_print_menu, [&](Program& p) {
            fill_document(p);
            p.document.advance_number_later = c.pending;
            p.document.reprint_after_run = 1;
            p.document.page_footer_done = 1;
        });
        EXPECT_EQ(waiting, Next::document_menu_flush);
        const Document& d = h.program->document;
        EXPECT_TRUE(lines_and_totals_cleared(d));
        EXPECT_EQ(d.number_text, c.number_after);
        EXPECT_EQ(h.program->setup.document_number, c.number_after);
        EXPECT_EQ(d.advance_number_later, "");
        EXPECT_EQ(d.reprint_after_run, 0);
        EXPECT_EQ(d.page_footer_done, 0);
        EXPECT_EQ(d.no_print, 0);
        EXPECT_EQ(d.last_ship_to, "");
        EXPECT_EQ(d.address_line1, "JOHN DOE");
        EXPECT_EQ(h.text_at(2, 24, 9), " INVOICE ");
    }
}

TEST(AfterPrintMenu, PrintSameOneCases) {
    struct Case {
        const char* name;
        const char* kind;
        std::function<void(Document&)> prepare;
        const char* number_after;  // number_text and the saved number
        int reprint_after_run, reprint_running_page, reprint_single;
        double run_sheets, sheets_before_last_page;
    };
    const Case cases[] = {
        {"single copy: the number steps back", document_kind::invoice, [](Document&) {}, " 56", 0,
         0, 0, 0, 0},
        {"statement: the number stays", document_kind::statement, [](Document&) {}, "57", 0, 0, 0,
         0, 0},
        {"several copies: the advance is still pending", document_kind::invoice,
         [](Document& d) { d.advance_number_later = "Y"; }, "57", 0, 0, 1, 0, 0},
        {"a multi-page run has just ended", document_kind::invoice,
         [](Document& d) {
             d.page_footer_done = 1;
             d.sheets_before_last_page = 0;
         },
         " 56", 1, 0, 0, 0, 1},
        {"a multi-page run is going on", document_kind::invoice,
         [](Document& d) {
             d.page_footer_done = 1;
             d.page_count = 3;
             d.run_sheets = 4;
             d.sheets_before_last_page = 2;
         },
         "57", 0, 1, 0, 5, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h;
        Next next = call_place(
            h, item(2),
            [&](Program& p) {
                fill_document(p, c.kind);
                save_setup(p.setup, p.dir);
                p.document.reprint_running_page = 1;
                c.prepare(p.document);
            },
            [](Program& p) { return run_after_print_menu(p); });
        EXPECT_EQ(next, Next::print_menu);
        const Document& d = h.program->document;
        EXPECT_EQ(d.copies_text, "1");
        EXPECT_EQ(d.number_text, c.number_after);
        SetupRecord saved;
        load_setup(saved, h.program->dir);
        EXPECT_EQ(saved.document_number, c.number_after);
        EXPECT_EQ(d.reprint_after_run, c.reprint_after_run);
        EXPECT_EQ(d.reprint_running_page, c.reprint_running_page);
        EXPECT_EQ(d.reprint_single, c.reprint_single);
        EXPECT_EQ(d.page_footer_done, 0);
        EXPECT_EQ(d.run_sheets, c.run_sheets);
        EXPECT_EQ(d.sheets_before_last_page, c.sheets_before_last_page);
        EXPECT_EQ(d.slot(1).qty, "3");
    }
}

TEST(AfterPrintMenu, ReprintNotPrintedGivesTheNumberBack) {
    // An invoice printed once as 57 (the setup now holds 58): "Prt Same One" steps back to
    // 57; leaving the print menu without printing moves it on to 58 again, so the next
    // document does not get 57 a second time.
    for (int leave : {2, 3}) {
        SCOPED_TRACE(leave);
        Harness h;
        // "  Change Address   " shows the ship-to prompt, which takes an Enter.
        std::string keys = item(2) + item(leave) + (leave == 2 ? "<Enter>" : "");
        run_prepared(h, keys, Next::after_print_menu, [](Program& p) {
            fill_document(p);
            p.document.number_text = p.setup.document_number = " 58";
        });
        EXPECT_EQ(h.program->document.number_text, " 58");
        EXPECT_EQ(h.program->setup.document_number, " 58");
        EXPECT_EQ(h.program->document.reprint_number_owed, 0);
    }
    // With the advance still pending after several copies, leaving moves it on once.
    Harness pending;
    run_prepared(pending, item(2) + item(3), Next::after_print_menu, [](Program& p) {
        fill_document(p);
        p.document.advance_number_later = "Y";
    });
    EXPECT_EQ(pending.program->setup.document_number, " 58");
    EXPECT_EQ(pending.program->document.reprint_single, 0);
}

TEST(AfterPrintMenu, NewAddressChangeDescAndMainMenu) {
    auto menu = [](Program& p) { return run_after_print_menu(p); };
    auto pending = [](Program& p) {
        p.document.advance_number_later = "Y";
        save_setup(p.setup, p.dir);
    };
    // "   New Address  " asks about the message (N keeps it) and the ship-to text.
    run_cases({
        {"New Address", document_kind::invoice, menu, item(3) + "N<Enter><Enter>",
         Next::address_menu,
         [](const Program& p) {
             const Document& d = p.document;
             EXPECT_EQ(d.address_line1 + d.address_line2 + d.address_line3 + d.address_line4, "");
             EXPECT_EQ(d.printed_zip, "");
             EXPECT_EQ(d.number_text, " 58");
             EXPECT_EQ(d.advance_number_later, "");
             EXPECT_EQ(d.slot(1).qty, "3");
         },
         pending},
        {"New Address abandoned at the ship-to prompt", document_kind::invoice, menu,
         item(3) + "N<Enter>\\<Enter>", Next::main_menu,
         [](const Program& p) {
             // The copies were printed: their number still moves on.
             EXPECT_EQ(p.document.number_text, " 58");
             EXPECT_EQ(p.document.advance_number_later, "");
         },
         pending},
        {"Change Desc", document_kind::invoice, menu, item(4), Next::revisit_lines,
         [](const Program& p) { EXPECT_EQ(p.document.revisiting_lines, 1); }},
        {"Main Menu", document_kind::invoice, menu, item(5), Next::main_menu,
         [](const Program& p) {
             const Document& d = p.document;
             EXPECT_TRUE(lines_and_totals_cleared(d));
             EXPECT_EQ(d.number_text, " 58");
             EXPECT_EQ(d.advance_number_later, "");
             EXPECT_EQ(d.last_ship_to, "");
             EXPECT_EQ(d.no_print, 0);
         },
         pending},
    });
}

TEST(AfterPrintMenu, ChangeDescGoesOverTheExistingLines) {
    Harness h;
    Next waiting = run_prepared(h, item(4), Next::after_print_menu, [](Program& p) {
        fill_document(p);
        p.setup.document_number = " 57";
    });
    EXPECT_EQ(waiting, Next::revisit_lines);
    const Document& d = h.program->document;
    EXPECT_EQ(d.revisiting_lines, 0);
    EXPECT_EQ(d.entry_pass, 2);
    EXPECT_EQ(d.sub_total, 0);  // the totals are worked out again after the revisit
    EXPECT_EQ(h.text_at(2, 3, 6), "   Qty");
    EXPECT_EQ(h.text_at(2, 36, 4), " 57 ");  // the stored text of the number
    EXPECT_EQ(h.text_at(3, 2, 16), " 1  3     BOLTS ");
    EXPECT_EQ(h.text_at(3, 68, 10), "      3.75");
    EXPECT_EQ(h.text_at(21, 4, 10), "Just press");
    EXPECT_EQ(h.screen.cursor_row(), 3);
    EXPECT_EQ(h.screen.cursor_col(), 6);
}

TEST(ErrorRecovery, FileErrorInLineEntryGoesBackToTheAddressMenu) {
    // "   Next   " set the address source; a catalogue number without DESC.DAT fails.
    Harness h;
    Next waiting = run_prepared(h, item(6) + item(3) + "1<Enter>5<Enter>" + "<Enter>",
                                Next::address_menu, [](Program& p) { fill_document(p); });
    EXPECT_EQ(waiting, Next::address_menu);
    const Document& d = h.program->document;
    EXPECT_EQ(d.address_source, "");
    EXPECT_EQ(d.address_line1, "");
    EXPECT_EQ(d.address_line2, "2 ELM ST");
    EXPECT_EQ(h.text_at(21, 2, 10), "Manl/Recd ");
    EXPECT_EQ(h.text_at(10, 34, 3), "\xC4\xC4\xC4");  // the empty address rows
}

}  // namespace
}  // namespace quirva
