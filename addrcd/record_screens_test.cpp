// The address-records program driven by scripted keys: the file is checked byte for byte,
// then read back the way the billing program reads it.
#include "addrcd/record_screens.hpp"
#include "core/document.hpp"

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <utility>

#include "addrcd/field_rules.hpp"
#include "core/current_record.hpp"
#include "core/program.hpp"
#include "platform/error.hpp"
#include "printing/printing_screens.hpp"
#include "records/record_lists.hpp"
#include "records/record_screens.hpp"
#include "tests/golden_screen.hpp"
#include "tests/test_support.hpp"

namespace quirva::addrcd {
namespace {

using quirva::testing::Colours;
using quirva::testing::expect_screen;
using testing::Harness;

// The list menu: Next Pg, Prev Pg, Add, Edit, Empty, Find, File, Exit.
const std::string next_page = "<Enter>";
// The bar stands on Next Pg whenever the menu comes up, so each script counts its <Right> keys
// from there and scripts can simply be joined. <Left> wraps around from Next Pg: one press reaches
// Exit, two reach File. A new menu item shifts these counts.
const std::string previous_page = "<Right><Enter>";
const std::string add = "<Right><Right><Enter>";
const std::string edit = "<Right><Right><Right><Enter>";
const std::string empty = "<Right><Right><Right><Right><Enter>";
const std::string find = "<Right><Right><Right><Right><Right><Enter>";
const std::string file = "<Left><Left><Enter>";
const std::string leave = "<Left><Enter>";

// Builds the 127 bytes a record takes in the file, with no separators or line end, so that joining
// such strings gives a whole file. The ZIP is given as stored, digits without the hyphen.
std::string record(const std::string& code, const std::string& name, const std::string& addr,
                   const std::string& city, const std::string& opt, const std::string& zip) {
    // resize() pads a short value with spaces but also cuts a long one without a word, so an
    // expected value wider than its field would lose its end here.
    auto pad = [](std::string s, std::size_t w) {
        s.resize(w, ' ');
        return s;
    };
    // 18 + 4 * 25 + 9 = 127. The fields start at bytes 0, 18, 43, 68, 93 and 118.
    return pad(code, 18) + pad(name, 25) + pad(addr, 25) + pad(city, 25) + pad(opt, 25) +
           pad(zip, 9);
}

// An emptied or never used number still takes its 127 bytes: record n starts at byte (n - 1) *
// 127, so leaving the blanks out would renumber all records after it.
const std::string empty_record_bytes(127, ' ');
const std::string acme =
    record("ACME", "ACME SUPPLY CO.", "1 MAIN ST", "SPRINGFIELD, IL", "", "627011234");
const std::string beta = record("BETA", "BETA WORKS", "9 ELM ST", "PEORIA, IL", "BOX 9", "61602");

class AddressRecords : public ::testing::Test {
protected:
    Harness h;
    bool left = false;  // the operator chose Exit (else the keys ran out)

