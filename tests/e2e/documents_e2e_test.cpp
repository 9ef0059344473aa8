// The documents of the journal in a real terminal: from the billing program's main menu to
// the address-records program, invoice 1001 found, viewed and printed again.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "journal/journal_store.hpp"
#include "tests/e2e/tmux.hpp"

namespace quirva {
namespace {

// Drives the program through tmux and checks what it shows, prints and stores for journal entries
// written beforehand. Each test fills a JournalStore in the session's data directory, walks the
// menus to the Documents screen, then sends keys and waits for the text each step must bring up
// before the next keys go out. The first prints a stored invoice again and compares the output
// file with the stored bytes; the second enters a payment and reads it back through a JournalStore
// of its own. Without tmux both are skipped.
std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The page as printer bytes in code page 437, where \x82 is é and \x81 is ü, while the journal's
// customer name and the screen use UTF-8. It has seven lines ended by CR LF and a closing form
// feed; the view test relies on that count.
const std::string invoice_1001 =
    "                                  ***INVOICE***\r\n"
    "                                                            Date: 12-20-2026\r\n"
    "                                                              No. 1001 \r\n"
    "    SOLD TO:\r\n"
    "    Caf\x82 Z\x81rich\r\n"
    "    2 WIDGETS                                  12.50    Tx      25.00\r\n"
    "                                                      Total Due $      25.00\r\n"
    "\f";

// Main-menu item 5 starts the program itself as the address-records program.
void link_address_records(const std::filesystem::path& dir) {
    // is_symlink looks at the link itself, so one already there is left alone; create_symlink
    // would throw on an existing name.
    if (!std::filesystem::is_symlink(dir / "ADDRCD.XCH")) {
        std::filesystem::create_symlink(e2e::quirva_binary(), dir / "ADDRCD.XCH");
    }
}

// From the opening screen to the Documents screen: main-menu item 5, then File and D.
void open_documents(e2e::TmuxSession& t) {
    // A failed ASSERT only returns from this helper, so callers wrap it in ASSERT_NO_FATAL_FAILURE
    // to stop the test as well.
    ASSERT_TRUE(t.wait_for_text("THE QUIRVA INVOICE AND STATEMENT PROGRAM")) << t.capture();
    t.send_keys({"Enter"});
    ASSERT_TRUE(t.wait_for_text("Version 2.8")) << t.capture();
    t.send_keys({"Down", "Down", "Down", "Down", "Enter"});  // 5. Address Records
    ASSERT_TRUE(t.wait_for_text("ADDRESS RECORDS")) << t.capture();
    t.send_keys({"Left", "Left", "Enter"});  // File
    ASSERT_TRUE(t.wait_for_text("Record file number:")) << t.capture();
    t.send_text("D");
    t.send_keys({"Enter"});
}

TEST(DocumentsEndToEnd, FindViewAndReprintInvoice1001) {
    if (!e2e::tmux_available()) GTEST_SKIP() << "tmux is not installed";
    e2e::TmuxSession::Options options;
    options.prepare = [](const std::filesystem::path& dir) {
        link_address_records(dir);
        JournalStore store(dir);
        for (long n : {1000L, 1001L, 1002L}) {
            JournalEntry e;
            e.number = n;
            e.date_text = "12-20-2026";
            // The minute is the last digit of the number, so 1002 gets 09:02:00 and is the newest.
            // This form holds for 1000 to 1009 only.
            e.printed_at = "2026-12-20 09:0" + std::to_string(n - 1000) + ":00";
            e.customer_code = n == 1001 ? "CAFE1" : "OTHER";
            e.customer_name = n == 1001 ? "Café Zürich" : "Someone Else";
            // Amounts are whole cents: 2500 shows as 25.00.
            e.total_due = 2500;
            e.printer = "file:PRINTER.OUT";
            e.outcome = PrintOutcome::printed;
            e.bytes = n == 1001 ? invoice_1001 : "***INVOICE***\r\n\f";
            store.record(e);
        }
    };
    e2e::TmuxSession t(options);
    ASSERT_NO_FATAL_FAILURE(open_documents(t));
    ASSERT_TRUE(t.wait_for_text("Documents 1 to 3 of 3, newest first.")) << t.capture();
    // Newest first puts 1002 on row 2 and 1001 on row 3.
    EXPECT_NE(t.row(3).find("1001"), std::string::npos) << t.capture();
    EXPECT_NE(t.row(3).find("Café Zürich"), std::string::npos) << t.capture();

    t.send_keys({"Right", "Right", "Enter"});  // Find
    ASSERT_TRUE(t.wait_for_text("Find the number, code or name:")) << t.capture();
    t.send_text("1001");
    t.send_keys({"Enter"});
    ASSERT_TRUE(t.wait_for_text("Found INVOICE-1001-CAFE1.")) << t.capture();
    t.send_keys({"Right", "Right", "Right", "Enter"});  // View
    // The form feed at the end of the stored bytes must not count as a second page or an eighth
    // line.
    ASSERT_TRUE(t.wait_for_text("Page 1 of 1, lines 1 to 7 of 7")) << t.capture();
    EXPECT_NE(t.row(2).find("***INVOICE***"), std::string::npos) << t.capture();
    EXPECT_NE(t.row(6).find("Café Zürich"), std::string::npos) << t.capture();
    t.send_keys({"Right", "Right", "Enter"});  // Reprint
    ASSERT_TRUE(t.wait_for_text("Reprint INVOICE-1001-CAFE1 of 2026-12-20 for Café Zürich? Y/N"))
        << t.capture();
    t.send_text("Y");
    ASSERT_TRUE(t.wait_for_text("Printed INVOICE-1001-CAFE1 to PRINTER.OUT")) << t.capture();
    // Equality over the whole file proves a single copy, byte for byte: still in code page 437,
    // with its form feed and nothing added.
    EXPECT_EQ(read_file(t.data_dir() / "PRINTER.OUT"), invoice_1001);
}

TEST(DocumentsEndToEnd, APaymentEnteredOnInvoice1001ShowsItsBalance) {
    if (!e2e::tmux_available()) GTEST_SKIP() << "tmux is not installed";
    e2e::TmuxSession::Options options;
    options.prepare = [](const std::filesystem::path& dir) {
        JournalStore store(dir);
        JournalEntry e;
        e.number = 1001;
        e.date_text = "12-20-2026";
        e.printed_at = "2026-12-20 09:00:00";
        e.customer_code = "CAFE1";
        e.customer_name = "Café Zürich";
        e.terms = "NET 30";
        e.total_due = 2500;
        e.outcome = PrintOutcome::printed;
        e.bytes = invoice_1001;
        store.record(e);
        link_address_records(dir);
    };
    e2e::TmuxSession t(options);
    ASSERT_NO_FATAL_FAILURE(open_documents(t));
    ASSERT_TRUE(t.wait_for_text("Documents 1 to 1 of 1, newest first.")) << t.capture();
    // The total stands before the balance; with no payment yet both are 25.00.
    EXPECT_NE(t.row(2).find("25.00     25.00"), std::string::npos) << t.capture();
    t.send_keys({"Right", "Right", "Enter"});  // Find
    ASSERT_TRUE(t.wait_for_text("Find the number, code or name:")) << t.capture();
    t.send_text("1001");
    t.send_keys({"Enter"});
    ASSERT_TRUE(t.wait_for_text("Found INVOICE-1001-CAFE1.")) << t.capture();
    t.send_keys({"Right", "Right", "Right", "Right", "Right", "Enter"});  // Paid
    ASSERT_TRUE(t.wait_for_text("Amount paid:")) << t.capture();
    t.send_text("10.00");
    t.send_keys({"Enter"});
    ASSERT_TRUE(t.wait_for_text("Paid on (YYYY-MM-DD):")) << t.capture();
    // No date is typed: Enter alone has to be enough here.
    t.send_keys({"Enter"});
    ASSERT_TRUE(t.wait_for_text("Payment of 10.00 on invoice 1001 (CAFE1): 15.00 still open."))
        << t.capture();
    EXPECT_NE(t.row(2).find("25.00     15.00"), std::string::npos) << t.capture();
    // The session is still open, so the payment must already be on disk when the program reports
    // it.
    JournalStore store(t.data_dir());
    auto payments = store.payments(store.find_number(1001).front().id);
    ASSERT_EQ(payments.size(), 1u);
    // 10.00 typed is 1000 cents, which leaves 2500 - 1000 = 1500, the 15.00 on the screen.
    EXPECT_EQ(payments[0].amount, 1000);
}

}  // namespace
}  // namespace quirva
