/*
 * Runs the two record lists and the list-order question from scripted keys and checks the screen,
 * the picked record number and the sort table they leave. The fixture writes CUST3 once per test,
 * and each run starts the program again with a new script and calls one list directly. A script
 * that ends early stops the list at the prompt it was waiting on, so the screen can be examined
 * there; a script that leaves the list shows what is cleaned up on return. Fixed texts are
 * compared in place and whole screens against stored pictures.
 */
#include "records/record_lists.hpp"
#include "core/document.hpp"
#include "core/sort_table.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/program.hpp"
#include "platform/error.hpp"
#include "records/record_screens.hpp"
#include "records/record_test_files.hpp"
#include "tests/golden_screen.hpp"
#include "tests/test_support.hpp"

namespace quirva {
namespace {

using testing::Colours;
using testing::expect_screen;

using testing::Harness;
using testing::record_file_bytes;
using testing::stored_code;
using testing::test_record;
using testing::through_address_panel;

// CUST3 with records 1 to 50 named N1 ... N50 and coded C1 ... C50.
std::vector<AddressRecord> numbered_records(int n) {
    std::vector<AddressRecord> records;
    for (int r = 1; r <= n; ++r) {
        // Record r goes to index r - 1, so a test that changes records[4] changes record 5.
        records.push_back(test_record("C" + std::to_string(r), "N" + std::to_string(r)));
    }
    return records;
}

class RecordList : public ::testing::Test {
protected:
    // Runs one list with `script`; true when it returned before the keys ran out.
    bool run(void (*list)(Program&), const std::string& script) {
        // The file name must be set after the start and before the list runs, since the first
        // record read opens the file of that name.
        Program& p = h.start(script);
        p.record_file_name = "CUST3";
        try {
            list(p);
            return true;
        } catch (const EndOfInput&) {
            // Out of keys means the list was still asking. Other errors, such as a BasicError from
            // a bad record number, pass through and fail the test.
            return false;
        }
    }
    void write_records(const std::vector<AddressRecord>& records) {
        h.dir.write("CUST3", record_file_bytes(records));
    }
    // Numbers are printed with a leading space from column 2, so record 20 fills the five columns
    // as " 20  ".
    std::string number_at(int row) const { return h.text_at(row, 2, 5); }
    Harness h;
};

TEST_F(RecordList, NumberOrderPagesOfTwenty) {
    write_records(numbered_records(50));
    // Rows 2 to 21 hold 20 records, so 1 to 45 takes three pages: 1 to 20, 21 to 40 and 41 to 45.
    // The script ends at the first page prompt.
    ASSERT_FALSE(run(list_records_unsorted, "1<Enter>45<Enter>"));
    EXPECT_EQ(number_at(2), " 1   ");
    expect_screen(h.screen, "record_list_number_order_pages_of_twenty");
    EXPECT_EQ(number_at(21), " 20  ");
    expect_screen(h.screen, "record_list_number_order_pages_of_twenty_2");

    ASSERT_FALSE(run(list_records_unsorted, "1<Enter>45<Enter>x"));
    EXPECT_EQ(number_at(2), " 21  ");
    EXPECT_EQ(number_at(21), " 40  ");

    // A key other than S or Esc turns the page, arrow keys included. The last page stops at row 6
    // (record 45), and row 7 is blank because the screen is cleared between pages.
    ASSERT_FALSE(run(list_records_unsorted, "1<Enter>45<Enter>x<Down>"));
    EXPECT_EQ(number_at(2), " 41  ");
    EXPECT_EQ(number_at(6), " 45  ");
    EXPECT_EQ(h.row_cp437(7), std::string(80, ' '));
    expect_screen(h.screen, "record_list_number_order_pages_of_twenty_3");

    // Two keys turn to the last page, where Esc ends the list like other keys. The record file
    // must be closed by then.
    EXPECT_TRUE(run(list_records_unsorted, "1<Enter>45<Enter>xx<Esc>"));
    EXPECT_FALSE(h.program->record_file);
}

TEST_F(RecordList, SingleRecordAndEmptyRecordsShown) {
    std::vector<AddressRecord> records = numbered_records(6);
    records[4] = test_record("", "");
    write_records(records);
    // With start and end both 5 the first row is already the last. An empty record still gets its
    // number in number order, unlike in code order, where it gets no numbered row.
    ASSERT_FALSE(run(list_records_unsorted, "5<Enter>5<Enter>"));
    EXPECT_EQ(number_at(2), " 5   ");
    expect_screen(h.screen, "record_list_single_record_and_empty_records_shown");
    EXPECT_EQ(h.row_cp437(3), std::string(80, ' '));
    expect_screen(h.screen, "record_list_single_record_and_empty_records_shown_2");
}

TEST_F(RecordList, NumberOrderPastTheEndOfTheFile) {
    write_records(numbered_records(2));
    // Record 3 lies past the end of a two-record file. It reads as zero bytes and not as an error,
    // so its row shows the number with blank fields.
    ASSERT_FALSE(run(list_records_unsorted, "2<Enter>3<Enter>"));
    EXPECT_EQ(number_at(3), " 3   ");
    expect_screen(h.screen, "record_list_number_order_past_the_end_of_the_file");
}

TEST_F(RecordList, EscOnAPageEndsTheList) {
    write_records(numbered_records(50));
    // 45 records do not fit on one page, so Esc here answers the page prompt and not the end
    // prompt.
    EXPECT_TRUE(run(list_records_unsorted, "1<Enter>45<Enter><Esc>"));
    EXPECT_TRUE(run(list_records_sorted, "1<Enter>45<Enter><Esc>"));
}

TEST_F(RecordList, RangeAnswersAskedAgain) {
    write_records(numbered_records(20));
    struct Case {
        void (*list)(Program&);
        const char* script;
        int row, col;
        const char* shown;
    } cases[] = {
        // number order: 6 spaces for the start, 5 at column 64 for the end
        {list_records_unsorted, "0<Enter>", 22, 46, "      "},
        {list_records_unsorted, "1001<Enter>", 22, 46, "      "},
        {list_records_unsorted, "10<Enter>1001<Enter>", 23, 46, "1001 "},
        {list_records_unsorted, "10<Enter>1234567890<Enter>", 23, 46, "1234567890"},
        {list_records_unsorted, "10<Enter>9<Enter>", 23, 46, "9"},
        // code order: 5 spaces at column 46 for both
        {list_records_sorted, "1234567<Enter>", 22, 46, "     67"},
        {list_records_sorted, "10<Enter>1234567<Enter>", 23, 46, "     67"},
    };
    for (const auto& c : cases) {
        // The blanks are written over the old answer before the question is asked again, so what
        // is left depends on where they start. In code order 1234567 fills columns 46 to 52 and
        // five spaces from 46 leave 67; in number order the blanks for the ending answer start at
        // column 64 and leave it whole.
        EXPECT_FALSE(run(c.list, c.script)) << c.script;  // still asking
        EXPECT_EQ(h.text_at(c.row, c.col, static_cast<int>(std::string(c.shown).size())), c.shown)
            << c.script;
        // The question is asked again from column 44, and its "? " puts the cursor back at 46.
        EXPECT_EQ(h.screen.cursor_col(), 46) << c.script;
    }
    // Starting 10 and ending 9 asks the ending number again; 10 is then taken.
    ASSERT_FALSE(run(list_records_unsorted, "10<Enter>9<Enter>10<Enter>"));
    EXPECT_EQ(number_at(2), " 10  ");
}

TEST_F(RecordList, RangePromptsOfBothLists) {
    write_records(numbered_records(3));
    run(list_records_unsorted, "1<Enter>");
    expect_screen(h.screen, "record_list_range_prompts_of_both_lists");
    // The cancel text stands at column 62 in number order and at column 70 in code order; clearing
    // keeps the first list's prompts out of the second picture.
    h.screen.clear();
    run(list_records_sorted, "1<Enter>");
    expect_screen(h.screen, "record_list_range_prompts_of_both_lists_2");
}

TEST_F(RecordList, BackslashAtTheEndingPromptShowsNoList) {
    write_records(numbered_records(3));
    for (auto list : {list_records_unsorted, list_records_sorted}) {
        // The script holds a single backslash. The list returns before it clears the screen or
        // loads the sort table, so the range prompts are still there.
        EXPECT_TRUE(run(list, "1<Enter>\\<Enter>"));
        EXPECT_EQ(h.text_at(22, 22, 8), "ENTER ST");  // the screen was not cleared
        EXPECT_EQ(h.program->sort_table.next_slot, 0);
    }
}

TEST_F(RecordList, CodeOrderWithTheEmptyFirstRow) {
    write_records({test_record("MIKE", "M"), test_record("", ""), test_record("ALPHA", "A"),
                   test_record("ZULU", "Z")});
    // Three records have codes and the empty one is left out. A slot with record number 0 sorts to
    // the front and gives the blank row 2, then records 3, 1 and 4 follow in slots 2 to 4.
    ASSERT_FALSE(run(list_records_sorted, "1<Enter>4<Enter>"));
    EXPECT_EQ(h.row_cp437(2), std::string(80, ' '));
    EXPECT_EQ(number_at(3), " 3   ");
    expect_screen(h.screen, "record_list_code_order_with_the_empty_first_row");
    EXPECT_EQ(number_at(4), " 1   ");
    EXPECT_EQ(number_at(5), " 4   ");
    EXPECT_EQ(h.row_cp437(6), std::string(80, ' '));
    expect_screen(h.screen, "record_list_code_order_with_the_empty_first_row_2");
    // Still filled, because running out of keys at the end prompt leaves the list before its
    // reset.
    EXPECT_EQ(h.program->sort_table.next_slot, 4);

    // The finish leaves an unfilled table for the next use.
    ASSERT_TRUE(run(list_records_sorted, "1<Enter>4<Enter>x"));
    EXPECT_EQ(h.program->sort_table.next_slot, 0);
    EXPECT_EQ(h.program->sort_table.sort_records[2], 0);
    EXPECT_EQ(h.program->sort_table.sort_codes[3], "");
}

TEST_F(RecordList, CodeOrderOfEmptyRecordsOnly) {
    write_records({test_record(""), test_record("")});
    // No slot gets a record number, so row 2 stays blank and the end prompt follows at once.
    ASSERT_FALSE(run(list_records_sorted, "1<Enter>2<Enter>"));
    EXPECT_EQ(h.row_cp437(2), std::string(80, ' '));
    expect_screen(h.screen, "record_list_code_order_of_empty_records_only");
}

TEST_F(RecordList, CodeOrderPastTheEndOfTheFile) {
    write_records({test_record("B", "BEE"), test_record("A", "AYE")});
    ASSERT_FALSE(run(list_records_sorted, "1<Enter>4<Enter>"));
    EXPECT_EQ(h.row_cp437(2), std::string(80, ' '));
    // Records 3 and 4 read as zero bytes and sort before the real codes.
    expect_screen(h.screen, "record_list_code_order_past_the_end_of_the_file");
    // A record of zero bytes does not count as empty, so records 3 and 4 take slots of their own.
    // With the blank first row they push codes A and B down to rows 5 and 6.
    EXPECT_EQ(number_at(5), " 2   ");
    EXPECT_EQ(number_at(6), " 1   ");
}

TEST_F(RecordList, CodeOrderOverSeveralPages) {
    std::vector<AddressRecord> records;
    // Codes run from 99 for record 1 down to 75 for record 25, the reverse of number order and all
    // two digits wide.
    for (int r = 1; r <= 25; ++r) records.push_back(test_record(std::to_string(100 - r)));
    write_records(records);
    ASSERT_FALSE(run(list_records_sorted, "1<Enter>25<Enter>"));
    expect_screen(h.screen, "record_list_code_order_over_several_pages");
    EXPECT_EQ(number_at(3), " 25  ");  // code 75
    // The blank slot takes row 2, so the first page holds 19 records, 25 down to 7, and the other
    // six start at row 2 of the next page.
    EXPECT_EQ(number_at(21), " 7   ");
    ASSERT_FALSE(run(list_records_sorted, "1<Enter>25<Enter>x"));
    EXPECT_EQ(number_at(2), " 6   ");
    EXPECT_EQ(number_at(7), " 1   ");
    expect_screen(h.screen, "record_list_code_order_over_several_pages_2");
}

TEST_F(RecordList, SelectARecordNumber) {
    write_records(numbered_records(45));
    ASSERT_FALSE(run(list_records_unsorted, "1<Enter>45<Enter>S12<Enter>"));
    EXPECT_EQ(h.program->selected_record, "12");
    expect_screen(h.screen, "record_list_select_a_record_number");
    // Picking a record asks the page prompt again without turning the page; the x in the next
    // script does that.
    EXPECT_EQ(number_at(2), " 1   ");
    ASSERT_FALSE(run(list_records_unsorted, "1<Enter>45<Enter>S12<Enter>x"));
    EXPECT_EQ(number_at(2), " 21  ");
    EXPECT_EQ(h.program->selected_record, "12");

    // At the end prompt "s" picks too, commas and spaces kept; Enter alone empties it.
    ASSERT_TRUE(run(list_records_unsorted, "5<Enter>5<Enter>s 7, 8<Enter>x"));
    EXPECT_EQ(h.program->selected_record, " 7, 8");
    ASSERT_TRUE(run(list_records_sorted, "5<Enter>5<Enter>S<Enter><Esc>"));
    EXPECT_EQ(h.program->selected_record, "");
}

TEST_F(RecordList, SelectPromptPlace) {
    write_records(numbered_records(5));
    // Without an Enter the question stays open. Once answered, it is blanked from row 23, column
    // 50.
    ASSERT_FALSE(run(list_records_unsorted, "1<Enter>5<Enter>S4"));
    expect_screen(h.screen, "record_list_select_prompt_place");
}

TEST_F(RecordList, ChooseListOrderAnswers) {
    write_records(numbered_records(5));
    struct Case {
        const char* script;
        bool asks_range;
    } cases[] = {
        {"<Enter>", true},     {"1<Enter>", true},  {"2<Enter>", true},
        {" 2,x<Enter>", true}, {"3<Enter>", false}, {"12<Enter>", false},
    };
    // An empty answer counts as 1. The answer " 2,x" leads to a range because ask_text returns
    // less than the typed line, while 3 and 12 match neither list and go straight back.
    for (const auto& c : cases) {
        Program& p = h.start(c.script);
        p.record_file_name = "CUST3";
        p.document.header.kind = DocumentKind::statement;
        bool ran_out = false;
        // Starts as a value that no case expects, so the check below needs a real return.
        Next next = Next::quit;
        try {
            next = through_address_panel(p, run_record_list(p));
        } catch (const EndOfInput&) {
            ran_out = true;
        }
        if (c.asks_range) {
            EXPECT_TRUE(ran_out) << c.script;
            EXPECT_EQ(h.text_at(22, 22, 20), "ENTER STARTING RECD#") << c.script;
        } else {
            EXPECT_FALSE(ran_out) << c.script;
            EXPECT_EQ(next, Next::address_menu) << c.script;
        }
    }
    h.start("");
    EXPECT_THROW(run_record_list(*h.program), EndOfInput);
    expect_screen(h.screen, "record_list_choose_list_order_answers");
    // "WHAT NUMBER " and "? " take 14 columns from column 20, which puts the cursor on the default
    // 1 at column 34.
    EXPECT_EQ(h.screen.cursor_col(), 34);
}

}  // namespace
}  // namespace quirva