    // Runs a fresh program over the same data directory, so a second call in a test sees the files
    // the first one wrote but starts again with the first page and no current record. When the
    // script runs out, EndOfInput ends the run and the screen stays as it was at that wait; this
    // is how tests look at a question in the middle. Other exceptions go through and fail the
    // test.
    void run(const std::string& script) {
        Program& p = h.start(script);
        p.colours = read_colour_scheme(p.dir);
        left = false;
        try {
            run_address_records(p);
            // Reached only when the screens return by themselves; a script that runs out skips it.
            left = true;
        } catch (const EndOfInput&) {
        }
    }
    std::string file_bytes(const std::string& name = "CUST1") const { return h.dir.read(name); }
    // The message line under the menu.
    std::string message() const { return trimmed_row(25); }
    // Cuts the blanks at the right only. The blank in column 1 stays, which is why the expected
    // messages begin with a space. The text is UTF-8: a typed \x82 is compared as é.
    std::string trimmed_row(int r) const {
        std::string row = h.row(r);
        while (!row.empty() && row.back() == ' ') row.pop_back();
        return row;
    }
};

// Typing a whole record: code, name, address, city, optional line, ZIP.
std::string fields(const std::string& code, const std::string& name, const std::string& addr,
                   const std::string& city, const std::string& opt, const std::string& zip) {
    // Six answers, each ended by <Enter>, which leave the program at the save question; the caller
    // adds Y, N, C or <Esc>. An empty argument becomes a bare <Enter>, which leaves a field blank
    // on a new record and keeps its value on an edited one.
    return code + "<Enter>" + name + "<Enter>" + addr + "<Enter>" + city + "<Enter>" + opt +
           "<Enter>" + zip + "<Enter>";
}

// Record 2 is the gap between ACME and BETA, so the bare <Enter> after Add accepts the offered 2.
// The new record must fill bytes 127 to 253 and move nothing else.
TEST_F(AddressRecords, AddTakesTheFirstEmptyNumberAndWritesTheRecordWhenConfirmed) {
    h.dir.write("CUST1", acme + empty_record_bytes + beta);
    run(add + "<Enter>" +
        fields("GAMMA", "Gamma Caf\x82", "12 OAK AVE", "URBANA, IL", "", "61801") + "Y" + leave);
    EXPECT_TRUE(left);
    EXPECT_EQ(
        file_bytes(),
        acme + record("GAMMA", "Gamma Caf\x82", "12 OAK AVE", "URBANA, IL", "", "61801") + beta);
    // A run without keys stops at the first menu, so these rows come from the file just written
    // and not from what the earlier run held in memory.
    run("");
    EXPECT_EQ(trimmed_row(1), " RECD# CODE               NAME                      CITY");
    EXPECT_EQ(trimmed_row(2),
              "  1    ACME               ACME SUPPLY CO.           SPRINGFIELD, IL");
    EXPECT_EQ(trimmed_row(3), "  2    GAMMA              Gamma Café                URBANA, IL");
    EXPECT_EQ(trimmed_row(22), " ADDRESS RECORDS   CUST1: 3 records, 3 in use   Page 1 of 1");
}

// Starts without CUST1, so the save has to create it, and answers with a small y, which counts
// like Y.
TEST_F(AddressRecords, TheSavedRecordIsShownHighlightedWithAMessage) {
    run(add + "<Enter>" + fields("ACME", "ACME SUPPLY CO.", "", "", "", "") + "y");
    EXPECT_EQ(message(), " Record 1 (ACME) is saved in CUST1.");
    expect_screen(h.screen, "address_records_the_saved_record_is_shown_highlighted_with_a_message", Colours::shown);
}

// With one record in the file the question offers 2; <BS> removes that digit before 4 is typed.
// Records 2 and 3 are filled with blanks, which gives 4 * 127 = 508 bytes, and they count as
// records but not as in use.
TEST_F(AddressRecords, AddAtAChosenNumberPastTheEndPadsWithEmptyRecords) {
    h.dir.write("CUST1", acme);
    run(add + "<BS>4<Enter>" + fields("DELTA", "DELTA LTD", "", "", "", "62701-0001") + "Y");
    EXPECT_EQ(file_bytes(), acme + empty_record_bytes + empty_record_bytes +
                                record("DELTA", "DELTA LTD", "", "", "", "627010001"));
    EXPECT_EQ(trimmed_row(22), " ADDRESS RECORDS   CUST1: 4 records, 2 in use   Page 1 of 1");
}

// The number is refused as soon as it is entered, before the form opens, so no typing is lost.
TEST_F(AddressRecords, AddingAtANumberInUseIsRefused) {
    h.dir.write("CUST1", acme + beta);
    run(add + "<BS>2<Enter>");
    EXPECT_EQ(message(), " Record 2 holds BETA: choose Edit to change it.");
    EXPECT_EQ(file_bytes(), acme + beta);
}

// Three ways out of the save question without a Y: the keys end, N, and <Esc>. The file must be
// the same after each.
TEST_F(AddressRecords, NothingIsWrittenUntilTheRecordIsConfirmed) {
    h.dir.write("CUST1", acme);
    // The keys run out on the save question.
    run(add + "<Enter>" + fields("NEW", "NEW NAME", "", "", "", ""));
    expect_screen(h.screen, "address_records_nothing_is_written_until_the_record_is_confirmed");
    EXPECT_EQ(file_bytes(), acme);
    run(add + "<Enter>" + fields("NEW", "NEW NAME", "", "", "", "") + "N");
    EXPECT_EQ(message(), " Record 2 was not saved; CUST1 is as it was.");
    EXPECT_EQ(file_bytes(), acme);
    run(add + "<Enter>" + fields("NEW", "NEW NAME", "", "", "", "") + "<Esc>");
    EXPECT_EQ(file_bytes(), acme);
    // Without any change the file is not even created.
    run(file + "<BS>3<Enter>" + add + "<Enter>" + fields("X", "", "", "", "", "") + "N");
    // Neither choosing a file nor filling in the form creates it; the first confirmed save does.
    EXPECT_FALSE(h.dir.exists("CUST3"));
}

TEST_F(AddressRecords, InvalidAnswersAreExplainedAndAskedAgain) {
    struct Case {
        const char* name;
        std::string keys;  // typed at the field, the keys run out after them
        int row;           // where the message stands
        const char* message;
    } cases[] = {
        {"zip with letters", fields("C", "N", "", "", "", "6270A"), 22,
         " A ZIP code is 5 digits, or 5 and a 4-digit extension: 12345 or 12345-6789."},
        {"zip too short", fields("C", "N", "", "", "", "6270"), 22,
         " A ZIP code is 5 digits, or 5 and a 4-digit extension: 12345 or 12345-6789."},
        {"name too long", "C<Enter>" + std::string(26, 'N') + "<Enter>", 22,
         " The name takes at most 25 characters, not 26."},
        {"code too long", std::string(19, 'C') + "<Enter>", 22,
         " The code takes at most 18 characters, not 19."},
        {"no code", "<Enter>", 22,
         " Every record needs a code: a blank code marks an empty record."},
    };
    // CUST1 does not exist in any of these runs, so its absence afterwards shows that no refused
    // answer reached the disk.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        run(add + "<Enter>" + c.keys);
        // On the form the explanation stands in row 22, unlike the list's messages in row 25.
        EXPECT_EQ(trimmed_row(c.row), c.message);
        EXPECT_FALSE(h.dir.exists("CUST1"));
    }
    // The field asked again takes a good answer, and the record is saved.
    run(add + "<Enter>" + "<Enter>C<Enter>" + std::string(26, 'N') + "<Enter>" +
        std::string(25, 'N') + "<Enter>" + "<Enter><Enter><Enter>" + "6270A<Enter>" +
        "62701-1234<Enter>" + "Y");
    // One pass through the refusals: the blank code, the 26-character name and 6270A are each
    // asked again on the spot, while the answers before them stay. 25 characters is still allowed,
    // and 62701-1234 loses its hyphen.
    EXPECT_EQ(file_bytes(), record("C", std::string(25, 'N'), "", "", "", "627011234"));
}

// 0 and 1001 lie just outside the range; the others are not whole numbers in it. The <BS> takes
// away the offered 1 first, otherwise "0" would be read as 10.
TEST_F(AddressRecords, RecordNumbersOutsideOneTo1000AreAskedAgain) {
    for (const char* bad : {"0", "1001", "abc", "-1", "2.5"}) {
        SCOPED_TRACE(bad);
        run(add + "<BS>" + bad + "<Enter>");
        EXPECT_EQ(message(), std::string(" \"") + bad +
                                 "\" is not a record number: type a whole number from 1 to 1000.");
        // The question stands again in row 22 while the message in row 25 quotes the refused
        // answer.
        EXPECT_EQ(h.text_at(22, 2, 22), "Add at record number: ");
    }
    // A single <BS> is enough even after 1001, since the question does not keep the refused
    // answer: with it kept, the last try would read 1007 and be refused as well.
    run(add + "<BS>0<Enter><BS>1001<Enter><BS>7<Enter>" + fields("SEVEN", "", "", "", "", "") +
        "Y");
    // Six blank records and record 7: 889 bytes.
    EXPECT_EQ(file_bytes().size(), 7u * 127);
    // \ cancels.
    run(edit + "\\<Enter>");
    EXPECT_EQ(h.text_at(24, 5, 9), " Next Pg ");
}

// On a form that already holds values a bare <Enter> has to mean "keep", so clearing needs a sign
// of its own, a single space. Typed text replaces the old value and is not added to it. After a
// fresh start the Edit question offers no number, so 2 is typed without <BS>.
TEST_F(AddressRecords, EditKeepsFieldsLeftWithEnterAndClearsThoseGivenASpace) {
    h.dir.write("CUST1", acme + beta);
    // Code kept, name typed over, address kept, city kept, optional line cleared, ZIP typed.
    run(edit + "2<Enter>" + "<Enter>" + "BETA WORKS, INC.<Enter>" + "<Enter><Enter>" + " <Enter>" +
        "61603<Enter>" + "Y");
    EXPECT_EQ(file_bytes(),
              acme + record("BETA", "BETA WORKS, INC.", "9 ELM ST", "PEORIA, IL", "", "61603"));
    EXPECT_EQ(message(), " Record 2 (BETA) is saved in CUST1.");
}

TEST_F(AddressRecords, EditShowsTheRecordOnItsForm) {
    h.dir.write("CUST1", acme + beta);
    run(edit + "1<Enter>");
    expect_screen(h.screen, "address_records_edit_shows_the_record_on_its_form", Colours::shown);
    EXPECT_TRUE(h.screen.cursor_shown());
    // Row 6, column 22 is the start of the code, the first field asked; the name follows in row 8.
    EXPECT_EQ(h.screen.cursor_row(), 6);
    EXPECT_EQ(h.screen.cursor_col(), 22);
}

TEST_F(AddressRecords, AnswersStayInTheirFieldOnTheForm) {
    h.dir.write("CUST1", acme + beta);
    // A name typed over ACME SUPPLY CO.: once ended, the form shows the value taken alone.
    run(edit + "1<Enter><Enter>ACE<Enter>");
    expect_screen(h.screen, "address_records_answers_stay_in_their_field_on_the_form");
    // 40 characters in a field of 25: the echo stays left of the field's note at column 50
    // and on its row, and the answer is refused as too long.
    const std::string long_name(40, '~');
    run(edit + "1<Enter><Enter>" + long_name);
    // In code page 437 each column is one byte, so index 21 is column 22. In the UTF-8 row a
    // character outside ASCII would shift the later positions.
    std::string row_8 = h.row_cp437(8);
    // The echo stops at 26 characters, one more than the field holds, in columns 22 to 47, and
    // column 48 stays blank.
    EXPECT_EQ(row_8.substr(21, 27), std::string(26, '~') + " ") << h.dump();
    EXPECT_EQ(row_8.find('~', 48), std::string::npos) << h.dump();
    EXPECT_EQ(h.row_cp437(9).find('~'), std::string::npos) << h.dump();
    // The refusal speaks of 40 characters although 26 are shown: the echo is cut, not the answer.
    run(edit + "1<Enter><Enter>" + long_name + "<Enter>");
    EXPECT_NE(h.dump().find("takes at most 25 characters, not 40"), std::string::npos) << h.dump();
    expect_screen(h.screen, "address_records_answers_stay_in_their_field_on_the_form_2");
}

TEST_F(AddressRecords, TheEditQuestionOffersTheCurrentRecord) {
    h.dir.write("CUST1", acme + beta);
    // Find makes BETA the current record, and Edit then offers its number, so a bare <Enter> would
    // accept 2.
    run(find + "beta<Enter>" + edit);
    expect_screen(h.screen, "address_records_the_edit_question_offers_the_current_record");
    // C at the save question goes through the fields again.
    run(find + "beta<Enter>" + edit + "<Enter>" +
        "<Enter>NEW BETA<Enter><Enter><Enter><Enter><Enter>" + "C" +
        "<Enter><Enter>9 ELM ST<Enter><Enter><Enter><Enter>" + "Y");
    // NEW BETA was typed in the first pass and only kept with <Enter> in the second: C goes back
    // over the typed values, not over those in the file.
    EXPECT_EQ(file_bytes(),
              acme + record("BETA", "NEW BETA", "9 ELM ST", "PEORIA, IL", "BOX 9", "61602"));
}

// Emptying blanks the 127 bytes in place and does not shorten the file, so BETA keeps number 2.
TEST_F(AddressRecords, EmptyingARecordBlanksItWhenConfirmed) {
    h.dir.write("CUST1", acme + beta);
    run(empty + "1<Enter>N");
    EXPECT_EQ(message(), " Record 1 was left as it was.");
    EXPECT_EQ(file_bytes(), acme + beta);
    run(empty + "1<Enter>");
    expect_screen(h.screen, "address_records_emptying_a_record_blanks_it_when_confirmed");
    run(empty + "1<Enter>Y");
    EXPECT_EQ(file_bytes(), empty_record_bytes + beta);
    EXPECT_EQ(message(), " Record 1 of CUST1 is empty now.");
    // A record that is already empty gives the message at once, with no question to confirm.
    run(empty + "1<Enter>");
    EXPECT_EQ(message(), " Record 1 of CUST1 is empty.");
    // The emptied number is the first free one again.
    run(add + "<Enter>" + fields("NEW", "", "", "", "", "") + "Y");
    EXPECT_EQ(file_bytes(), record("NEW", "", "", "", "", "") + beta);
}

// The search begins after the current record and wraps past the end: "ac" finds 1 by code, 3 by
// code, 4 by its name, then 1 again. A bare <Enter> at the question repeats the last text.
// Ignoring case covers accented letters too: \x82 (é) finds \x90 (É).
TEST_F(AddressRecords, FindTakesTheStartOfACodeOrNameWithoutRegardToCase) {
    h.dir.write("CUST1", acme + beta + record("ACORN", "\x90TOILE ACORN", "", "", "", "") +
                             record("ZED", "ACME WEST", "", "", "", ""));
    struct Case {
        std::string keys;
        const char* message;
        int highlighted_row;
    } cases[] = {
        {find + "ac<Enter>", " Record 1: ACME, ACME SUPPLY CO.", 2},
        {find + "ac<Enter>" + find + "<Enter>", " Record 3: ACORN, \xC3\x89TOILE ACORN.", 4},
        {find + "ac<Enter>" + find + "<Enter>" + find + "<Enter>", " Record 4: ZED, ACME WEST.", 5},
        {find + "ac<Enter>" + find + "<Enter>" + find + "<Enter>" + find + "<Enter>",
         " Record 1: ACME, ACME SUPPLY CO.", 2},
        {find + "Beta W<Enter>", " Record 2: BETA, BETA WORKS.", 3},
        {find + "\x82toile<Enter>", " Record 3: ACORN, \xC3\x89TOILE ACORN.", 4},
        {find + "xyz<Enter>", " No code or name in CUST1 starts with \"xyz\".", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        run(c.keys);
        EXPECT_EQ(message(), c.message);
        // Record n of the first page stands in row n + 1, and column 8 is where its code begins.
        // The comparison works both ways, so a second highlighted row fails too; a highlighted_row
        // of 0 expects none.
        for (int r = 2; r <= 5; ++r) {
            EXPECT_EQ(h.attr_at(r, 8) == 0x70, r == c.highlighted_row) << "row " << r;
        }
    }
}

// 45 records make pages of 20, 20 and 5.
TEST_F(AddressRecords, PagesShowTwentyRecordsWithTheirNumbers) {
    std::string bytes;
    for (int n = 1; n <= 45; ++n) bytes += record("C" + std::to_string(n), "N", "", "", "", "");
    h.dir.write("CUST1", bytes);
    run("");
    expect_screen(h.screen, "address_records_pages_show_twenty_records_with_their_numbers");
    EXPECT_EQ(trimmed_row(22), " ADDRESS RECORDS   CUST1: 45 records, 45 in use   Page 1 of 3");
    run(next_page + next_page);
    expect_screen(h.screen, "address_records_pages_show_twenty_records_with_their_numbers_2");
    // Page 3 lists records 41 to 45 in rows 2 to 6, so nothing of the fuller page before it may
    // remain in row 7.
    EXPECT_EQ(trimmed_row(7), "");
    run(next_page + next_page + next_page);  // after the last page, the first
    expect_screen(h.screen, "address_records_pages_show_twenty_records_with_their_numbers_3");
    run(previous_page);  // before the first, the last
    expect_screen(h.screen, "address_records_pages_show_twenty_records_with_their_numbers_4");
    // A saved record's page is shown.
    run(edit + "33<Enter>" + fields("", "", "", "", "", "") + "Y");
    expect_screen(h.screen, "address_records_pages_show_twenty_records_with_their_numbers_5", Colours::shown);
}

// The question holds the digit of the current file, so <BS> comes before the new one. After the
// refused 6 the program stays with CUST1.
TEST_F(AddressRecords, TheFileMenuChoosesCust1ToCust5) {
    h.dir.write("CUST1", acme);
    run(file + "<BS>6<Enter>");
    EXPECT_EQ(message(), " \"6\" is not a record file: type 1, 2, 3, 4 or 5.");
    run(file + "<BS>2<Enter>" + add + "<Enter>" + fields("TWO", "", "", "", "", "") + "Y");
    EXPECT_EQ(file_bytes("CUST2"), record("TWO", "", "", "", "", ""));
    EXPECT_EQ(file_bytes(), acme);
    EXPECT_EQ(trimmed_row(22), " ADDRESS RECORDS   CUST2: 1 record, 1 in use   Page 1 of 1");
}

TEST_F(AddressRecords, StartsWithTheHomeRecordFileOfTheSetup) {
    std::string setup = testing::standard_setup_text();
    // Three lines are searched for because "1" alone could match an earlier setting. The match
    // begins at the opening quote, so replacing 3 characters changes just the first value.
    auto at = setup.find("\"1\"\r\n\"2\"\r\n\"6\"");  // home record file, line feeds
    // This has to stop the test: replace() throws when its position is npos.
    ASSERT_NE(at, std::string::npos);
    setup.replace(at, 3, "\"4\"");
    h.dir.write("SETUP2.DAT", setup);
    run("");
    // A file without records still has one page, not "1 of 0". Looking at the list does not create
    // the file.
    EXPECT_EQ(trimmed_row(22), " ADDRESS RECORDS   CUST4: 0 records, 0 in use   Page 1 of 1");
    EXPECT_EQ(trimmed_row(3),
              "       CUST4 holds no records yet. Choose Add to type the first one.");
    EXPECT_FALSE(h.dir.exists("CUST4"));
    h.dir.write("SETUP2.DAT", "");  // unreadable: CUST1
    run("");
    EXPECT_EQ(trimmed_row(22), " ADDRESS RECORDS   CUST1: 0 records, 0 in use   Page 1 of 1");
}

TEST_F(AddressRecords, ExitEndsWithAClearScreen) {
    run(leave);
    EXPECT_TRUE(left);
    EXPECT_EQ(trimmed_row(24), "");
}

TEST_F(AddressRecords, AnUnreadableRecordFileIsReportedOnceAndNeverReplaced) {
    // A directory in the file's place fails to read for every user; taking away the read
    // permission would not stop a test run as root.
    std::filesystem::create_directory(h.dir.path() / "CUST1");  // cannot be read as a file
    run("");
    expect_screen(h.screen, "address_records_an_unreadable_record_file_is_reported_once_and_never_replaced");
    // The x is the key that ends the failure report; the list then comes up with the reason in its
    // message line.
    run("x");
    EXPECT_EQ(message(), " CUST1 cannot be read (error 53). Choose another record file with File.");
    // Saving reads the file again first, so it fails before anything is written.
    run("x" + add + "<Enter>" + fields("A", "", "", "", "", "") + "Y");
    expect_screen(h.screen, "address_records_an_unreadable_record_file_is_reported_once_and_never_replaced_2");
    // The second x ends the report of the failed save, after which File still leads to a usable
    // record file.
    run("x" + add + "<Enter>" + fields("A", "", "", "", "", "") + "Y" + "x" + file +
        "<BS>2<Enter>");
    EXPECT_TRUE(std::filesystem::is_directory(h.dir.path() / "CUST1"));
    EXPECT_EQ(trimmed_row(22), " ADDRESS RECORDS   CUST2: 0 records, 0 in use   Page 1 of 1");
}

// Codes identify customers: saving a code that another record has is asked about first.
TEST_F(AddressRecords, ACodeAnotherRecordHasIsAskedAboutBeforeSaving) {
    h.dir.write("CUST1", acme + beta);
    // Ends at the save question. Records 1 and 2 are in use, so the twin is typed as record 3.
    const std::string typed_twin = add + "<Enter>" + fields("BETA", "BETA TWO", "", "", "", "");
    run(typed_twin + "Y");
    EXPECT_EQ(trimmed_row(23), " Code BETA is also record 2. Save anyway? Y/N");
    EXPECT_EQ(file_bytes(), acme + beta);

    // Refused: nothing is written and the form is offered again, the typing kept.
    run(typed_twin + "Y" + "N");
    EXPECT_EQ(file_bytes(), acme + beta);
    EXPECT_EQ(trimmed_row(22),
              " Not saved. Type another code, or go on to the save question and answer N.");
    EXPECT_EQ(h.screen.cursor_row(), 6);  // at the code
    // Only the code is typed again; the five bare <Enter> keys keep the rest, so BETA TWO must
    // still be there. BETA2 is unique, and Y saves it without a second question.
    run(typed_twin + "Y" + "N" + "BETA2<Enter><Enter><Enter><Enter><Enter><Enter>" + "Y");
    EXPECT_EQ(file_bytes(), acme + beta + record("BETA2", "BETA TWO", "", "", "", ""));
    EXPECT_EQ(message(), " Record 3 (BETA2) is saved in CUST1.");

    // Accepted: saved as typed.
    h.dir.write("CUST1", acme + beta);
    run(typed_twin + "Y" + "Y");
    EXPECT_EQ(file_bytes(), acme + beta + record("BETA", "BETA TWO", "", "", "", ""));
    EXPECT_EQ(message(), " Record 3 (BETA) is saved in CUST1.");

    // With several, the first is named; a record's own code is no other's.
    run(add + "<Enter>" + fields("BETA", "", "", "", "", "") + "Y");
    EXPECT_EQ(trimmed_row(23), " Code BETA is also record 2 and 1 more. Save anyway? Y/N");
    run(edit + "1<Enter>" + fields("", "ACME SUPPLY CO. 2", "", "", "", "") + "Y");
    EXPECT_EQ(message(), " Record 1 (ACME) is saved in CUST1.");
}

// Keys of a script, and another program writing the record file once the operator has
// typed the first `at` of them.
class KeysWithAWriterBetween : public KeySource {
public:
    // `at` counts keys, not characters of the script: <Enter> is one key.
    KeysWithAWriterBetween(const std::string& script, std::size_t at, std::function<void()> write)
        : keys_(script), at_(at), write_(std::move(write)) {}
    Key wait_key() override {
        before_key();
        return keys_.wait_key();
    }
    // Both ways of reading a key check for the writer, so it comes at the same point whichever one
    // the program uses.
    Key read_key_now() override {
        before_key();
        return keys_.read_key_now();
    }
    // Flushing must not drop keys, since the whole script is there from the start.
    void flush() override {}
    void pause(int) override {}

private:
    void before_key() {
        // Runs before the next key is handed out, when exactly `at` keys have been taken. The
        // count can still be the same at the next call, so exchange() empties write_ before
        // calling it, and the writer runs only once.
        if (write_ && keys_.taken() == at_) std::exchange(write_, nullptr)();
    }
    ScriptedKeys keys_;
    std::size_t at_;
    std::function<void()> write_;
};

// Record 2 was free when it was offered, so the number has to be checked against the file again at
// the save.
TEST_F(AddressRecords, AddingAtANumberTakenMeanwhileIsRefused) {
    h.dir.write("CUST1", acme);
    const std::string typed = add + "<Enter>" + fields("NEW", "NEW NAME", "", "", "", "");
    // While the operator types record 2, an import puts BETA there.
    auto run_with_writer = [&](const std::string& after) {
        h.dir.write("CUST1", acme);
        // The harness takes a script, not a key source, so the program under test is built below
        // from the harness's parts with `keys` in their place.
        h.start("");
        // The size of `typed` without `after` puts the writer at the save question, just before
        // its answer is read.
        KeysWithAWriterBetween keys(typed + after, parse_key_script(typed).size(),
                                    [&] { h.dir.write("CUST1", acme + beta); });
        Program p(
            Services{h.screen, keys, *h.port, DataDirectory(h.dir.path()), h.clock, h.launcher});
        p.colours = read_colour_scheme(p.dir);
        try {
            run_address_records(p);
        } catch (const EndOfInput&) {
        }
    };
    run_with_writer("Y");
    EXPECT_EQ(trimmed_row(23), " Record 2 now holds BETA, saved meanwhile. Save as 3? Y/N");
    EXPECT_EQ(file_bytes(), acme + beta);
    // The first key answers the save question, the second the offer of number 3.
    run_with_writer("YN");
    EXPECT_EQ(message(), " The record was not saved; CUST1 is as it was.");
    EXPECT_EQ(file_bytes(), acme + beta);
    run_with_writer("YY");
    EXPECT_EQ(file_bytes(), acme + beta + record("NEW", "NEW NAME", "", "", "", ""));
    EXPECT_EQ(message(), " Record 3 (NEW) is saved in CUST1.");
}

TEST_F(AddressRecords, AFileLongerThan1000RecordsIsShownButNotChanged) {
    h.dir.write("CUST1", acme);
    // Growing a file this way adds zero bytes, which most file systems keep without using disk
    // space. The records made of them are counted as not in use, like blank ones.
    std::filesystem::resize_file(h.dir.path() / "CUST1", 1ull << 30);
    run("");
    EXPECT_EQ(message(),
              " CUST1 is over 1000 records (1073741824 bytes), so it is not changed here.");
    // Only the first 1000 records are listed: 1000 / 20 = 50 pages.
    EXPECT_EQ(trimmed_row(22), " ADDRESS RECORDS   CUST1: 1000 records, 1 in use   Page 1 of 50");
    // The form can still be filled in; the refusal comes at the save and leaves the size as it
    // was.
    run(add + "<Enter>" + fields("NEW", "", "", "", "", "") + "Y");
    EXPECT_EQ(message(),
              " CUST1 is over 1000 records (1073741824 bytes), so it is not changed here.");
    EXPECT_EQ(std::filesystem::file_size(h.dir.path() / "CUST1"), 1ull << 30);
}

// The billing program reads what was typed, exactly as its record routines read any file.
TEST_F(AddressRecords, TheBillingProgramFetchesListsAndPrintsTheRecords) {
    // The second Add is offered 2 and typed over with 3, which leaves an empty record in the
    // middle for the list to skip.
    run(add + "<Enter>" +
        fields("MULLER", "M\x81ller & Co.", "5 Rue de l'\x90glise", "Peoria, IL", "",
               "61602-1234") +
        "Y" + add + "<BS>3<Enter>" +
        fields("ACME", "ACME SUPPLY", "1 MAIN ST", "SPRINGFIELD, IL", "SUITE 9", "62701") + "Y" +
        leave);
    ASSERT_EQ(file_bytes().size(), 3u * 127);

    Program& p = h.start("");
    p.record_file_name = "CUST1";
    read_address_record(p, 1);
    // The fields joined must give the 127 bytes again, which checks each field's width and padding
    // as well as its text.
    EXPECT_EQ(
        p.record.code + p.record.name + p.record.addr + p.record.city + p.record.opt + p.record.zip,
        record("MULLER", "M\x81ller & Co.", "5 Rue de l'\x90glise", "Peoria, IL", "", "616021234"));
    read_address_record(p, 2);
    EXPECT_TRUE(p.record.is_empty());
    read_address_record(p, 3);
    EXPECT_EQ(p.record.opt, "SUITE 9                  ");
    EXPECT_EQ(p.record.zip, "62701    ");

    // The code-ordered list: the empty first row, then ACME and MULLER; record 2 left out.
    Program& lists = h.start("1<Enter>3<Enter>");
    lists.colours = read_colour_scheme(lists.dir);
    lists.record_file_name = "CUST1";
    try {
        list_records_sorted(lists);
    } catch (const EndOfInput&) {
    }
    expect_screen(h.screen, "address_records_the_billing_program_fetches_lists_and_prints_the_records");
    EXPECT_EQ(trimmed_row(5), "");  // the empty record 2 is left out

    // The printed address block of record 1.
    Program& printing = h.start("");
    printing.record_file_name = "CUST1";
    read_address_record(printing, 1);
    printing.document.address.address_source = AddressSource::list;
    print_record_address(printing);
    h.port->end_job();
    std::string printed = h.printed();
    EXPECT_NE(printed.find("M\x81ller & Co."), std::string::npos);
    // The file holds 616021234; the hyphen is put back for printing.
    EXPECT_NE(printed.find("61602-1234"), std::string::npos);
}

// A tmpfs of a few blocks over the data directory, filled up (root only).
class FullDisk {
public:
    // Mounting hides what the directory held before. A failure is only remembered, so the test can
    // skip itself and still read errno.
    explicit FullDisk(const std::filesystem::path& where) : where_(where) {
        mounted_ = ::mount("tmpfs", where.c_str(), "tmpfs", 0, "size=64k") == 0;
    }
    ~FullDisk() {
        // Unmounts only what was mounted here. MNT_DETACH takes the mount away even while a file
        // on it is open. The object is local to the test, so this happens before the fixture's
        // harness is destroyed.
        if (mounted_) ::umount2(where_.c_str(), MNT_DETACH);
    }
    bool mounted() const { return mounted_; }
    void fill() const {
        std::ofstream out(where_ / "FILLER", std::ios::binary);
        std::string block(512, 'f');
        // Ends only when a write fails for lack of space, so fill() may be called only once
        // mounted() is true; otherwise it would fill the real disk.
        while (out.write(block.data(), static_cast<std::streamsize>(block.size()))) {
        }
    }

private:
    std::filesystem::path where_;
    bool mounted_ = false;
};

TEST_F(AddressRecords, AFullDiskLeavesTheOldFileWholeAndIsReported) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to mount a small disk";
    FullDisk disk(h.dir.path());
    if (!disk.mounted()) GTEST_SKIP() << "cannot mount a tmpfs: " << std::strerror(errno);
    // The order matters: the mount has hidden the harness's files, so they are written anew, then
    // CUST1, and the disk is filled last, when nothing more needs room.
    testing::write_standard_files(h.dir);
    std::string old;
    for (int n = 0; n < 20; ++n) old += acme;
    h.dir.write("CUST1", old);
    disk.fill();
    run(add + "<Enter>" + fields("NEW", "NEW NAME", "", "", "", "") + "Y");
    expect_screen(h.screen, "address_records_a_full_disk_leaves_the_old_file_whole_and_is_reported");
    EXPECT_EQ(file_bytes(), old);
    // A failed save must also clear away its temporary file, which would go on taking space on the
    // full disk.
    for (const auto& e : std::filesystem::directory_iterator(h.dir.path())) {
        EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos);
    }
    run(add + "<Enter>" + fields("NEW", "NEW NAME", "", "", "", "") + "Y" + "x");
    expect_screen(h.screen, "address_records_a_full_disk_leaves_the_old_file_whole_and_is_reported_2");
}

}  // namespace
}  // namespace quirva::addrcd
