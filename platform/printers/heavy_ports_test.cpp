// The lp: and pdf: ports through the module the program loads (quirva-ports.so beside the
// test program): failures come back across the boundary as the program's errors.
#include "platform/printers/heavy_ports.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>

#include "platform/error.hpp"
#include "tests/test_support.hpp"

namespace quirva {
namespace {

TEST(PortsModule, PdfThroughTheModuleMakesItsFile) {
    if (std::string why = printing_left_out("pdf"); !why.empty()) GTEST_SKIP() << why;
    testing::TempDir dir;
    std::unique_ptr<PrinterPort> port;
    // A missing module raises std::invalid_argument, which skips the test; a failure while
    // printing comes after this try and still fails it.
    try {
        port = make_heavy_port_from_module("pdf", (dir.path() / "out").string());
    } catch (const std::invalid_argument& e) {
        GTEST_SKIP() << e.what();
    }
    // Gives the file its stem, INVOICE-7; the directory out does not exist yet and the port has to
    // make it.
    port->name_job("INVOICE-7");
    port->send_bytes("HELLO FROM THE MODULE\r\n");
    port->end_job();
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "out" / "INVOICE-7.pdf"));
    EXPECT_EQ(port->describe(), "pdf:" + (dir.path() / "out").string());
}

TEST(PortsModule, FailuresCrossAsErrorNumbersAndBadSpecsAsReasons) {
    // Both kinds must be in the build, as the last two checks make pdf ports.
    for (const char* kind : {"lp", "pdf"}) {
        if (std::string why = printing_left_out(kind); !why.empty()) GTEST_SKIP() << why;
    }
    // No socket is made in this directory, so the CUPS_SERVER path below leads to no scheduler.
    testing::TempDir dir;
    ::setenv("CUPS_SERVER", (dir.path() / "no-scheduler.sock").c_str(), 1);
    std::unique_ptr<PrinterPort> port;
    try {
        port = make_heavy_port_from_module("lp", "some_queue?timeout=1");
    } catch (const std::invalid_argument& e) {
        ::unsetenv("CUPS_SERVER");
        GTEST_SKIP() << e.what();
    }
    // Stays 0 when send raises nothing, so the check for 24 fails in that case too.
    int number = 0;
    std::string detail;
    try {
        port->send('X');
    } catch (const BasicError& e) {
        number = e.number;
        detail = e.detail;
    }
    ::unsetenv("CUPS_SERVER");
    EXPECT_EQ(number, 24);
    EXPECT_NE(detail.find("some_queue"), std::string::npos) << detail;
    // A bad spec is refused while the port is made, with std::invalid_argument and not BasicError.
    EXPECT_THROW(make_heavy_port_from_module("pdf", ""), std::invalid_argument);
    EXPECT_THROW(make_heavy_port_from_module("pdf", "/tmp?paper=folio"), std::invalid_argument);
}

}  // namespace
}  // namespace quirva
