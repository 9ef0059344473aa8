// The record screens reached from the address menu and back, through the driver.
#include <gtest/gtest.h>

#include <string>

#include "core/document.hpp"
#include "core/program.hpp"
#include "core/sort_table.hpp"
#include "records/record_test_files.hpp"
#include "tests/golden_screen.hpp"
#include "tests/test_support.hpp"

namespace quirva {
namespace {

using testing::Colours;
using testing::expect_screen;

using testing::Harness;
using testing::record_file_bytes;
using testing::test_record;

class RecordFlow : public ::testing::Test {
protected:
    // In code order record 3 (A) comes before record 1 (B), so sorted output can be told from
    // output in number order. Record 2 is an empty record between them.
    RecordFlow() {
        h.dir.write("CUST1", record_file_bytes({test_record("B", "BAKER"), test_record("", ""),
                                                test_record("A", "JONES")}));
    }
    bool at_address_menu() const { return h.text_at(21, 2, 10) == "Manl/Recd "; }
    Harness h;
};

// From the main menu: a statement (no ship-to question), Continue twice to the address menu.
const std::string to_address_menu = "<Down><Enter><Enter><Enter>";

TEST_F(RecordFlow, ListThenBackToTheAddressMenu) {
    // The Enter before the 2 answers the record file question with the home file. Then 2 picks the
    // sorted list, 1 and 3 give the range, S3 picks record 3 and x leaves the end prompt.
    h.run(to_address_menu + "<Right><Right><Enter><Enter>2<Enter>1<Enter>3<Enter>S3<Enter>x",
          Next::main_menu);
    // The driver must still be waiting for a key when the script ends; the screen checked next is
    // the one it stopped at.
    ASSERT_TRUE(h.keys_ran_out);
    EXPECT_TRUE(at_address_menu()) << h.dump();
    EXPECT_EQ(h.program->selected_record, "3");
    EXPECT_EQ(h.program->document.address.address_source, AddressSource::list);
    // The list resets the sort table as it ends, while the picked number outlasts it in
    // selected_record.
    EXPECT_EQ(h.program->sort_table.next_slot, 0);
}

TEST_F(RecordFlow, SearchMatchGoesToTheConfirmationMenu) {
    h.run(to_address_menu + "<Right><Enter><Enter>jo<Enter>2<Enter>", Next::main_menu);
    ASSERT_TRUE(h.keys_ran_out);
    EXPECT_EQ(h.text_at(21, 29, 10), " CONTINUE ") << h.dump();
    expect_screen(h.screen, "record_flow_search_match_goes_to_the_confirmation_menu");
}

TEST_F(RecordFlow, SeriesThenBackToTheAddressMenu) {
    h.run(to_address_menu +
              "<Right><Right><Right><Right><Enter><Enter>1<Enter>"  // file, one copy of each
              "1<Enter>3<Enter><Enter><Enter>Y<Enter><Enter>",
          Next::main_menu);
    ASSERT_TRUE(h.keys_ran_out);
    EXPECT_TRUE(at_address_menu()) << h.dump();
    std::string out = h.printed();
    // Checked before the comparison because find gives npos for a missing name, which is no
    // position in the output.
    ASSERT_NE(out.find("JONES"), std::string::npos);
    EXPECT_LT(out.find("JONES"), out.find("BAKER"));  // code A before code B
}

}  // namespace
}  // namespace quirva
