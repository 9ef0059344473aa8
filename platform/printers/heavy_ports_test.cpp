// The lp: and pdf: ports through the module the program loads (quirva-ports.so beside the
// test program): failures come back across the boundary as the program's errors.
#include "platform/printers/heavy_ports.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>

#include "platform/error.hpp"
#include "platform/printers/pdf_test_support.hpp"
#include "tests/test_support.hpp"

namespace quirva {
namespace {

// The folder out has not been made beforehand, so this also shows that the port makes it. Without
// a style in the address the port must say that it takes no described pages.
TEST(PortsModule, PdfThroughTheModuleMakesItsFile) {
    if (std::string why = printing_left_out("pdf"); !why.empty()) GTEST_SKIP() << why;
    testing::TempDir dir;
    std::unique_ptr<PrinterPort> port;
    try {
        port = make_heavy_port_from_module("pdf", (dir.path() / "out").string());
    } catch (const std::invalid_argument& e) {
        // Having no module beside the test program is a reason to skip, not a failure.
        GTEST_SKIP() << e.what();
    }
    port->name_job("INVOICE-7");
    port->send_bytes("HELLO FROM THE MODULE\r\n");
    port->end_job();
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "out" / "INVOICE-7.pdf"));
    EXPECT_EQ(port->describe(), "pdf:" + (dir.path() / "out").string());
    EXPECT_FALSE(port->takes_typeset_pages());
}

// A typeset port says so across the boundary and draws the page it is given; a folder
// that cannot be written comes back as the disk's error with its folder and its sentence.
TEST(PortsModule, TypesetPagesAndTheCauseOfAFailureCross) {
    if (std::string why = printing_left_out("pdf"); !why.empty()) GTEST_SKIP() << why;
    testing::TempDir dir;
    std::unique_ptr<PrinterPort> port;
    try {
        port = make_heavy_port_from_module("pdf", (dir.path() / "out").string() + "?style=typeset");
    } catch (const std::invalid_argument& e) {
        GTEST_SKIP() << e.what();
    }
    EXPECT_TRUE(port->takes_typeset_pages());
    TypesetPage page;
    page.title = "INVOICE";
    page.items = {{"1", "DRAWN FROM THE PAGE", "", "", ""}};
    port->name_job("INVOICE-8");
    port->add_typeset_page(page);
    // The job carries both a page and bytes; the PDF must show the first and not the second.
    port->send_bytes("NOT THESE BYTES\r\n");
    port->end_job();
    std::string file = (dir.path() / "out" / "INVOICE-8.pdf").string();
    ASSERT_TRUE(std::filesystem::exists(file));
    if (testing::have_poppler()) {
        auto text = testing::command_output("pdftotext '" + file + "' -");
        ASSERT_TRUE(text);
        EXPECT_NE(text->find("DRAWN FROM THE PAGE"), std::string::npos) << *text;
        EXPECT_EQ(text->find("NOT THESE BYTES"), std::string::npos) << *text;
    }

    // A plain file at the folder's path makes writing fail with "Not a directory". Making the port
    // is outside the try block, so the failure has to come from the job.
    dir.write("plain", "a file where the folder should be");
    auto blocked = make_heavy_port_from_module("pdf", (dir.path() / "plain").string());
    BasicError error;
    try {
        blocked->send_bytes("X\r\n");
        blocked->end_job();
    } catch (const BasicError& e) {
        error = e;
    }
    EXPECT_EQ(error.number, 57);
    EXPECT_EQ(error.file, (dir.path() / "plain").string());
    EXPECT_EQ(error.message, "cannot write to the PDF folder: Not a directory");
}

// An address that cannot be used is refused while the port is made, as std::invalid_argument; a
// printer that cannot be reached fails in the job, as a BasicError with its number.
TEST(PortsModule, FailuresCrossAsErrorNumbersAndBadAddressesAsReasons) {
    for (const char* kind : {"lp", "pdf"}) {
        if (std::string why = printing_left_out(kind); !why.empty()) GTEST_SKIP() << why;
    }
    // CUPS_SERVER names a socket in the temporary folder that nothing listens on, so the test does
    // not reach a print service of the machine. It is unset again before the checks.
    testing::TempDir dir;
    ::setenv("CUPS_SERVER", (dir.path() / "no-scheduler.sock").c_str(), 1);
    std::unique_ptr<PrinterPort> port;
    try {
        port = make_heavy_port_from_module("lp", "some_queue?timeout=1");
    } catch (const std::invalid_argument& e) {
        ::unsetenv("CUPS_SERVER");
        GTEST_SKIP() << e.what();
    }
    // Stays 0 if send throws nothing, which the check for 24 then catches.
    int number = 0;
    std::string detail;
    try {
        // One byte is enough to bring the failure out; end_job is not needed.
        port->send('X');
    } catch (const BasicError& e) {
        number = e.number;
        detail = e.detail;
    }
    ::unsetenv("CUPS_SERVER");
    EXPECT_EQ(number, 24);
    EXPECT_NE(detail.find("some_queue"), std::string::npos) << detail;
    // make_heavy_port_from_module does not check the address on this side, so these refusals come
    // from the module itself.
    EXPECT_THROW(make_heavy_port_from_module("pdf", ""), std::invalid_argument);
    EXPECT_THROW(make_heavy_port_from_module("pdf", "/tmp?paper=folio"), std::invalid_argument);
}

}  // namespace
}  // namespace quirva
