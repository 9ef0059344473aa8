// A document typed in a real terminal, and the program stopped by signals in the middle of
// its work: the terminal comes back and no data file is damaged.
#include <gtest/gtest.h>
#include <signal.h>

#include <random>

#include "core/setup_record.hpp"
#include "platform/error.hpp"
#include "platform/files.hpp"
#include "tests/e2e/tmux.hpp"

namespace quirva {
namespace {

using namespace std::chrono_literals;

// Sends keystrokes to the program in tmux sessions and judges it by the captured screen, the
// cursor, the exit status and the data files it leaves. Each test makes its own session, and
// open_main_menu must bring it past the opening screen before menu keys mean anything. The program
// draws in its own time, so the tests wait for a known text before they send keys that depend on
// the new screen. The file checks read the session's data directory with the project's own
// loaders.
class DocumentEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        if (!e2e::tmux_available()) GTEST_SKIP() << "tmux is not installed";
    }
    static void open_main_menu(e2e::TmuxSession& t) {
        ASSERT_TRUE(t.wait_for_text("THE QUIRVA INVOICE AND STATEMENT PROGRAM")) << t.capture();
        t.send_keys({"Enter"});
        ASSERT_TRUE(t.wait_for_text("Record File")) << t.capture();
    }
    // Enter is sent even for an empty text, so type(t, "") answers a question with Enter alone.
    static void type(e2e::TmuxSession& t, const std::string& text) {
        if (!text.empty()) t.send_text(text);
        t.send_keys({"Enter"});
    }
};

TEST_F(DocumentEndToEnd, InvoiceHeaderAndTwoLinesThenTheMainMenu) {
    e2e::TmuxSession t;
    open_main_menu(t);
    t.send_keys({"Enter"});  // 1. Invoice
    ASSERT_TRUE(t.wait_for_text(" INVOICE ")) << t.capture();
    ASSERT_TRUE(t.wait_for_text("Date/Term")) << t.capture();
    t.send_keys({"Right", "Enter"});  // " Date/Term "
    // Here no text is waited for, so a fixed pause gives the program time to open the first
    // question.
    std::this_thread::sleep_for(200ms);
    type(t, "3/15/27");
    type(t, "2001");
    type(t, "NET 10");
    ASSERT_TRUE(t.wait_until([](const std::string& s) {
        return s.find("Terms: NET 10") != std::string::npos;
    })) << t.capture();
    // Two Rights also reach this item from the fresh menu in LongMessageStaysOnItsRow, so the bar
    // must be back on its first item after the terms are entered.
    t.send_keys({"Right", "Right", "Enter"});  // " Descript  "
    ASSERT_TRUE(t.wait_for_text("Qty   Description")) << t.capture();
    type(t, "3");
    type(t, "Widget");
    type(t, "1.25");
    type(t, "Y");
    type(t, "2");
    type(t, "Gadget, large");
    type(t, "10");
    type(t, "");
    // M goes in where the next line's quantity would be typed, and ends the entry of lines.
    type(t, "M");
    // Waits for the second amount, 2 x 10 = 20.00, together with the menu, so that the row checks
    // below see a finished screen.
    ASSERT_TRUE(t.wait_until([](const std::string& s) {
        return s.find("20.00") != std::string::npos && s.find(" Main Menu ") != std::string::npos;
    })) << t.capture();
    // row() counts from 1: the first line stands on row 3 with 3 x 1.25 = 3.75, the second on row
    // 4.
    EXPECT_NE(t.row(3).find("Widget"), std::string::npos) << t.capture();
    EXPECT_NE(t.row(3).find("3.75"), std::string::npos) << t.capture();
    EXPECT_NE(t.row(4).find("Gadget, large"), std::string::npos) << t.capture();
    // Enter alone would take " Continue  " here, as the next test does.
    t.send_keys({"Left", "Enter"});  // " Main Menu "
    ASSERT_TRUE(t.wait_for_text("THE QUIRVA PROGRAM")) << t.capture();
    // The header was saved for the next document.
    SetupRecord setup;
    load_setup(setup, DataDirectory(t.data_dir()));
    EXPECT_EQ(setup.saved_date, "3/15/27");
    EXPECT_EQ(setup.saved_terms, "NET 10");
    EXPECT_EQ(setup.document_number, "2001");
}

