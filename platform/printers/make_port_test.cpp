/*
 * Checks that addresses make the right port or are refused with a reason, which timeout wins, and
 * how the default printer file treats a link in its place. Cases stand in tables walked by a loop,
 * which makes the port and compares what it says of itself. Some tests are compiled only in a
 * build that lacks the CUPS or PDF printer; they check the words of the refusal or mark the
 * printer's tests as skipped.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>

#include "platform/printer.hpp"
#include "platform/printers/heavy_ports.hpp"
#include "platform/printers/port_options.hpp"
#include "platform/printers/printer_test_support.hpp"
#include "tests/test_support.hpp"

namespace quirva {
namespace {

// describe gives the address in its settled form: the options are gone, a socket without a port
// gets 9100, and lp alone becomes lp:.
TEST(PrinterAddress, EveryKindIsMadeFromItsAddress) {
    struct Case {
        const char* address;
        const char* describe;
    } cases[] = {
        {"file:/tmp/print.out", "file:/tmp/print.out"},
        {"sim:/tmp/p", "sim:/tmp/p"},
        {"device:/dev/usb/lp0", "device:/dev/usb/lp0"},
        {"device:/dev/lp0?timeout=5", "device:/dev/lp0"},
        {"socket:192.168.1.20", "socket:192.168.1.20:9100"},
        {"socket:printer:9101?timeout=2.5", "socket:printer:9101"},
        {"socket:[::1]:9100", "socket:[::1]:9100"},
        {"lp:", "lp:"},
        {"lp", "lp:"},
        {"lp:Office_Laser", "lp:Office_Laser"},
        {"lp:Office?timeout=30", "lp:Office"},
        {"pdf:/home/me/invoices", "pdf:/home/me/invoices"},
        {"pdf:/tmp/x?paper=letter", "pdf:/tmp/x"},
        {"pdf:/tmp/x?paper=A4", "pdf:/tmp/x"},
    };
    for (const auto& c : cases) {
        std::string address = c.address;
        // The kind is the text before the colon. The address lp has none, so find gives npos and
        // substr takes the whole of it. A kind this build lacks is passed over.
        if (!printing_left_out(address.substr(0, address.find(':'))).empty()) continue;
        std::unique_ptr<PrinterPort> port;
        ASSERT_NO_THROW(port = make_printer_port(c.address)) << c.address;
        EXPECT_EQ(port->describe(), c.describe) << c.address;
    }
}

// Covers a missing kind or place, an unknown kind, a timeout that is zero, negative, not a number
// or without a value, an option the kind does not take, one given twice, and a port number above
// 65535.
TEST(PrinterAddress, BadAddressesAreRefusedWithAReason) {
    for (const char* address :
         {"", "printer", "usb:/dev/usb/lp0", "file:", "device:", "device:?timeout=5",
          "device:/dev/lp0?timeout=0", "device:/dev/lp0?timeout=-1", "device:/dev/lp0?timeout=x",
          "device:/dev/lp0?speed=9600", "device:/dev/lp0?timeout", "socket:", "socket:host:99999",
          "lp:Q?timeout=5&timeout=6", "pdf:", "pdf:/tmp?paper=legal", "pdf:/tmp?timeout=5"}) {
        EXPECT_THROW(make_printer_port(address), std::invalid_argument) << address;
    }
}

// A build without the libraries of the CUPS or PDF printer refuses it with what to install;
// the tests of the printer it leaves out stand skipped with the same words.
#if !QUIRVA_PDF_PRINTING || !QUIRVA_CUPS_PRINTING
TEST(PrinterAddress, PrintersLeftOutOfTheBuildSayWhatToInstall) {
    struct Case {
        const char* address;
        const char* kind;
        const char* says;
    } cases[] = {
        {"pdf:/tmp/invoices", "pdf",
         "this build has no PDF printing: install libpango1.0-dev and libcairo2-dev and rebuild"},
        {"lp:", "lp", "this build has no CUPS printing: install libcups2-dev and rebuild"},
        {"lp:Office?timeout=5", "lp",
         "this build has no CUPS printing: install libcups2-dev and rebuild"},
    };
    testing::TempDir temp;
    std::string dir = (temp.path() / "shop").string();
    // The demo data must be made without error, so that the status 2 below comes from the printer
    // address.
    ASSERT_EQ(testing::run_quirva({"--demo", dir}).status, 0);
    int left_out = 0;
    for (const auto& c : cases) {
        if (printing_left_out(c.kind).empty()) continue;
        ++left_out;
        EXPECT_EQ(printing_left_out(c.kind), c.says);
        try {
            make_printer_port(c.address);
            ADD_FAILURE() << c.address << " was made";
        } catch (const std::invalid_argument& e) {
            EXPECT_EQ(std::string(e.what()), c.says) << c.address;
        }
        // The program stops before it starts, as for any printer it cannot use.
        auto run =
            testing::run_quirva({"--dir", dir, "--keys", "-", "--printer", c.address}, "<Enter>");
        EXPECT_EQ(run.status, 2) << c.address;
        EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
    }
    EXPECT_EQ(printing_left_out("file"), "");
    // This test is compiled only when a printer is left out, so at least one case must have been
    // tried.
    EXPECT_GT(left_out, 0);
}
#endif

#if !QUIRVA_PDF_PRINTING
// The suite shares its name with the PdfPrinter fixture of pdf_port_test.cpp. googletest fails a
// suite that mixes TEST and TEST_F, so the two must not end up in one program.
TEST(PdfPrinter, LeftOutOfThisBuild) {
    GTEST_SKIP() << printing_left_out("pdf");
}
#endif

#if !QUIRVA_CUPS_PRINTING
TEST(CupsPrinter, LeftOutOfThisBuild) {
    GTEST_SKIP() << printing_left_out("lp");
}
#endif

TEST(PrinterAddress, TimeOutFromTheAddressElseTheEnvironmentElseTenSeconds) {
    struct Case {
        const char* where;
        const char* env;  // QUIRVA_PRINTER_TIMEOUT
        long long ms;
    } cases[] = {
        {"/dev/lp0", nullptr, 10000},
        {"/dev/lp0?timeout=5", nullptr, 5000},
        {"/dev/lp0?timeout=0.25", nullptr, 250},
        {"/dev/lp0", "30", 30000},
        {"/dev/lp0?timeout=2", "30", 2000},
    };
    // The address wins over the variable: timeout=2 with 30 in the environment gives 2000 ms.
    // Fractions count too, 0.25 giving 250 ms.
    for (const auto& c : cases) {
        testing::ScopedEnv env("QUIRVA_PRINTER_TIMEOUT", c.env);
        auto target = split_port_target(c.where, {"timeout"});
        EXPECT_EQ(port_timeout(target).count(), c.ms) << c.where;
        EXPECT_EQ(target.where, "/dev/lp0");
    }
    testing::ScopedEnv env("QUIRVA_PRINTER_TIMEOUT", "soon");
    // The variable is read while the port is made, so a bad value is refused at once and not at
    // the first job.
    EXPECT_THROW(make_printer_port("device:/dev/lp0"), std::invalid_argument);
    EXPECT_EQ(describe_timeout(Milliseconds(10000)), "10 s");
    EXPECT_EQ(describe_timeout(Milliseconds(2500)), "2.5 s");
}

// The default printer file of the data directory is never written through a link planted
// in its place; a file chosen by name (file:PATH) is the operator's choice and is followed.
TEST(PrinterAddress, DefaultPrinterFileIsNotWrittenThroughALink) {
    testing::TempDir dir;
    dir.write("elsewhere", "KEEP");
    std::filesystem::create_symlink(dir.path() / "elsewhere", dir.path() / "PRINTER.OUT");
    auto port = make_default_printer_port(dir.path().string());
    std::string detail;
    // The job must fail and leave the link's target as it was.
    EXPECT_EQ(testing::error_of([&] { testing::print_job(*port, "INVOICE\r\n"); }, &detail), 57);
    EXPECT_NE(detail.find("symbolic link"), std::string::npos) << detail;
    EXPECT_EQ(dir.read("elsewhere"), "KEEP");
    auto chosen = make_printer_port("file:" + (dir.path() / "PRINTER.OUT").string());
    testing::print_job(*chosen, "INVOICE\r\n");
    // The file port appends, so the old text stays in front: KEEP followed by INVOICE.
    EXPECT_EQ(dir.read("elsewhere"), "KEEPINVOICE\r\n");
}

}  // namespace
}  // namespace quirva
