/*
 * Drives the address screens with scripted keys and checks the step they return, the document's
 * fields and the picture on the screen. A script that runs out while a question waits ends in
 * EndOfInput, and several tests use this to stop at a prompt and look at the screen as it stands
 * there. The first group covers the typed lines and record numbers, the next the panel with its
 * ship-to question, and the last the choice of a search line and the cutting of the texts to
 * compare.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/document.hpp"
#include "core/program.hpp"
#include "document/document_screens.hpp"
#include "platform/error.hpp"
#include "records/search_series.hpp"
#include "tests/golden_screen.hpp"
#include "tests/test_support.hpp"
#include "ui/entry_form.hpp"

namespace quirva {
namespace {

using testing::Colours;
using testing::expect_screen;

using testing::Harness;

// The background is in the high four bits and the foreground in the low four: 1 * 16 + 15 = 0x1f.
constexpr std::uint8_t text_attr = 0x1f;       // 15 on 1
// A background of 15 appears as 7 in the attribute, so this is 0x70 and not 0xf0.
constexpr std::uint8_t highlight_attr = 0x70;  // 0 on 15

// The line that the panel draws from column 34 on rows 10 to 13: 25 times C4, the horizontal line
// of code page 437.
const std::string rule25(25, '\xC4');

// A record file whose record n has the name "NAME <n>".
std::string record_file_of(int count) {
    std::string bytes;
    for (int n = 1; n <= count; ++n) {
        auto record =
            AddressRecord{
                "C" + std::to_string(n), "NAME " + std::to_string(n), "A", "C", "O", "123456789"}
                .to_bytes();
        // Records follow each other as raw bytes with no separator, so the number of a record
        // comes from its place alone.
        bytes.append(reinterpret_cast<const char*>(record.data()), record.size());
    }
    return bytes;
}

// The kind matters to the panel: a statement skips the ship-to question, and a purchase order has
// another label beside the address. Tests that do not care get an invoice.
Program& start(Harness& h, const std::string& script, DocumentKind kind = DocumentKind::invoice) {
    Program& p = h.start(script);
    p.colours.text_fg = 15;
    p.colours.text_bg = 1;
    p.text_colours();
    load_setup(p.setup, p.dir);  // home record file "1"
    p.document.header.kind = kind;
    // The home file and the current file are both number 1, so Enter alone at the file question
    // leads to CUST1, the file that the FirstLine test writes.
    p.record_file_name = "CUST1";
    return p;
}

// Puts something in every part that the abandonment clears.
void fill_lines_and_totals(Document& d) {
    d.slot(1).qty = "2";
    // A slot far from the first, so that a clearing which stopped after a few lines would be
    // noticed.
    d.slot(17).description = "BOLTS";
    d.totals.sub_total = 12.5;
    d.totals.total_due = 13.25;
    d.totals.message = "THANKS";
    d.totals.no_print = true;
}

// The first line is a cash sale, a record number or the start of a typed address. A number counts
// from the front of the text: "12 Oak Lane" fetches record 12, while "Oak Lane 12" is an address.
// 0, -5 and 0.9 lie below 1 and are kept as typed text too. Cash is known in three spellings only,
// so "CaSh" and " cash" go on to the second line.
TEST(AddressEntry, FirstLine) {
    struct Case {
        const char* script;
        Next next;
        const char* line1;
        const char* record_name;  // the record fetched, or "" when none
    } cases[] = {
        {"cash<Enter>", Next::copies_and_pages, "CASH", ""},
        {"Cash<Enter>", Next::copies_and_pages, "CASH", ""},
        {"CASH<Enter>", Next::copies_and_pages, "CASH", ""},
        {" cash<Enter>B<Enter>C<Enter>D<Enter>", Next::confirmation_menu, " cash", ""},
        {"CaSh<Enter>B<Enter>C<Enter>D<Enter>", Next::confirmation_menu, "CaSh", ""},
        {"1000<Enter><Enter>", Next::confirmation_menu, "1000", "NAME 1000"},
        {"1<Enter><Enter>", Next::confirmation_menu, "1", "NAME 1"},
        {"12 Oak Lane<Enter><Enter>", Next::confirmation_menu, "12 Oak Lane", "NAME 12"},
        // Above 1000 is refused and the first line asked again.
        {"1001<Enter>12<Enter><Enter>", Next::confirmation_menu, "12", "NAME 12"},
        {"0<Enter>B<Enter>C<Enter>D<Enter>", Next::confirmation_menu, "0", ""},
        {"-5<Enter>B<Enter>C<Enter>D<Enter>", Next::confirmation_menu, "-5", ""},
        {"0.9<Enter>B<Enter>C<Enter>D<Enter>", Next::confirmation_menu, "0.9", ""},
        {"Oak Lane 12<Enter>B<Enter>C<Enter>D<Enter>", Next::confirmation_menu, "Oak Lane 12", ""},
    };
    Harness h;
    // A thousand records, so that the highest number accepted has a record to fetch.
    h.dir.write("CUST1", record_file_of(1000));
    for (const auto& c : cases) {
        Program& p = start(h, c.script);
        // Emptied so that a name from the case before cannot pass for a fetched one.
        p.record.name = "";
        EXPECT_EQ(run_address_entry(p), c.next) << c.script;
        // A path that asked fewer questions than expected would leave keys behind; one that asked
        // more would throw.
        EXPECT_EQ(h.keys->remaining(), 0u) << c.script;
        EXPECT_EQ(p.document.address.address_line1, c.line1) << c.script;
        // Only the front of the name is compared, since a stored name can carry spaces up to its
        // field's width. With no record expected this comparison holds for any name, hence the
        // stricter one below.
        EXPECT_EQ(p.record.name.substr(0, std::string(c.record_name).size()), c.record_name)
            << c.script;
        if (*c.record_name == '\0') {
            EXPECT_EQ(p.record.name, "") << c.script;
        }
    }
}

TEST(AddressEntry, RecordNumberAsksForTheFileAndShowsTheRecord) {
    Harness h;
    h.dir.write("CUST2", record_file_of(20));
    // The first answer picks record 12 by its leading number, and the second picks file 2, which
    // replaces the CUST1 set by start.
    Program& p = start(h, "12 Oak Lane<Enter>2<Enter>");
    EXPECT_EQ(run_address_entry(p), Next::confirmation_menu);
    EXPECT_EQ(p.record_file_name, "CUST2");
    expect_screen(h.screen, "address_entry_record_number_asks_for_the_file_and_shows_the_record");
    EXPECT_EQ(h.screen.current_attribute(), text_attr);
    EXPECT_EQ(p.document.address.address_line2, "");  // the other lines are not asked
}

TEST(AddressEntry, RecordFromAMissingFileLeavesItEmptyAndShowsBlank) {
    Harness h;
    Program& p = start(h, "5<Enter>4<Enter>");
    EXPECT_EQ(run_address_entry(p), Next::confirmation_menu);
    // Choosing file 4 creates it with no bytes, so record 5 is not there to be read.
    ASSERT_TRUE(h.dir.exists("CUST4"));
    EXPECT_EQ(h.dir.read("CUST4"), "");
    // A row is a string that counts from 0, so offset 33 is screen column 34. The blank ZIP code
    // on row 14 still shows its hyphen, after five spaces and before four.
    EXPECT_EQ(h.row(10).substr(33, 25), std::string(25, ' '));
    EXPECT_EQ(h.row(14).substr(33, 10), "     -    ");
}

TEST(AddressEntry, RefusedNumberBlanksThreeColumnsAndAsksAgain) {
    Harness h;
    Program& p = start(h, "1001<Enter>");
    EXPECT_THROW(run_address_entry(p), EndOfInput);
    expect_screen(h.screen, "address_entry_refused_number_blanks_three_columns_and_asks_again");
    // The prompt "1." stands at column 32 and takes two columns, so the repeated question waits
    // for its answer at 34.
    EXPECT_EQ(h.screen.cursor_col(), 34);
}

TEST(AddressEntry, FourTypedLines) {
    Harness h;
    // The last Enter leaves the fourth line empty, which is accepted; only the third line has to
    // hold something.
    Program& p = start(h, "ACME TOOLS<Enter>9 ELM ST<Enter>SALEM, OR<Enter><Enter>");
    EXPECT_EQ(run_address_entry(p), Next::confirmation_menu);
    const Document& d = p.document;
    EXPECT_EQ(d.address.address_line1, "ACME TOOLS");
    EXPECT_EQ(d.address.address_line2, "9 ELM ST");
    EXPECT_EQ(d.address.address_line3, "SALEM, OR");  // a whole line: the comma is kept
    EXPECT_EQ(d.address.address_line4, "");
    expect_screen(h.screen, "address_entry_four_typed_lines", Colours::shown);
    // The hints must be gone from these rows by the time the confirmation menu comes.
    for (int row = 21; row <= 23; ++row) EXPECT_EQ(h.row(row), std::string(80, ' ')) << row;
}

TEST(AddressEntry, ShowsItsHelpAndPrompts) {
    Harness h;
    // The keys end before the third line, while the hint about that line is on row 21.
    Program& p = start(h, "ACME<Enter>ST<Enter>");
    EXPECT_THROW(run_address_entry(p), EndOfInput);
    expect_screen(h.screen, "address_entry_shows_its_help_and_prompts", Colours::shown);
    EXPECT_EQ(h.screen.cursor_col(), 34);
}

TEST(AddressEntry, FirstLineHint) {
    Harness h;
    Program& p = start(h, "");
    EXPECT_THROW(run_address_entry(p), EndOfInput);
    expect_screen(h.screen, "address_entry_first_line_hint", Colours::shown);
}

TEST(AddressEntry, MissingThirdLineGoesBackToTheAddressMenu) {
    Harness h;
    Program& p = start(h, "ACME<Enter>9 ELM<Enter><Enter>x");
    // The printed ZIP code has to go together with the four lines, while the last ship-to must
    // outlive them, to be offered again.
    p.document.address.printed_zip = "12345-6789";
    p.document.address.last_ship_to = "DOCK";
    EXPECT_EQ(run_address_entry(p), Next::address_menu);
    EXPECT_EQ(h.keys->remaining(), 0u);  // the key after the message was taken
    const Document& d = p.document;
    // The joined text is empty only when each of the four lines is.
    EXPECT_EQ(d.address.address_line1 + d.address.address_line2 + d.address.address_line3 +
                  d.address.address_line4,
              "");
    EXPECT_EQ(d.address.printed_zip, "");
    EXPECT_EQ(d.address.skip_ship_to_once, false);  // used by the redrawn panel
    EXPECT_EQ(d.address.last_ship_to, "DOCK");
    // The panel is drawn again without the ship-to question.
    EXPECT_EQ(h.row(14).find("SHIP TO"), std::string::npos);
    expect_screen(h.screen, "address_entry_missing_third_line_goes_back_to_the_address_menu");
    for (int row = 10; row <= 13; ++row) EXPECT_EQ(h.text_at(row, 34, 25), rule25) << row;
    EXPECT_EQ(h.row(21), std::string(80, ' '));
}

TEST(AddressEntry, MissingThirdLineMessageWaitsForAKey) {
    Harness h;
    // Without the final x of the test above, the wait for a key ends the run while the message is
    // still shown.
    Program& p = start(h, "ACME<Enter>9 ELM<Enter><Enter>");
    EXPECT_THROW(run_address_entry(p), EndOfInput);
    expect_screen(h.screen, "address_entry_missing_third_line_message_waits_for_a_key");
}

TEST(AddressPanel, ShipToQuestion) {
    struct Case {
        const char* script;
        const char* ship_to;
    } cases[] = {
        {"<Enter>", "DOCK 5"},  // Enter keeps the previous document's ship-to
        {"REAR DOOR<Enter>", "REAR DOOR"},
        {" <Enter>", " "},  // a single space stays: a blank ship-to line
    };
    for (const auto& c : cases) {
        Harness h;
        Program& p = start(h, c.script);
        p.document.address.last_ship_to = "DOCK 5";
        EXPECT_EQ(run_address_panel_then_menu(p), Next::address_menu) << c.script;
        EXPECT_EQ(p.document.address.ship_to, c.ship_to) << c.script;
        EXPECT_EQ(p.document.address.last_ship_to, c.ship_to) << c.script;
        // Offset 4 and 74 characters are columns 5 to 78, the width that the panel blanks once the
        // question is answered.
        EXPECT_EQ(h.row(14).substr(4, 74), std::string(74, ' ')) << c.script;
        // All three answers must leave the same picture, as no trace of the typed text may remain.
        expect_screen(h.screen, "address_panel_ship_to_question");
    }
}

TEST(AddressPanel, ShipToQuestionLayout) {
    Harness h;
    Program& p = start(h, "", DocumentKind::purchase_order);
    p.document.address.last_ship_to = "DOCK 5";
    EXPECT_THROW(show_address_panel(p), EndOfInput);
    expect_screen(h.screen, "address_panel_ship_to_question_layout", Colours::shown);
    // The cursor waits on the first column of the previous ship-to, since the new answer is typed
    // over it.
    EXPECT_EQ(h.screen.cursor_col(), 14);
    expect_screen(h.screen, "address_panel_ship_to_question_layout_2", Colours::shown);
}

TEST(AddressPanel, BackslashAbandonsTheDocument) {
    Harness h;
    Program& p = start(h, "\\<Enter>");
    Document& d = p.document;
    // Filled first, so that the empty values found below are the work of the abandonment.
    fill_lines_and_totals(d);
    d.address.last_ship_to = "DOCK 5";
    d.address.address_line2 = "KEPT";
    EXPECT_FALSE(show_address_panel(p));
    EXPECT_EQ(d.slot(1).qty, "");
    EXPECT_EQ(d.slot(17).description, "");
    EXPECT_EQ(d.totals.sub_total, 0);
    EXPECT_EQ(d.totals.total_due, 0);
    EXPECT_EQ(d.totals.message, "");
    EXPECT_EQ(d.address.last_ship_to, "");
    // The backslash that was typed must not stay behind as a ship-to.
    EXPECT_EQ(d.address.ship_to, "");
    EXPECT_EQ(d.totals.no_print, false);
    EXPECT_EQ(h.row(14), std::string(80, ' '));  // the screen was cleared

    Harness h2;
    // The same answer through the menu step: the panel's false becomes the way to the main menu.
    Program& p2 = start(h2, "\\<Enter>");
    EXPECT_EQ(run_address_panel_then_menu(p2), Next::main_menu);
}

TEST(AddressPanel, NoShipToQuestion) {
    struct Case {
        DocumentKind kind;
        bool skip;
        // Seven columns are compared, so VENDOR carries a space to be as long as SOLD TO.
        const char* label;
    } cases[] = {
        {DocumentKind::statement, false, "SOLD TO"},  // a statement never asks
        {DocumentKind::invoice, true, "SOLD TO"},     // asked to skip once
        {DocumentKind::purchase_order, true, "VENDOR "},
    };
    for (const auto& c : cases) {
        Harness h;
        Program& p = start(h, "", c.kind);  // no keys: asking would end the run
        p.document.address.skip_ship_to_once = c.skip;
        p.document.address.last_ship_to = "DOCK 5";
        EXPECT_EQ(run_address_panel_then_menu(p), Next::address_menu) << c.kind;
        EXPECT_EQ(p.document.address.skip_ship_to_once, false) << c.kind;
        // The previous ship-to is taken over only when the question is asked and answered with
        // Enter, so here the field stays empty.
        EXPECT_EQ(p.document.address.ship_to, "") << c.kind;
        EXPECT_EQ(h.text_at(10, 23, 7), c.label) << c.kind;
        for (int row = 10; row <= 13; ++row) EXPECT_EQ(h.text_at(row, 34, 25), rule25);
        // Column 20 is the left edge of the area that the panel blanks in the highlight colours.
        EXPECT_EQ(h.attr_at(10, 20), highlight_attr);
    }
}

TEST(AddressPanel, RecordShownAsStored) {
    Harness h;
    Program& p = start(h, "");
    // The record is set in memory and no file is read, so the picture depends on the drawing
    // alone.
    p.record = AddressRecord{"C", "NAME", "ADDR", "CITY", "OPT", "123456789"};
    show_record_in_panel(p);
    expect_screen(h.screen, "address_panel_record_shown_as_stored", Colours::shown);
}

TEST(SearchLine, Answers) {
    struct Case {
        const char* script;
        std::optional<std::string> answer;
    } cases[] = {
        {"2<Enter>", "2"},
        {"6<Enter>", "6"},
        {"7<Enter>3<Enter>", "3"},         // only the six lines are taken
        {"<Enter>x<Enter>1<Enter>", "1"},  // so is nothing and a letter
        {"\\<Enter>", std::nullopt},
    };
    for (const auto& c : cases) {
        Harness h;
        Program& p = start(h, c.script);
        // Choosing a line keeps the document's lines, and giving up with a backslash clears them;
        // slot 1 shows which of the two happened.
        fill_lines_and_totals(p.document);
        EXPECT_EQ(ask_search_line(p), c.answer) << c.script;
        EXPECT_EQ(h.keys->remaining(), 0u);
        EXPECT_EQ(p.document.slot(1).qty, c.answer ? "2" : "") << c.script;
        EXPECT_EQ(h.text_at(7, 2, 13), std::string(13, ' ')) << "legend cleared";
    }
}

TEST(SearchLine, LegendAndPrompt) {
    Harness h;
    Program& p = start(h, "");
    EXPECT_THROW(ask_search_line(p), EndOfInput);
    expect_screen(h.screen, "search_line_legend_and_prompt", Colours::shown);
}

TEST(SearchLine, FieldAndComparisonLength) {
    Harness h;
    Program& p = start(h, "");
    // The trip through bytes pads each field to its stored width: "Johnson" comes back with 18
    // spaces, 25 characters in all.
    p.record = AddressRecord::from_bytes(
        AddressRecord{"ABC", "Johnson", "1 Elm", "Salem", "", "123456789"}.to_bytes());
    // The field is returned cut to the length of the search, with its case kept: "jo" gives "Jo".
    // A search longer than the field is cut first, so 12 digits become 9.
    struct Case {
        const char* answer;
        std::string search;
        std::string field;
        std::string cut_search;
        int width;
    } cases[] = {
        {"2", "jo", "Jo", "jo", 25},
        {"1", "AB", "AB", "AB", 18},
        {"6", "123456789012", "123456789", "123456789", 9},  // cut to the field width
        {"6", "12345678", "12345678", "12345678", 9},
        {"2", std::string(25, 'x'), "Johnson" + std::string(18, ' '), std::string(25, 'x'), 25},
        {"3", "", "1 Elm" + std::string(20, ' '), "", 25},  // empty: the whole field
        {"9", "Sa", "1 ", "Sa", 25},                        // not a line: the previous choice stays
    };
    // One choice is carried through the whole table, so the order of the cases matters: "9" is no
    // line, and the address line chosen by "3" just before is read again, giving "1 " for the two
    // letters of "Sa".
    SearchField field;
    for (const auto& c : cases) {
        // The search is cut in place, so each case works on a copy of its text.
        std::string search = c.search;
        EXPECT_EQ(pick_search_field(p, c.answer, field, search), c.field) << c.answer;
        EXPECT_EQ(search, c.cut_search) << c.answer;
        EXPECT_EQ(field.width, c.width) << c.answer;
    }
    // With no earlier choice to fall back on, an answer that is no line gives an empty field, and
    // the line stays 0.
    SearchField none;
    std::string search = "x";
    EXPECT_EQ(pick_search_field(p, "0", none, search), "");
    EXPECT_EQ(none.line, 0);
}

}  // namespace
}  // namespace quirva
