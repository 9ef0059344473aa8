// The address-records program in a real terminal: started from the billing program's main
// menu, a customer typed in, and back in the billing program, that customer fetched by its
// record number onto an invoice.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "tests/e2e/tmux.hpp"

namespace quirva {
namespace {

using namespace std::chrono_literals;

const char* opening_title = "THE QUIRVA INVOICE AND STATEMENT PROGRAM";

std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(AddressRecordsEndToEnd, ACustomerTypedInIsFetchedOnAnInvoice) {
    if (!e2e::tmux_available()) GTEST_SKIP() << "tmux is not installed";
    e2e::TmuxSession::Options options;
    options.prepare = [](const std::filesystem::path& dir) {
        // The installation links ADDRCD.XCH to quirva itself.
        if (!std::filesystem::is_symlink(dir / "ADDRCD.XCH")) {
            std::filesystem::create_symlink(e2e::quirva_binary(), dir / "ADDRCD.XCH");
        }
    };
    e2e::TmuxSession t(options);
    ASSERT_TRUE(std::filesystem::is_symlink(t.data_dir() / "ADDRCD.XCH"));

    ASSERT_TRUE(t.wait_for_text(opening_title)) << t.capture();
    t.send_keys({"Enter"});
    ASSERT_TRUE(t.wait_for_text("Version 2.8")) << t.capture();
    t.send_keys({"Down", "Down", "Down", "Down", "Enter"});  // 5. Address Records

    ASSERT_TRUE(t.wait_for_text("ADDRESS RECORDS   CUST1: 0 records")) << t.capture();
    t.send_keys({"Right", "Right", "Enter"});  // Add
    ASSERT_TRUE(t.wait_for_text("Add at record number: 1")) << t.capture();
    t.send_keys({"Enter"});
    ASSERT_TRUE(t.wait_for_text("(empty until it is saved)")) << t.capture();
    for (const char* field :
         {"CAFE1", "Café Zürich", "12, rue de l'Église", "Montréal, QC", "", "12345-6789"}) {
        t.send_text(field);
        t.send_keys({"Enter"});
    }
    ASSERT_TRUE(t.wait_for_text("Save this record? Y/N")) << t.capture();
    t.send_text("y");
    ASSERT_TRUE(t.wait_for_text("Record 1 (CAFE1) is saved in CUST1.")) << t.capture();
    EXPECT_NE(t.row(2).find("  1    CAFE1              Café Zürich"), std::string::npos)
        << t.capture();
    // The terminal's UTF-8 is stored as code page 437: \x82 e acute, \x81 u umlaut.
    std::string record = read_file(t.data_dir() / "CUST1");
    ASSERT_EQ(record.size(), 127u);
    EXPECT_EQ(record.substr(18, 25), "Caf\x82 Z\x81rich              ");
    EXPECT_EQ(record.substr(43, 25), "12, rue de l'\x90glise      ");
    EXPECT_EQ(record.substr(118, 9), "123456789");

    t.send_keys({"Left", "Enter"});  // Exit: back to the billing program
    ASSERT_TRUE(t.wait_for_text(opening_title)) << t.capture();
    t.send_keys({"Enter"});
    ASSERT_TRUE(t.wait_for_text("Version 2.8")) << t.capture();
    t.send_keys({"Enter"});  // 1. Invoice
    ASSERT_TRUE(t.wait_for_text(" Continue  ")) << t.capture();
    t.send_keys({"Enter"});  // the document menu's " Continue  ": the totals
    ASSERT_TRUE(t.wait_for_text("  Cont   ")) << t.capture();
    t.send_keys({"Enter"});  // the totals menu's "  Cont   ": the ship-to question
    ASSERT_TRUE(t.wait_for_text("SHIP TO:")) << t.capture();
    t.send_keys({"Enter"});
    ASSERT_TRUE(t.wait_for_text("Manl/Recd ")) << t.capture();
    t.send_keys({"Enter"});  // "Manl/Recd ": the record number on the first address line
    ASSERT_TRUE(t.wait_for_text("Type in address or enter Recd# on 1st line.")) << t.capture();
    t.send_text("1");
    t.send_keys({"Enter"});
    ASSERT_TRUE(t.wait_for_text("Enter Record File Number   : ")) << t.capture();
    t.send_keys({"Enter"});  // the home record file, CUST1
    ASSERT_TRUE(t.wait_for_text("Café Zürich")) << t.capture();
    EXPECT_NE(t.row(10).find("Café Zürich"), std::string::npos) << t.capture();
    EXPECT_NE(t.row(11).find("12, rue de l'Église"), std::string::npos) << t.capture();
    EXPECT_NE(t.row(14).find("12345-6789"), std::string::npos) << t.capture();
}

}  // namespace
}  // namespace quirva
