// The address-records program in a real terminal: started from the billing program's main
// menu, a customer typed in, and back in the billing program, that customer fetched by its
// record number onto an invoice.
#include <gtest/gtest.h>

#include <cctype>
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
    e2e::TmuxSession t;
    // Nothing of the data directory is started: item 5 runs quirva's own address records.
    ASSERT_FALSE(std::filesystem::exists(t.data_dir() / "ADDRCD.XCH"));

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

// A directory copied from the DOS machine: upper-case names, no run bits, and its own
// ADDRCD.XCH, a DOS program. The program file quirva runs from is gone by the time item 5
// is chosen (a build folder removed). Item 5 still opens the address-records program, and
// leaving it starts the billing program again.
TEST(AddressRecordsEndToEnd, ACopiedDosDirectoryOpensTheBuiltInProgram) {
    if (!e2e::tmux_available()) GTEST_SKIP() << "tmux is not installed";
    namespace fs = std::filesystem;
    char pattern[] = "/tmp/quirva-dos-copy-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const fs::path work = pattern;
    const fs::path build = work / "build";
    fs::create_directories(build);
    fs::copy_file(e2e::quirva_binary(), build / "quirva");
    const fs::path demo = work / "demo";
    ASSERT_EQ(e2e::run_command({e2e::quirva_binary(), "--demo", demo.string()}).status, 0);

    e2e::CommandResult check;
    e2e::TmuxSession::Options options;
    options.binary = (build / "quirva").string();
    options.prepare = [&](const fs::path& dir) {
        for (const auto& entry : fs::directory_iterator(dir)) fs::remove(entry.path());
        for (const auto& entry : fs::directory_iterator(demo)) {
            fs::copy_file(entry.path(), dir / entry.path().filename());
            fs::permissions(dir / entry.path().filename(),
                            fs::perms::owner_read | fs::perms::owner_write);
        }
        std::ofstream(dir / "ADDRCD.XCH", std::ios::binary)
            << std::string("MZ\x90\x00\x03\x00\x00\x00\x04\x00", 10) << "DOS program";
        check = e2e::run_command({e2e::quirva_binary(), "--check", dir.string()});
    };
    e2e::TmuxSession t(options);
    EXPECT_EQ(check.status, 0) << check.output;
    EXPECT_NE(check.output.find("all data files read correctly"), std::string::npos)
        << check.output;
    EXPECT_NE(check.output.find("ADDRCD.XCH: a DOS program (MZ header)"), std::string::npos)
        << check.output;
    EXPECT_NE(check.output.find("main-menu item 5 starts the address-records program built into "
                                "quirva"),
              std::string::npos)
        << check.output;

    ASSERT_TRUE(t.wait_for_text(opening_title)) << t.capture();
    t.send_keys({"Enter"});
    ASSERT_TRUE(t.wait_for_text("Version 2.8")) << t.capture();
    fs::remove_all(build);                                   // the program file is gone
    t.send_keys({"Down", "Down", "Down", "Down", "Enter"});  // 5. Address Records
    ASSERT_TRUE(t.wait_for_text("ADDRESS RECORDS   CUST1:")) << t.capture();
    EXPECT_EQ(t.capture().find("ERROR"), std::string::npos) << t.capture();
    t.send_keys({"Left", "Enter"});  // Exit: back to the billing program
    ASSERT_TRUE(t.wait_for_text(opening_title)) << t.capture();
    t.send_keys({"Enter"});
    ASSERT_TRUE(t.wait_for_text("Version 2.8")) << t.capture();
    t.send_keys({"Down", "Down", "Down", "Down", "Down", "Down", "Down", "Down", "Enter"});
    ASSERT_TRUE(t.wait_for_exit()) << t.capture();

    // The copy prints an invoice with its return address and the customer of record 1.
    const fs::path keys = work / "keys";
    std::ofstream(keys) << "<Enter><Enter><Right><Right><Enter>3<Enter>Widget<Enter>1.25<Enter>"
                           "Y<Enter>M<Enter><Enter><Enter><Enter>"  // lines, totals, ship-to
                           "<Enter>1<Enter><Enter>"                 // record 1 of CUST1
                           "<Enter><Enter><Enter><Enter>";  // CONTINUE, copies, pages, Print
    e2e::CommandResult printed =
        e2e::run_command({e2e::quirva_binary(), "--dir", t.data_dir().string(), "--keys",
                          keys.string(), "--screen-out", (work / "screen").string()});
    EXPECT_EQ(printed.status, 0);
    std::ifstream in(t.data_dir() / "PRINTER.OUT", std::ios::binary);
    std::string paper((std::istreambuf_iterator<char>(in)), {});
    EXPECT_NE(paper.find("YOUR BUSINESS NAME"), std::string::npos) << paper;
    EXPECT_NE(paper.find("JOHN SMITH"), std::string::npos) << paper;
    EXPECT_NE(paper.find("Widget"), std::string::npos) << paper;
    std::error_code ec;
    fs::remove_all(work, ec);
}

}  // namespace
}  // namespace quirva

