/*
 * Runs the record search and the series print on scripted keys and checks the value returned, the
 * screen, the current record, the sort table and the printed bytes. A shared fixture writes the
 * given records to a record file and builds a new program for each run, so one test can run
 * several scripts in turn. The search tests call run_search, while the series tests give
 * print_series either a recorder or the real print routine. Scripts that run out of keys end in
 * EndOfInput, which leaves the screen as it stood at the prompt under test.
 */
#include "records/search_series.hpp"
#include "core/document.hpp"
#include "core/sort_table.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "basic/numbers.hpp"
#include "core/program.hpp"
#include "document/document_screens.hpp"
#include "platform/error.hpp"
#include "printing/print_journal.hpp"
#include "printing/printing_screens.hpp"
#include "records/record_screens.hpp"
#include "records/record_test_files.hpp"
#include "tests/golden_screen.hpp"
#include "tests/test_support.hpp"
#include "ui/entry_form.hpp"

namespace quirva {
namespace {

using testing::Colours;
using testing::expect_screen;

using testing::Harness;
using testing::record_file_bytes;
using testing::stored_code;
using testing::test_record;
using testing::through_address_panel;

// Scripted keys that keep a copy of the screen rows 21 to 23 at each pause, so what stands
// there while the operator is meant to read it can be checked.
class PauseWatchingKeys : public KeySource {
public:
    // The keys keep a pointer to the screen and do not own it, so the screen must outlive them.
    PauseWatchingKeys(const std::string& script, const Screen& screen)
        : keys_(script), screen_(&screen) {}
    Key wait_key() override { return keys_.wait_key(); }
    Key read_key_now() override { return keys_.read_key_now(); }
    void flush() override { keys_.flush(); }
    // The pause is noted and not passed on to the scripted keys. Three rows are added each time,
    // so for the first pause at_pause[0] is row 21 and at_pause[2] is row 23.
    void pause(int milliseconds) override {
        pauses.push_back(milliseconds);
        for (int r = 21; r <= 23; ++r) at_pause.push_back(screen_->row_text(r));
    }
    std::size_t remaining() const { return keys_.remaining(); }
    std::vector<int> pauses;
    std::vector<std::string> at_pause;  // rows 21 to 23 at each pause

private:
    ScriptedKeys keys_;
    const Screen* screen_;
};

// The base of the search and series fixtures. A test may call start more than once, and each call
// replaces both the keys and the program, so a Program reference from an earlier call must not be
// used afterwards.
class RecordScreens : public ::testing::Test {
protected:
    // A program reading CUST4, on a statement (no ship-to question) unless told otherwise.
    Program& start(const std::string& script, const std::vector<AddressRecord>& records) {
        h.dir.write("CUST4", record_file_bytes(records));
        // Each run starts from the standard setup, an empty printout and an empty journal.
        h.dir.write("SETUP2.DAT", testing::standard_setup_text());
        std::filesystem::remove(h.dir.path() / "PRINTER.OUT");
        // The old program goes before its journal files are removed and before `keys` is replaced,
        // because it was given the old keys object by reference.
        program.reset();
        // The -wal and -shm files are SQLite's companions to the database and belong to its state,
        // so they are removed together with it.
        for (const char* name : {"JOURNAL.DB", "JOURNAL.DB-wal", "JOURNAL.DB-shm"}) {
            std::filesystem::remove(h.dir.path() / name);
        }
        // The program that h.start returns is not used. The one under test is built below on the
        // same screen, port, clock and launcher, but with the keys that watch the pauses.
        h.start("");
        keys = std::make_unique<PauseWatchingKeys>(script, h.screen);
        program = std::make_unique<Program>(
            Services{h.screen, *keys, *h.port, DataDirectory(h.dir.path()), h.clock, h.launcher});
        Program& p = *program;
        p.colours.text_fg = 15;
        p.colours.text_bg = 1;
        p.text_colours();
        load_setup(p.setup, p.dir);
        p.record_file_name = "CUST4";
        p.document.header.kind = DocumentKind::statement;
        return p;
    }
    std::string printed() {
        // The job is ended first, so that the text read back is that of a finished print job.
        h.port->end_job();
        return h.printed();
    }
    // Declared before the keys and the program, so it is destroyed after them. Both refer to parts
    // of it.
    Harness h;
    std::unique_ptr<PauseWatchingKeys> keys;
    std::unique_ptr<Program> program;
};

// ---- search

class Search : public RecordScreens {
protected:
    // run_search answers address_panel_then_menu when it ends without a record or is cancelled at
    // its first prompt. through_address_panel carries that on to address_menu, which is what the
    // tests compare. The confirmation menu and the main menu come through unchanged.
    Next search(const std::string& script, const std::vector<AddressRecord>& records) {
        Program& p = start(script, records);
        p.document.address.address_source = AddressSource::search;
        return through_address_panel(p, run_search(p));
    }
};

// The order matters. Records 3 and 4 both have names beginning with "jo" in either case and ZIPs
// beginning with 12345, so a search for either text must stop at record 3.
const std::vector<AddressRecord> people = {
    test_record("S1", "SMITH", "111110000"),
    test_record("A2", "ADAMS", "222220000"),
    test_record("J3", "jOnes", "123456789"),
    test_record("J4", "JOHNSON", "123450000"),
};

TEST_F(Search, FirstRecordWhoseFieldBeginsWithTheText) {
    struct Case {
        const char* script;
        const char* name;
    } cases[] = {
        {"jo<Enter>2<Enter>", "jOnes"},
        {"JOH<Enter>2<Enter>", "JOHNSON"},
        {"a2<Enter>1<Enter>", "ADAMS"},
        {"ADDR SM<Enter>3<Enter>", "SMITH"},
        {"12345<Enter>6<Enter>", "jOnes"},
        // Longer than the ZIP field: cut to its 9 characters.
        {"123456789XYZ<Enter>6<Enter>", "jOnes"},
        {"123450000AB<Enter>6<Enter>", "JOHNSON"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(search(c.script, people), Next::confirmation_menu) << c.script;
        // Stored names are padded to the field width, so just the length of the expected name is
        // compared.
        EXPECT_EQ(program->record.name.substr(0, std::string(c.name).size()), c.name) << c.script;
        EXPECT_EQ(h.text_at(10, 34, static_cast<int>(std::string(c.name).size())), c.name)
            << c.script;
        // "SEARCHING" stood in these nine columns while the records were read.
        EXPECT_EQ(h.text_at(21, 48, 9), std::string(9, ' ')) << c.script;  // cleared
        // A hit returns from inside the search loop, and the record file must be closed on that
        // path too.
        EXPECT_FALSE(program->record_file) << c.script;
    }
}

// The journal keeps the number of the record a search found, as for a record typed by number.
TEST_F(Search, TheJournalEntryGetsTheFoundRecordsNumber) {
    const std::pair<const char*, long> cases[] = {
        {"jo<Enter>2<Enter>", 3}, {"JOH<Enter>2<Enter>", 4}, {"a2<Enter>1<Enter>", 2}};
    for (const auto& [script, number] : cases) {
        ASSERT_EQ(search(script, people), Next::confirmation_menu) << script;
        // The entry is built straight after the search, so its number can only be right if the
        // search set record_number along with the record.
        JournalEntry e = journal_entry_for(*program, "");
        EXPECT_EQ(e.record_number, number) << script;
        EXPECT_EQ(e.record_file, "CUST4");
        EXPECT_EQ(e.customer_code, program->record.code.substr(0, 2)) << script;
    }
}

// A typed space counts as a character. "SMITH " compares six characters and agrees with the
// padding of the stored name, while "SMITHS" differs from it at the sixth.
TEST_F(Search, TrailingSpacesMustBeMatched) {
    EXPECT_EQ(search("SMITH <Enter>2<Enter>", people), Next::confirmation_menu);
    EXPECT_EQ(search("SMITHS<Enter>2<Enter>", people), Next::address_menu);
}

// Two ways to find nothing. An empty text is compared over the whole 25-character field and its
// length of 0 never equals that, while "zz" begins no name. Both runs go through to record 1000,
// far past the four records in the file.
TEST_F(Search, NothingFoundShowsDoneAfterRecord1000) {
    for (const char* script : {"<Enter>2<Enter>", "zz<Enter>2<Enter>"}) {
        EXPECT_EQ(search(script, people), Next::address_menu) << script;
        ASSERT_EQ(keys->pauses.size(), 1u) << script;
        EXPECT_LT(keys->pauses[0], 1000);
        // Column 47 is index 46 of the row text. The ten characters written there reach column 56
        // and so cover all of "SEARCHING", which stood in columns 48 to 56.
        EXPECT_EQ(keys->at_pause[0].substr(46, 10), "DONE      ") << script;
        // The label fills columns 48 to 54 and the counter starts at column 55 with a space before
        // its digits. The last record read must still be on show during the pause.
        EXPECT_EQ(keys->at_pause[2].substr(47, 13), "RECD#   1000 ") << script;
        EXPECT_EQ(keys->at_pause[2].substr(4, 17), "PRESS ESC TO QUIT") << script;
        // Back at the address menu: message area clear, address panel drawn again.
        expect_screen(h.screen, "search_nothing_found_shows_done_after_record1000");
        EXPECT_EQ(program->sort_table.next_slot, 0);
    }
}

// The key is looked at after a record has failed to match. The Esc therefore comes after record 1,
// which becomes the current record, and neither "DONE" nor its pause follows.
TEST_F(Search, EscEndsTheSearchAtTheCurrentRecord) {
    // An Esc pressed while record 1 is looked at; the key after it stays unread.
    EXPECT_EQ(search("zz<Enter>2<Enter><Now><Esc>x", people), Next::address_menu);
    EXPECT_TRUE(keys->pauses.empty());
    EXPECT_EQ(keys->remaining(), 1u);
    EXPECT_EQ(program->record.name.substr(0, 5), "SMITH");
    expect_screen(h.screen, "search_esc_ends_the_search_at_the_current_record");
    // Other keys pressed meanwhile are taken and ignored.
    EXPECT_EQ(search("ADAMS<Enter>2<Enter><Now>q", people), Next::confirmation_menu);
    EXPECT_EQ(program->record.name.substr(0, 5), "ADAMS");
}

TEST_F(Search, PromptsAndCancels) {
    // With no keys at all the search stops at its first prompt, which leaves that prompt on the
    // screen for the comparison.
    EXPECT_THROW(search("", people), EndOfInput);
    expect_screen(h.screen, "search_prompts_and_cancels");
    // The prompt is 29 characters long and starts at column 10, so typing begins at column 39.
    EXPECT_EQ(h.screen.cursor_col(), 39);

    // A backslash leads to different places: from the search text back to the address menu, from
    // the line number to the main menu.
    EXPECT_EQ(search("\\<Enter>", people), Next::address_menu);
    EXPECT_EQ(program->document.address.skip_ship_to_once, false);  // used by the panel
    EXPECT_EQ(search("jo<Enter>\\<Enter>", people), Next::main_menu);
}

TEST_F(Search, MissingRecordFileIsCreatedEmpty) {
    Program& p = start("jo<Enter>2<Enter>", people);
    std::filesystem::remove(h.dir.path() / "CUST4");
    // Set after start, which always chooses CUST4.
    p.record_file_name = "CUST5";
    EXPECT_EQ(through_address_panel(p, run_search(p)), Next::address_menu);
    EXPECT_TRUE(h.dir.exists("CUST5"));
    // The search looks at records 1 to 1000 of this file, and reading past its end must not make
    // it grow.
    EXPECT_EQ(h.dir.read("CUST5"), "");
}

// Checks the comparison alone, without a file or a screen. A text of 1 to 8 characters in a field
// of 9 is compared over its own length, and a text of 9 over the whole field. An empty text or a
// width of 0 matches nothing.
TEST(SearchMatches, ComparisonLength) {
    struct Case {
        const char* field;
        int width;
        const char* text;
        bool match;
    } cases[] = {
        {"Smithers ", 9, "sm", true},    {"SMITH    ", 9, "sm", true},
        {"SMITH    ", 9, "", false},     {"SMITH    ", 9, "SMITH    ", true},
        {"SMITH    ", 9, "smith", true}, {"SM\x82TH   ", 9, "SM\xa2", false},  // no folding above z
        {"SMITH    ", 0, "", false},     {"SMITH    ", 0, "S", false},
    };
    for (const auto& c : cases) {
        // search_matches reads only the width, so the line number 1 has no effect on the result.
        SearchField field{1, c.width};
        EXPECT_EQ(search_matches(c.field, field, c.text), c.match) << c.field << "/" << c.text;
    }
}

// ---- series print

class Series : public RecordScreens {
protected:
    // Runs the series with a recording printer: the names of the records handed to it.
    Next series(const std::string& script, const std::vector<AddressRecord>& records) {
        Program& p = start(script, records);
        p.document.address.address_source = AddressSource::series;
        p.document.entry.frame_only_once = true;
        // Cleared because a test may run several series, and each is judged by its own records.
        handed.clear();
        counts.clear();
        return through_address_panel(
            p, print_series(p, [this](Program& q) {
                // The name is cut at its first space to drop the padding. A record past the end of
                // the file has a name of 25 zero bytes with no space in it, so it is kept whole.
                handed.push_back(q.record.name.substr(0, q.record.name.find(' ')));
                counts.push_back(h.text_at(21, 46, 4));
            }));
    }
    std::vector<std::string> handed;
    std::vector<std::string> counts;  // the printed count shown as each record is handed over
};

// Record 6 has an empty code and is skipped in printing. Codes are ordered as text, not as
// numbers, so "1000" falls between "100" and "150", and "2" comes before "250". Records 8 and 10
// share the code 250.
const std::vector<AddressRecord> coded = {
    test_record("150", "R1"),  test_record("100", "R2"),  test_record("300", "R3"),
    test_record("199", "R4"),  test_record("1000", "R5"), test_record("", "R6"),
    test_record("2", "R7"),    test_record("250", "R8"),  test_record("2500", "R9"),
    test_record("250", "R10"),
};

using Names = std::vector<std::string>;

// Each document of a series is journalled with the number of its record, in either order.
TEST_F(Series, EachJournalEntryGetsItsRecordsNumber) {
    // The answers in each script are the starting number, the ending number, the starting code,
    // the ending code and the order, then the Enter that starts the printing.
    for (const char* script : {"1<Enter>3<Enter><Enter><Enter>N<Enter><Enter>",
                               "1<Enter>3<Enter><Enter><Enter>Y<Enter><Enter>"}) {
        Program& p = start(script, coded);
        p.document.address.address_source = AddressSource::series;
        p.document.entry.frame_only_once = true;
        std::vector<std::pair<std::string, long>> seen;
        through_address_panel(p, print_series(p, [&](Program& q) {
                                  JournalEntry e = journal_entry_for(q, "");
                                  seen.emplace_back(e.customer_name.substr(0, 2), e.record_number);
                              }));
        // R1 is record 1, R2 record 2, R3 record 3; by code 100 (R2), 150 (R1), 300 (R3).
        std::vector<std::pair<std::string, long>> expected =
            std::string(script).find('Y') == std::string::npos
                ? std::vector<std::pair<std::string, long>>{{"R1", 1}, {"R2", 2}, {"R3", 3}}
                : std::vector<std::pair<std::string, long>>{{"R2", 2}, {"R1", 1}, {"R3", 3}};
        EXPECT_EQ(seen, expected) << script;
    }
}

TEST_F(Series, RecordsHandedOverInOrder) {
    // A single code serves as both ends of the range. Codes are padded with spaces to 18
    // characters before comparing, so 250 takes records 8 and 10 but not 2500. In the range 1 to 2
    // within records 4 to 8, the codes 1000, 199 and 2 lie inside and 250 lies above. Equal codes
    // come out in record order.
    struct Case {
        const char* what;
        const char* script;
        Names names;
    } cases[] = {
        {"number order",
         "1<Enter>7<Enter><Enter><Enter><Enter><Enter>",
         {"R1", "R2", "R3", "R4", "R5", "R7"}},
        {"small n", "2<Enter>4<Enter><Enter><Enter>n<Enter><Enter>", {"R2", "R3", "R4"}},
        {"codes ignored in number order",
         "1<Enter>3<Enter>999<Enter><Enter>N<Enter><Enter>",
         {"R1", "R2", "R3"}},
        {"code order",
         "1<Enter>10<Enter><Enter><Enter>Y<Enter><Enter>",
         {"R2", "R5", "R1", "R4", "R7", "R8", "R10", "R9", "R3"}},
        {"code range exchanged",
         "1<Enter>10<Enter>199<Enter>100<Enter>y<Enter><Enter>",
         {"R2", "R5", "R1", "R4"}},
        {"only an ending code", "1<Enter>10<Enter><Enter>250<Enter>Y<Enter><Enter>", {"R8", "R10"}},
        {"only a starting code", "1<Enter>10<Enter>2<Enter><Enter>Y<Enter><Enter>", {"R7"}},
        {"code range inside a number range",
         "4<Enter>8<Enter>1<Enter>2<Enter>Y<Enter><Enter>",
         {"R5", "R4", "R7"}},
        {"order asked again",
         "1<Enter>2<Enter><Enter><Enter>x<Enter>yes<Enter>n<Enter><Enter>",
         {"R1", "R2"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(series(c.script, coded), Next::address_menu) << c.what;
        EXPECT_EQ(handed, c.names) << c.what;
        EXPECT_EQ(program->sort_table.next_slot, 0) << c.what;
        // Slot 1 stays empty in a sorted series and the first record goes into slot 2, so a zero
        // there shows that the table was cleared and not just its slot count.
        EXPECT_EQ(program->sort_table.sort_records[2], 0) << c.what;
    }
}

TEST_F(Series, CountShownAsRecordsArePrinted) {
    series("1<Enter>7<Enter><Enter><Enter><Enter><Enter>", coded);
    // Seven records are read but six are counted, because the empty record 6 does not raise the
    // count. The number is shown with a space before it.
    EXPECT_EQ(counts, (Names{" 1  ", " 2  ", " 3  ", " 4  ", " 5  ", " 6  "}));
}

TEST_F(Series, RecordsPastTheEndArePrintedInBothOrders) {
    // The file holds two records and the series asks for four. Records 3 and 4 are read as zero
    // bytes, which differ from the 18 spaces of an empty record, so they are handed to the
    // printer. In code order they come first, as a zero byte sorts before "A".
    const std::vector<AddressRecord> two = {test_record("B", "RB"), test_record("A", "RA")};
    series("1<Enter>4<Enter><Enter><Enter><Enter><Enter>", two);
    EXPECT_EQ(handed, (Names{"RB", "RA", std::string(25, '\0'), std::string(25, '\0')}));
    series("1<Enter>4<Enter><Enter><Enter>Y<Enter><Enter>", two);
    EXPECT_EQ(handed, (Names{std::string(25, '\0'), std::string(25, '\0'), "RA", "RB"}));
}

TEST_F(Series, EscAtThePreparePromptPrintsNothing) {
    for (const char* order : {"N", "Y"}) {
        Program& p = start("", coded);
        (void)p;
        std::string script = std::string("1<Enter>3<Enter><Enter><Enter>") + order + "<Enter><Esc>";
        EXPECT_EQ(series(script, coded), Next::address_menu) << order;
        EXPECT_TRUE(handed.empty()) << order;
        // Esc at this prompt also clears the current record's fields.
        EXPECT_EQ(program->record.name, "") << order;
        EXPECT_EQ(program->document.address.skip_ship_to_once, false) << order;
    }
}

TEST_F(Series, PreparePromptLayout) {
    // The script ends after the order is answered, so the exception comes from the wait for a key
    // at the prepare prompt, once sorting is over.
    EXPECT_THROW(series("1<Enter>3<Enter><Enter><Enter>Y<Enter>", coded), EndOfInput);
    expect_screen(h.screen, "series_prepare_prompt_layout");
}

// Esc is looked for after each record, so the document in hand is finished first. In code order
// one key is also read at the empty first slot, before anything has been printed.
TEST_F(Series, EscBetweenRecordsStops) {
    series("1<Enter>7<Enter><Enter><Enter><Enter><Enter><Now><Esc>", coded);
    EXPECT_EQ(handed, (Names{"R1"}));
    series("1<Enter>7<Enter><Enter><Enter>Y<Enter><Enter><Now>x<Now><Esc>", coded);
    EXPECT_EQ(handed, (Names{"R2"}));  // x is taken at the empty first slot
    EXPECT_TRUE(keys->pauses.empty());
    // Without Esc the code order ends with a short pause.
    series("1<Enter>2<Enter><Enter><Enter>Y<Enter><Enter>", coded);
    // start makes new keys for each run, so this counts the last series alone.
    EXPECT_EQ(keys->pauses.size(), 1u);
}

TEST_F(Series, PromptsAndAnswersAskedAgain) {
    EXPECT_THROW(series("", coded), EndOfInput);
    expect_screen(h.screen, "series_prompts_and_answers_asked_again");
    EXPECT_EQ(h.screen.cursor_col(), 59);

    // Each script stops at a prompt shown again after a refused answer, except the one that first
    // reaches the order prompt. A refused number has columns 64 to 67 blanked, so 123456789 typed
    // from column 59 leaves 12345. A code of 19 characters has its whole answer area blanked. The
    // default N is written over the first letter of "maybe", giving "Naybe".
    struct Case {
        const char* script;
        int row, col;
        std::string shown;
    } cases[] = {
        {"0<Enter>", 19, 59, "0    "},
        {"123456789<Enter>", 19, 59, "12345     "},
        {"5<Enter>3<Enter>", 20, 59, "3"},
        {"5<Enter>1001<Enter>", 20, 59, "1001"},
        {"1<Enter>2<Enter>1234567890123456789<Enter>", 21, 57, "? " + std::string(22, ' ')},
        {"1<Enter>2<Enter><Enter>1234567890123456789<Enter>", 22, 57, "? " + std::string(22, ' ')},
        {"1<Enter>2<Enter><Enter><Enter>", 23, 35, "SORTED   Y/N          ? N"},
        {"1<Enter>2<Enter><Enter><Enter>maybe<Enter>", 23, 35, "SORTED   Y/N          ? Naybe"},
    };
    for (const auto& c : cases) {
        const std::string& shown = c.shown;
        EXPECT_THROW(series(c.script, coded), EndOfInput) << c.script;
        EXPECT_EQ(h.text_at(c.row, c.col, static_cast<int>(shown.size())), shown) << c.script;
    }
    // An 18-character code is taken.
    series("1<Enter>10<Enter>123456789012345678<Enter><Enter>Y<Enter><Enter>", coded);
    // No record has this code, so an empty series shows that the code was accepted and used as the
    // range.
    EXPECT_TRUE(handed.empty());
}

TEST_F(Series, BackslashCancels) {
    EXPECT_EQ(series("\\<Enter>", coded), Next::address_menu);
    EXPECT_TRUE(handed.empty());
    EXPECT_EQ(program->document.entry.frame_only_once, false);  // used by the entry form
    expect_screen(h.screen, "series_backslash_cancels");
    // Also when asked again after a bad starting number.
    EXPECT_EQ(series("0<Enter>\\<Enter>", coded), Next::address_menu);
}

TEST_F(Series, AThousandFilledRecordsInCodeOrder) {
    std::vector<AddressRecord> records;
    for (int r = 1; r <= 1000; ++r) {
        // The codes run from 4999 down to 4000. All have four digits, so text order agrees with
        // number order and the last record must be printed first.
        records.push_back(test_record(std::to_string(5000 - r), "R" + std::to_string(r)));
    }
    series("1<Enter>1000<Enter><Enter><Enter>Y<Enter><Enter>", records);
    // Ends the test if the count is wrong, since front and back must not be called on an empty
    // list.
    ASSERT_EQ(handed.size(), 1000u);
    EXPECT_EQ(handed.front(), "R1000");
    EXPECT_EQ(handed.back(), "R1");
    // The count 1000 is shown with a space before it, and the recorder reads four columns, so its
    // last digit is cut off.
    EXPECT_EQ(counts.back(), " 100");
}

// ---- the series with the real printing of each record

class SeriesPrinting : public RecordScreens {};

std::size_t count_of(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    // The next look starts one character further on, so overlapping occurrences are counted too.
    for (auto pos = text.find(part); pos != std::string::npos; pos = text.find(part, pos + 1)) {
        ++n;
    }
    return n;
}

// An invoice for `copies` copies of each record, as the series sets it up.
void prepare_invoice_series(Program& p, int copies = 2) {
    p.document.header.kind = DocumentKind::invoice;
    p.document.header.number_text = p.setup.document_number;
    p.document.address.address_source = AddressSource::series;
    p.document.entry.frame_only_once = true;
    // These tests call print_series directly and so pass by the question about copies. The text,
    // the number and the copies left are set here as that question would leave them.
    p.document.series.series_copies_text = std::to_string(copies);
    p.document.series.series_copies = copies;
    p.document.series.series_copies_left = copies;
}

// What the printer receives when the records are printed one after the other.
std::string printed_directly(const std::vector<AddressRecord>& records, int copies) {
    // A separate harness gives this printout its own directory and port, so the series under test
    // cannot affect its document number or its output.
    Harness h;
    Program& p = h.start("");
    load_setup(p.setup, p.dir);
    prepare_invoice_series(p, copies);
    for (const auto& r : records) {
        // Going through the stored bytes gives the fields the form they have when read from a
        // record file.
        p.record = AddressRecord::from_bytes(r.to_bytes());
        print_series_record(p);
    }
    h.port->end_job();
    return h.printed();
}

TEST_F(SeriesPrinting, InvoiceTwoCopiesOfEachInNumberOrder) {
    const std::vector<AddressRecord> records = {
        test_record("C1", "FIRST CUSTOMER"), test_record("", "EMPTY ONE"),
        test_record("C3", "THIRD CUSTOMER"), test_record("C4", "FOURTH CUSTOMER")};
    Program& p = start("1<Enter>3<Enter><Enter><Enter><Enter><Enter>", records);
    prepare_invoice_series(p);
    try {
        print_series(p, print_series_record);
    } catch (const EndOfInput&) {
        // the invoice's ship-to question after the series
    }
    std::string out = printed();
    EXPECT_EQ(count_of(out, "ADDR FIRST CUSTOMER"), 2u);
    EXPECT_EQ(count_of(out, "ADDR THIRD CUSTOMER"), 2u);
    EXPECT_EQ(count_of(out, "ADDR EMPTY ONE"), 0u);
    EXPECT_EQ(count_of(out, "ADDR FOURTH CUSTOMER"), 0u);
    // The last mention of the first customer comes before the first mention of the third, so the
    // copies of one record are printed together.
    EXPECT_LT(out.rfind("FIRST CUSTOMER"), out.find("THIRD CUSTOMER"));
    // Each copy followed by the laser printer's form feed; the number moved on per record.
    EXPECT_EQ(count_of(out, "\f"), 4u);
    EXPECT_EQ(out.back(), '\f');
    SetupRecord saved;
    // Loaded from the data directory and not taken from p.setup, so the check covers the number
    // that was saved.
    load_setup(saved, p.dir);
    EXPECT_EQ(numeric_value(saved.document_number), 1003);
}

TEST_F(SeriesPrinting, StreamIsEachRecordPrintedInTurn) {
    struct Case {
        const char* script;
        int copies;
        std::vector<int> records;  // indexes into `coded`
    } cases[] = {
        {"4<Enter>7<Enter><Enter><Enter><Enter><Enter>", 2, {3, 4, 6}},  // 6 is empty
        {"1<Enter>10<Enter>199<Enter>100<Enter>Y<Enter><Enter>", 1, {1, 4, 0, 3}},
        {"1<Enter>10<Enter><Enter>250<Enter>Y<Enter><Enter>", 1, {7, 9}},
    };
    // The expected bytes come from printing the listed records one by one. Equal output shows that
    // the series adds nothing between records and skips or reorders them just as listed. Index 3
    // is record 4.
    for (const auto& c : cases) {
        Program& p = start(c.script, coded);
        prepare_invoice_series(p, c.copies);
        try {
            print_series(p, print_series_record);
        } catch (const EndOfInput&) {
            // the invoice's ship-to question after the series
        }
        std::vector<AddressRecord> expected;
        for (int i : c.records) expected.push_back(coded[static_cast<std::size_t>(i)]);
        EXPECT_EQ(printed(), printed_directly(expected, c.copies)) << c.script;
    }
}

// Only a capital Y chooses the form feed, and the line feed count is then ignored. Other answers
// give that many line ends: 2.5 gives two, and an empty, zero or negative count gives none.
TEST_F(SeriesPrinting, CopySeparator) {
    struct Case {
        const char* laser;
        const char* line_feeds;
        std::string out;
    } cases[] = {
        {"Y", "6", "\f"},   {"N", "3", "\r\n\r\n\r\n"}, {"N", "0", ""},  {"N", "", ""},
        {"y", "1", "\r\n"}, {"N", "2.5", "\r\n\r\n"},   {"N", "-2", ""},
    };
    for (const auto& c : cases) {
        // A new harness for each case keeps the separators of earlier cases out of the printout.
        Harness fresh;
        Program& p = fresh.start("");
        p.setup.laser_printer = c.laser;
        p.setup.document_line_feeds = c.line_feeds;
        print_copy_separator(p);
        fresh.port->end_job();
        EXPECT_EQ(fresh.printed(), c.out) << c.laser << " " << c.line_feeds;
    }
}

}  // namespace
}  // namespace quirva
