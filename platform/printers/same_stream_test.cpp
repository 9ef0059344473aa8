// One invoice sent through every kind of port arrives the same everywhere.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#if QUIRVA_CUPS_PRINTING
#include <cups/cups.h>
#endif

#include "platform/printer.hpp"
#if QUIRVA_PDF_PRINTING
#include "platform/printers/heavy/pdf_port.hpp"
#endif
#include "platform/printers/printer_test_support.hpp"
#include "tests/test_support.hpp"

namespace quirva {
namespace {

using testing::print_job;

#if QUIRVA_PDF_PRINTING
// Runs of spaces made one: pdftotext's layout keeps the columns only roughly (the PDF port's
// own tests check the columns).
std::string collapse(const std::string& line) {
    std::string out;
    for (char c : line) {
        // A run of blanks becomes one blank, also at the start of a line: "  A   B" gives " A B".
        // The empty() test keeps back() from being called on an empty string.
        if (c != ' ' || out.empty() || out.back() != ' ') out += c;
    }
    return out;
}
#endif

// The port lives only for this call, so whatever its destructor closes is closed before the caller
// looks at what arrived.
std::string print_through(const std::string& address, const std::string& bytes) {
    auto port = make_printer_port(address);
    print_job(*port, bytes);
    return port->describe();
}

TEST(EveryPrinterPort, OneInvoiceArrivesTheSame) {
    const std::string job = testing::invoice_stream();
    testing::TempDir dir;

    print_through("file:" + (dir.path() / "file.out").string(), job);
    const std::string reference = dir.read("file.out");
    // The file's content becomes the yardstick for the other ports, so a mismatch here ends the
    // test at once.
    ASSERT_EQ(reference, job);

    {
        SCOPED_TRACE("device");
        std::string fifo = (dir.path() / "lp0").string();
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
        // The reading end is opened first and without blocking: a plain open would wait for a
        // writer. It stays open while the port prints, so the bytes remain in the FIFO after the
        // port has closed its end. Nothing reads meanwhile, so the whole job has to fit in the
        // pipe's buffer.
        int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        print_through("device:" + fifo + "?timeout=2", job);
        // Ten bytes of room beyond the job let surplus output show up as a difference instead of
        // being cut off.
        std::string got(job.size() + 10, '\0');
        ssize_t n = ::read(reader, got.data(), got.size());
        got.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
        ::close(reader);
        EXPECT_EQ(got, reference);
    }
    {
        SCOPED_TRACE("socket");
        testing::Listener printer;
        print_through(printer.address() + "?timeout=5", job);
        // Waiting comes before jobs()[0], which needs a job to have been recorded.
        ASSERT_TRUE(printer.wait_for_jobs(1));
        EXPECT_EQ(printer.jobs()[0], reference);
    }
#if QUIRVA_CUPS_PRINTING
    if (testing::CupsScheduler::unavailable().empty()) {
        SCOPED_TRACE("lp");
        testing::Listener printer;
        testing::CupsScheduler scheduler(
            {{"invoices", "socket://127.0.0.1:" + std::to_string(printer.port())}});
        testing::ScopedEnv server("CUPS_SERVER", scheduler.socket_path().c_str());
        // Makes libcups drop the server it remembers, so that it takes the one now in CUPS_SERVER.
        cupsSetServer(nullptr);
        print_through("lp:invoices", job);
        ASSERT_TRUE(printer.wait_for_jobs(1)) << scheduler.log();
        EXPECT_EQ(printer.jobs()[0], reference);
        cupsSetServer(nullptr);
    }
#endif
#if QUIRVA_PDF_PRINTING
    if (::access("/usr/bin/pdftotext", X_OK) == 0) {
        SCOPED_TRACE("pdf");
        std::string pdf_dir = (dir.path() / "pdf").string();
        print_through("pdf:" + pdf_dir, job);
        FILE* pipe =
            ::popen(("pdftotext -layout -enc UTF-8 '" + pdf_dir + "/PRINT.pdf' -").c_str(), "r");
        ASSERT_NE(pipe, nullptr);
        std::string text;
        char buffer[4096];
        while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) text.append(buffer, n);
        ::pclose(pipe);
        // The printed lines, page by page, as plain text.
        std::string expected;
        // pdftotext ends each page with a form feed, so the expected text does too.
        for (const auto& page : lay_out_pages(reference)) {
            for (const auto& line : page.lines) expected += collapse(line) + "\n";
            expected += "\f";
        }
        std::string got;  // pdftotext's text with trailing blanks dropped
        std::size_t start = 0;
        while (start < text.size()) {
            std::size_t end = text.find_first_of("\n\f", start);
            if (end == std::string::npos) end = text.size();
            std::string line = text.substr(start, end - start);
            // For a line of blanks alone find_last_not_of gives npos, and npos + 1 is 0, so the
            // whole line is erased.
            line.erase(line.find_last_not_of(' ') + 1);
            got += collapse(line);
            // The separator is copied as found, which keeps line ends and page ends apart: "AB
            // \nC\f" becomes "AB\nC\f".
            if (end < text.size()) got += text[end];
            start = end + 1;
        }
        EXPECT_EQ(got, expected);
    }
#endif
}

}  // namespace
}  // namespace quirva