namespace quirva {
namespace {

// The binary's own command-line ways in: ADDRCD.XCH headless, --export and --import.
class AddressRecordsCommands : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/quirva-addrcd-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        dir = pattern;
        ASSERT_EQ(e2e::run_command({e2e::quirva_binary(), "--init", dir.string()}).status, 0);
    }
    void TearDown() override {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    void write(const std::string& name, const std::string& content) {
        std::ofstream(dir / name, std::ios::binary) << content;
    }
    std::filesystem::path dir;
};

TEST_F(AddressRecordsCommands, AScriptedRunEndsWithTheScreenWhenTheOperatorLeaves) {
    write("keys",
          "<Right><Right><Enter><Enter>ACME<Enter>Acme, Inc.<Enter><Enter><Enter><Enter>"
          "62701<Enter>Y<Left><Enter>");
    // Started by hand; item 5 starts the same program file under the name ADDRCD.XCH.
    e2e::CommandResult run = e2e::run_command({e2e::quirva_binary(), "--address-records", "--dir",
                                               dir.string(), "--keys", (dir / "keys").string()});
    EXPECT_EQ(run.status, 0);
    // Leaving clears the screen; in a scripted run it ends the run instead of starting the
    // billing program.
    EXPECT_EQ(run.output.find("THE QUIRVA"), std::string::npos) << run.output;
    EXPECT_EQ(read_file(dir / "CUST1").substr(0, 43),
              "ACME              Acme, Inc.               ");

    write("keys", "<Right><Right><Right><Right><Right><Enter>acme<Enter>");
    run = e2e::run_command({e2e::quirva_binary(), "--address-records", "--dir", dir.string(),
                            "--keys", (dir / "keys").string(), "--screen-out",
                            (dir / "screen").string()});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output, "");
    EXPECT_NE(read_file(dir / "screen").find("Record 1: ACME, Acme, Inc."), std::string::npos);

    EXPECT_EQ(e2e::run_command({e2e::quirva_binary(), "--address-records", "--bogus"}).status, 2);
}

