// The setup screen in a real terminal: a sales-tax rate typed as a percentage is asked
// about before it is kept.
#include <gtest/gtest.h>

#include "core/setup_record.hpp"
#include "platform/files.hpp"
#include "tests/e2e/tmux.hpp"

namespace quirva {
namespace {

using namespace std::chrono_literals;

// Walks the setup screen in tmux, enters a sales-tax rate of 5.5, answers the question this raises
// with Y, and checks that the rate is kept as typed both on the screen and in the saved setup
// record.
TEST(SetupEndToEnd, RateOfOneOrMoreIsAskedAboutAndKeptAsTypedWhenConfirmed) {
    if (!e2e::tmux_available()) GTEST_SKIP() << "tmux is not installed";
    e2e::TmuxSession t;
    ASSERT_TRUE(t.wait_for_text("THE QUIRVA INVOICE AND STATEMENT PROGRAM")) << t.capture();
    t.send_keys({"Enter"});
    ASSERT_TRUE(t.wait_for_text("Record File")) << t.capture();
    t.send_keys({"Down", "Down", "Down", "Enter"});  // 4. Set Up
    ASSERT_TRUE(t.wait_for_text(" 1. Name")) << t.capture();
    // Enter alone passes items 1 to 4 without typing anything, which brings up item 5.
    for (int i = 0; i < 4; ++i) {
        t.send_keys({"Enter"});
        std::this_thread::sleep_for(50ms);
    }
    ASSERT_TRUE(t.wait_for_text(" 5. Sales Tax")) << t.capture();
    t.send_text("5.5");
    t.send_keys({"Enter"});
    // The rate is read as a fraction: 5.5 times 100 is 550 %.
    const std::string question = "5.5 is 550 %. Keep it? Y/N; a rate is a decimal: .055";
    ASSERT_TRUE(t.wait_for_text(question)) << t.capture();
    EXPECT_EQ(t.row(16), question + std::string(80 - question.size(), ' '));
    // The question is 53 characters long, so the cursor is expected at column 54 counted from 0,
    // one blank after it.
    EXPECT_EQ(t.format("#{cursor_y},#{cursor_x}"),
              "15," + std::to_string(question.size() + 1));  // from 0: row 16, after a space
    EXPECT_EQ(t.row(9), std::string(80, ' '));               // item 6 waits for the answer

    t.send_text("Y");
    t.send_keys({"Enter"});
    ASSERT_TRUE(t.wait_for_text(" 6. Print Return Address")) << t.capture();
    // Once answered, the question must be wiped from its row.
    EXPECT_EQ(t.row(16), std::string(80, ' '));
    EXPECT_EQ(t.row(8).substr(0, 45), " 5. Sales Tax - Use Decimal Number     :  5.5");
    for (int i = 0; i < 6; ++i) {
        t.send_keys({"Enter"});
        std::this_thread::sleep_for(50ms);
    }
    ASSERT_TRUE(t.wait_for_text(" What Number ")) << t.capture();
    t.send_text("1");
    t.send_keys({"Enter"});
    ASSERT_TRUE(t.wait_for_text("Record File")) << t.capture();
    SetupRecord setup;
    // Loaded only after the main menu is back, when the setup screen has been left.
    load_setup(setup, DataDirectory(t.data_dir()));
    EXPECT_EQ(setup.sales_tax_rate, "5.5");
}

}  // namespace
}  // namespace quirva