// A message longer than its row at the totals: the echo stays on row 17 inside the frame,
// its end and the cursor in view, and nothing of it is left on the screens after it.
TEST_F(DocumentEndToEnd, LongMessageStaysOnItsRow) {
    // The checks rely on these screens having no lower-case q of their own, so a q elsewhere is a
    // leftover of the message. The distinct last 15 characters show which end of it is in view.
    const std::string message = std::string(60, 'q') + "0123456789ABCDE";  // 75 characters
    auto q_outside_row_17 = [](e2e::TmuxSession& t) {
        auto rows = t.rows();
        for (std::size_t r = 0; r < rows.size(); ++r) {
            // rows() is indexed from 0, so index 16 is the row that row(17) returns.
            if (r != 16 && rows[r].find('q') != std::string::npos) return true;
        }
        return false;
    };
    e2e::TmuxSession t;
    open_main_menu(t);
    t.send_keys({"Enter"});  // 1. Invoice
    ASSERT_TRUE(t.wait_for_text("Date/Term")) << t.capture();
    t.send_keys({"Right", "Right", "Enter"});  // " Descript  "
    ASSERT_TRUE(t.wait_for_text("Qty   Description")) << t.capture();
    type(t, "3");
    type(t, "Widget");
    type(t, "1.25");
    type(t, "Y");
    type(t, "M");
    ASSERT_TRUE(t.wait_for_text(" Main Menu ")) << t.capture();
    t.send_keys({"Enter"});  // " Continue  ": the totals
    ASSERT_TRUE(t.wait_for_text("  Cont   ")) << t.capture();
    t.send_keys({"Right", "Right", "Right", "Right", "Right", "Enter"});  // " Message "
    ASSERT_TRUE(t.wait_for_text("Type A One Line Message.")) << t.capture();
    // Sent without Enter, so that the echo can be examined while the answer is still open.
    t.send_text(message);
    ASSERT_TRUE(t.wait_for_text("0123456789ABCDE")) << t.capture();
    EXPECT_NE(t.row(17).find("0123456789ABCDE ║ │"), std::string::npos) << t.capture();
    EXPECT_FALSE(q_outside_row_17(t)) << t.capture();
    EXPECT_EQ(t.format("#{cursor_y},#{cursor_x}"), "16,76");  // row 17, column 77
    t.send_keys({"Enter"});
    // The redrawn row still holds the q's, so the sign that Enter was taken is that the tail has
    // gone.
    ASSERT_TRUE(t.wait_until([](const std::string& s) {
        return s.find("ABCDE") == std::string::npos;
    })) << t.capture();
    // Once entered, the message is shown from its start instead of its end: 60 q's and "0123" make
    // 64 of the 75 characters.
    EXPECT_NE(t.row(17).find("Message: " + std::string(55, 'q')), std::string::npos) << t.capture();
    EXPECT_NE(t.row(17).find("0123  │"), std::string::npos) << t.capture();  // the mark is off
    EXPECT_FALSE(q_outside_row_17(t)) << t.capture();
    t.send_keys({"Enter"});  // "  Cont   ": the ship-to question
    ASSERT_TRUE(t.wait_for_text("SHIP TO:")) << t.capture();
    // From here on row 17 must be clear as well, so the whole capture is searched.
    EXPECT_EQ(t.capture().find('q'), std::string::npos) << t.capture();
    t.send_keys({"Enter"});
    ASSERT_TRUE(t.wait_for_text("Manl/Recd ")) << t.capture();
    EXPECT_EQ(t.capture().find('q'), std::string::npos) << t.capture();
}

// Every data file still reads whole and nothing temporary is left.
void expect_data_intact(const std::filesystem::path& dir) {
    DataDirectory data(dir);
    SetupRecord setup;
    EXPECT_NO_THROW(load_setup(setup, data));
    for (const char* name : {"DESC.DAT", "UNIT.DAT"}) {
        ValueReader reader = ValueReader::open(data, name);
        for (int k = 0; k < 17; ++k) EXPECT_NO_THROW(reader.read_value()) << name;
    }
    ValueReader codes = ValueReader::open(data, "PRTC2.DAT");
    for (int k = 0; k < 18; ++k) EXPECT_NO_THROW(codes.read_number());
    for (const auto& e : std::filesystem::directory_iterator(dir)) {
        EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos)
            << "left behind: " << e.path();
    }
}

TEST_F(DocumentEndToEnd, SignalsAtRandomMomentsLeaveTheTerminalAndTheFilesWhole) {
    // The fixed seed repeats the same answer counts and delays on each run, though where a signal
    // lands still depends on the machine's speed.
    std::mt19937 random(20261220);
    const int signals[] = {SIGTERM, SIGHUP, SIGINT};
    for (int round = 0; round < 6; ++round) {
        // Six rounds use each signal twice, for example SIGTERM in rounds 0 and 3.
        int sig = signals[round % 3];
        SCOPED_TRACE(std::string(strsignal(sig)) + ", round " + std::to_string(round));
        e2e::TmuxSession t;
        open_main_menu(t);
        // Some work that writes data files: the setup saved, the catalogue entered.
        t.send_keys({"Down", "Down", "Down", "Enter"});
        ASSERT_TRUE(t.wait_for_text("ENTER RETURN ADDRESS")) << t.capture();
        // Eleven Enters pass items 1 to 11 unchanged; the "1" then answers the question that
        // follows them.
        for (int i = 0; i < 11; ++i) t.send_keys({"Enter"});
        t.send_text("1");
        t.send_keys({"Enter"});
        ASSERT_TRUE(t.wait_for_text("Record File")) << t.capture();
        // The bar is on item 1 again, and Up wraps: 9, 8, 7.
        t.send_keys({"Up", "Up", "Up", "Enter", "Enter"});  // 7. Descriptions, ENTER
        int answers = static_cast<int>(random() % 34);
        for (int i = 0; i < answers; ++i) {
            t.send_text("Item " + std::to_string(i));
            t.send_keys({"Enter"});
        }
        // Waits 0 to 149 ms, so the signal may arrive while typed answers are still being handled
        // or after them.
        std::this_thread::sleep_for(std::chrono::milliseconds(random() % 150));
        ASSERT_TRUE(t.send_signal(sig)) << t.capture();
        ASSERT_TRUE(t.wait_for_exit()) << t.capture();
        // The shell's form for a death by signal: SIGTERM is 15, so 143 is expected.
        EXPECT_EQ(t.exit_status(), 128 + sig);
        EXPECT_EQ(t.format("#{alternate_on}"), "0");
        EXPECT_EQ(t.format("#{cursor_flag}"), "1");
        expect_data_intact(t.data_dir());
    }
}

}  // namespace
}  // namespace quirva