// A demo directory copied in lower case from a FAT disk, with the DOS program addrcd.xch:
// --check reads it cleanly and says what item 5 starts, and an invoice prints with the
// return address and the customer of record 1.
TEST_F(AddressRecordsCommands, ALowerCaseDosCopyChecksCleanlyAndPrints) {
    namespace fs = std::filesystem;
    const fs::path copy = dir / "copy";
    ASSERT_EQ(e2e::run_command({e2e::quirva_binary(), "--demo", (dir / "demo").string()}).status,
              0);
    fs::create_directories(copy);
    for (const auto& entry : fs::directory_iterator(dir / "demo")) {
        std::string name = entry.path().filename().string();
        for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        fs::copy_file(entry.path(), copy / name);
        fs::permissions(copy / name, fs::perms::owner_read | fs::perms::owner_write);
    }
    std::ofstream(copy / "addrcd.xch", std::ios::binary) << std::string("MZ\x90\x00", 4) << "DOS";

    e2e::CommandResult check = e2e::run_command({e2e::quirva_binary(), "--check", copy.string()});
    EXPECT_EQ(check.status, 0) << check.output;
    EXPECT_NE(check.output.find("all data files read correctly"), std::string::npos)
        << check.output;
    EXPECT_NE(check.output.find("ADDRCD.XCH (addrcd.xch): a DOS program (MZ header)"),
              std::string::npos)
        << check.output;
    EXPECT_NE(check.output.find("main-menu item 5 starts the address-records program built into "
                                "quirva"),
              std::string::npos)
        << check.output;

    write("keys",
          "<Enter><Enter><Right><Right><Enter>3<Enter>Widget<Enter>1.25<Enter>Y<Enter>M<Enter>"
          "<Enter><Enter><Enter>"              // lines, totals, ship-to
          "<Enter>1<Enter><Enter>"             // record 1 of the home record file
          "<Enter><Enter><Enter><Enter>"       // CONTINUE, copies, pages, Print
          "<Down><Down><Down><Down><Enter>");  // main menu, 5. Address Records
    e2e::CommandResult run =
        e2e::run_command({e2e::quirva_binary(), "--dir", copy.string(), "--keys",
                          (dir / "keys").string(), "--screen-out", (dir / "screen").string()});
    EXPECT_EQ(run.status, 0);
    std::string paper = read_file(copy / "PRINTER.OUT");
    EXPECT_NE(paper.find("YOUR BUSINESS NAME"), std::string::npos) << paper;
    EXPECT_NE(paper.find("JOHN SMITH"), std::string::npos) << paper;
    // Item 5 handed over (a scripted run ends there) instead of reporting ERROR 53.
    EXPECT_EQ(read_file(dir / "screen").find("ERROR"), std::string::npos);
}

TEST_F(AddressRecordsCommands, ExportAndImportThroughTheCommandLine) {
    write("in.csv",
          "code,name,city,zip\r\nMULLER,Müller & Söhne,\"Köln, NRW\",50667\r\n"
          "CAFE,\"Café \"\"Chez Nous\"\"\",Paris,75001-1234\r\n");
    e2e::CommandResult imported =
        e2e::run_command({e2e::quirva_binary(), "--dir", dir.string(), "--import",
                          (dir / "in.csv").string(), "--into", "CUST2"});
    EXPECT_EQ(imported.status, 0);
    EXPECT_NE(imported.output.find("0 records replaced, 2 added"), std::string::npos)
        << imported.output;
    e2e::CommandResult exported =
        e2e::run_command({e2e::quirva_binary(), "--dir", dir.string(), "--export", "CUST2"});
    EXPECT_EQ(exported.status, 0);
    EXPECT_EQ(exported.output,
              "number,code,name,addr,city,opt,zip\r\n"
              "1,MULLER,Müller & Söhne,,\"Köln, NRW\",,50667\r\n"
              "2,CAFE,\"Café \"\"Chez Nous\"\"\",,Paris,,75001-1234\r\n");

    write("bad.csv", "code,name\nOK,Fine\n,No Code\n");
    std::string before = read_file(dir / "CUST2");
    EXPECT_EQ(e2e::run_command({e2e::quirva_binary(), "--dir", dir.string(), "--import",
                                (dir / "bad.csv").string(), "--into", "CUST2"})
                  .status,
              1);
    EXPECT_EQ(read_file(dir / "CUST2"), before);
    EXPECT_EQ(e2e::run_command({e2e::quirva_binary(), "--dir", dir.string(), "--import",
                                (dir / "bad.csv").string()})
                  .status,
              2);
}

}  // namespace
}  // namespace quirva
