#include "platform/printers/heavy/cups_port.hpp"

#include <cups/cups.h>
#include <gtest/gtest.h>

#include <chrono>

#include "platform/printers/pdf_test_support.hpp"
#include "platform/printers/printer_test_support.hpp"
#include "tests/test_support.hpp"

namespace quirva {
namespace {

using testing::CupsQueue;
using testing::CupsScheduler;
using testing::error_of;
using testing::Listener;
using testing::print_job;
using testing::ScopedEnv;

// Points libcups at a scheduler socket for the life of the object.
class CupsServerAt {
public:
    // The environment members are built before this body runs, so when libcups is made to forget
    // its server, the new CUPS_SERVER is already in place.
    explicit CupsServerAt(const std::string& socket) : env_("CUPS_SERVER", socket.c_str()) {
        cupsSetServer(nullptr);  // forget a server name read before
    }
    ~CupsServerAt() { cupsSetServer(nullptr); }

private:
    ScopedEnv env_;
    // LPDEST and PRINTER can name a default destination to libcups ahead of the scheduler's own.
    // Left set in the developer's shell, they would change the tests that open a port without a
    // queue name.
    ScopedEnv no_destination_{"LPDEST", nullptr};
    ScopedEnv no_printer_{"PRINTER", nullptr};
};

class CupsPrinter : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip here returns at once and the test body does not run, so no test sees the null
        // scheduler and server pointers.
        if (auto why = CupsScheduler::unavailable(); !why.empty()) GTEST_SKIP() << why;
        std::string raw_uri = "socket://127.0.0.1:" + std::to_string(printer.port());
        std::string pdf_uri = "socket://127.0.0.1:" + std::to_string(pdf_printer.port());
        scheduler = std::make_unique<CupsScheduler>(
            std::vector<CupsQueue>{
                {"quirva_raw", raw_uri, ""},
                {"second", raw_uri, ""},
                {"office_pdf", pdf_uri, testing::pdf_only_ppd()},
                // A driver whose filter fails at once.
                {"broken_pdf", "file:///dev/null", testing::pdf_only_ppd("/bin/false")}},
            true);
        // Comes last because the socket path is known only once the scheduler has been built.
        server = std::make_unique<CupsServerAt>(scheduler->socket_path());
    }
    // The text of a PDF the driver queue's printer received, page by page.
    std::vector<std::vector<std::string>> received_pdf_text(std::size_t job) {
        // The index counts from 0 over all jobs this listener has received, so call it only after
        // wait_for_jobs(job + 1) has succeeded.
        std::string file = (dir.path() / ("job" + std::to_string(job) + ".pdf")).string();
        testing::write_bytes(file, pdf_printer.jobs()[job]);
        if (testing::have_qpdf()) {
            EXPECT_EQ(testing::qpdf_problems(file), "");
        }
        return testing::pdf_text(file);
    }
    // Members are destroyed from the bottom up: the environment is given back first, then the
    // scheduler goes, then the listeners its queues point to, and the directory last.
    testing::TempDir dir;
    Listener printer;
    Listener pdf_printer;
    std::unique_ptr<CupsScheduler> scheduler;
    std::unique_ptr<CupsServerAt> server;
};

TEST_F(CupsPrinter, JobsReachThePrinterByteForByte) {
    CupsPort named("quirva_raw", std::chrono::milliseconds(10000));
    // The length 4 is needed because the added bytes begin with a zero, where a plain C string
    // would end and add nothing.
    std::string job = testing::invoice_stream() + std::string("\x00\x1b\x0f\xff", 4);
    named.name_job("INVOICE-1001");
    for (char c : job) named.send(static_cast<std::uint8_t>(c));
    ASSERT_EQ(error_of([&] { named.end_job(); }), 0);
    ASSERT_TRUE(printer.wait_for_jobs(1)) << scheduler->log();
    EXPECT_EQ(printer.jobs()[0], job);
    EXPECT_EQ(named.last_format(), CupsFormat::raw) << "a raw queue gets the bytes";

    CupsPort default_queue("", std::chrono::milliseconds(10000));
    print_job(default_queue, "DEFAULT\r\n");  // no name: a default title
    // Both queues lead to the same listener and its count runs on, so the first job of this port
    // is the second job there, at index 1.
    ASSERT_TRUE(printer.wait_for_jobs(2)) << scheduler->log();
    EXPECT_EQ(printer.jobs()[1], "DEFAULT\r\n");
}

// A queue with a driver gets the program's own PDF of the document, which the driver
// takes; format= chooses otherwise.
TEST_F(CupsPrinter, QueueWithADriverGetsThePdfOfTheDocument) {
    if (!testing::have_poppler()) GTEST_SKIP() << "pdftotext (package poppler-utils) needed";
    CupsPort port("office_pdf", std::chrono::milliseconds(10000));
    port.name_job("INVOICE-1001");
    ASSERT_EQ(error_of([&] { print_job(port, testing::invoice_stream()); }), 0) << scheduler->log();
    EXPECT_EQ(port.last_format(), CupsFormat::pdf);
    ASSERT_TRUE(pdf_printer.wait_for_jobs(1)) << scheduler->log();
    EXPECT_EQ(pdf_printer.jobs()[0].substr(0, 5), "%PDF-") << "the job arrives as application/pdf";
    auto pages = received_pdf_text(0);
    ASSERT_EQ(pages.size(), 2u);
    // pdftotext keeps the columns only roughly: runs of spaces are one here.
    auto words = [](std::string line) {
        std::string out;
        for (char c : line) {
            // A space is kept only after a character that is not a space: "  A   B" becomes "A B".
            // One trailing space would stay.
            if (c != ' ' || (!out.empty() && out.back() != ' ')) out += c;
        }
        return out;
    };
    EXPECT_EQ(words(pages[0][0]), "ACME SUPPLY INVOICE");
    EXPECT_EQ(words(pages[0][5]), "2 WIDGETS 12.50 25.00");
    EXPECT_EQ(words(pages[1][0]), "PAGE 2 THANK YOU!");

    // The typeset style, chosen with the PDF format: the described page is drawn.
    CupsOptions typeset;
    typeset.format = CupsFormat::pdf;
    typeset.style = PdfStyle::typeset;
    CupsPort styled("office_pdf", std::chrono::milliseconds(10000), typeset);
    TypesetPage page;
    page.title = "INVOICE";
    page.letterhead = {"ACME SUPPLY"};
    page.items = {{"2", "WIDGETS", "12.50", "", "25.00"}};
    page.totals = {{"Total Due", "25.00", true}};
    page.copies = 2;
    // The page has to be described before print_job, which also ends the job.
    styled.add_typeset_page(page);
    ASSERT_EQ(error_of([&] { print_job(styled, testing::invoice_stream()); }), 0);
    ASSERT_TRUE(pdf_printer.wait_for_jobs(2)) << scheduler->log();
    auto typeset_pages = received_pdf_text(1);
    ASSERT_EQ(typeset_pages.size(), 2u) << "each copy a sheet";
    // This comparison shows that the described page was drawn. The bytes of invoice_stream also
    // make two pages, but with different text on each, so a count of 2 alone would not tell them
    // apart.
    EXPECT_EQ(typeset_pages[0], typeset_pages[1]);

    // Raw bytes on request, printer codes intact.
    CupsOptions raw;
    raw.format = CupsFormat::raw;
    CupsPort forced("office_pdf", std::chrono::milliseconds(10000), raw);
    ASSERT_EQ(error_of([&] {
                  // The literal is split after the escape because E is a hexadecimal digit and
                  // would otherwise be read as part of \x1b.
                  print_job(forced,
                            "\x1b"
                            "E RAW\r\n");
              }),
              0);
    ASSERT_TRUE(pdf_printer.wait_for_jobs(3)) << scheduler->log();
    EXPECT_EQ(pdf_printer.jobs()[2],
              "\x1b"
              "E RAW\r\n");
}

TEST_F(CupsPrinter, JobCupsAbortsIsReportedAtOnce) {
    CupsPort port("broken_pdf", std::chrono::milliseconds(10000));
    BasicError error;
    try {
        print_job(port, "INVOICE\r\n");
    } catch (const BasicError& e) {
        error = e;
    }
    // 57 and not the time-out's 24: the port has to learn that the job was aborted, not wait out
    // its 10 seconds.
    EXPECT_EQ(error.number, 57) << scheduler->log();
    EXPECT_NE(error.message.find("the job on broken_pdf"), std::string::npos) << error.message;
}

// The two rows with the same model and formats differ only in can_make_pdf, which turns PDF into
// text. PDF need not come first in the list, and an empty list still gives PDF. When neither PDF
// nor text is accepted, the bytes go raw.
TEST(CupsFormats, QueueAttributesChooseWhatIsSent) {
    struct Case {
        const char* what;
        std::string make_and_model;
        std::vector<std::string> formats;
        bool can_make_pdf;
        CupsFormat format;
    } cases[] = {
        {"a raw queue",
         "Local Raw Printer",
         {"application/octet-stream", "application/pdf"},
         true,
         CupsFormat::raw},
        {"a driver taking PDF",
         "HP LaserJet",
         {"application/pdf", "text/plain"},
         true,
         CupsFormat::pdf},
        {"a driverless printer",
         "Brother HL-L2350DW",
         {"image/urf", "application/pdf"},
         true,
         CupsFormat::pdf},
        {"a queue that lists no formats", "Generic PDF", {}, true, CupsFormat::pdf},
        {"a build without PDF",
         "HP LaserJet",
         {"application/pdf", "text/plain"},
         false,
         CupsFormat::text},
        {"a driver taking text only", "Text Printer", {"text/plain"}, true, CupsFormat::text},
        {"a driver taking neither",
         "Label",
         {"application/vnd.cups-raster"},
         true,
         CupsFormat::raw},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(format_for_queue(c.make_and_model, c.formats, c.can_make_pdf), c.format)
            << c.what;
    }
    // The escape and the 2 after it vanish, CR LF becomes a single line feed, the form feed stays,
    // and the high bytes come out as UTF-8: \xc4 as a line-drawing dash, \x9c as the pound sign.
    EXPECT_EQ(printed_text("\x1b"
                           "2ACME\r\n\xc4\xc4 \x9c\f"
                           "B\x00"),
              "ACME\n── £\fB");
}

TEST_F(CupsPrinter, MissingQueueGivesTimeoutNamingIt) {
    CupsPort port("no_such_queue", std::chrono::milliseconds(5000));
    // The print is abandoned at its first byte, before anything else of it is done.
    std::string detail;
    BasicError error;
    try {
        port.send('L');
    } catch (const BasicError& e) {
        error = e;
    }
    EXPECT_EQ(error.number, 24);
    EXPECT_EQ(error.message, "no CUPS queue named no_such_queue (lpstat -p lists the queues)");
    // The same port is tried again after its failure. A refused byte must not leave the queue
    // marked as found, or the rest of the document would be gathered for a queue that does not
    // exist.
    EXPECT_EQ(error_of([&] { port.send('L'); }, &detail), 24);
    EXPECT_NE(detail.find("no_such_queue"), std::string::npos) << detail;
    EXPECT_EQ(error_of([&] { port.send_bytes("OST\r\n"); }), 24) << "every job is checked";
    EXPECT_EQ(error_of([&] { port.end_job(); }), 0) << "the failed job is dropped";
}

TEST(CupsPrinterWithoutDefault, NoDefaultQueueIsSaid) {
    if (auto why = CupsScheduler::unavailable(); !why.empty()) GTEST_SKIP() << why;
    Listener printer;
    // Built here and not taken from the fixture, because this scheduler must have a queue but no
    // default one.
    CupsScheduler scheduler({{"only", "socket://127.0.0.1:" + std::to_string(printer.port()), ""}},
                            false);
    CupsServerAt server(scheduler.socket_path());
    CupsPort port("", std::chrono::milliseconds(5000));
    BasicError error;
    try {
        port.send('L');
    } catch (const BasicError& e) {
        error = e;
    }
    EXPECT_EQ(error.number, 24);
    EXPECT_EQ(error.message, "no default CUPS queue");
}

TEST(CupsPrinterWithoutScheduler, SchedulerThatDoesNotAnswerGivesTimeout) {
    testing::TempDir dir;
    // No scheduler at all on this socket.
    {
        // Nothing ever creates this socket, so connecting fails at once, yet the error is still
        // the time-out number 24. The block ends this redirection before the next one starts.
        CupsServerAt server((dir.path() / "none.sock").string());
        CupsPort port("quirva_raw", std::chrono::milliseconds(1000));
        std::string detail;
        EXPECT_EQ(error_of([&] { print_job(port, "X"); }, &detail), 24);
        EXPECT_NE(detail.find("quirva_raw"), std::string::npos) << detail;
    }
    // A socket that takes connections but never answers.
    std::string path = (dir.path() / "mute.sock").string();
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    // copy() adds no terminator. The zeroed structure and the limit of one byte less than the
    // array keep the last byte zero.
    path.copy(a.sun_path, sizeof a.sun_path - 1);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    // No accept() follows: the kernel completes connections from the backlog by itself, so the
    // client connects, sends its request and then waits for a reply that never comes.
    ASSERT_EQ(::listen(fd, 4), 0);
    {
        CupsServerAt server(path);
        CupsPort port("", std::chrono::milliseconds(1000));
        auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(error_of([&] { print_job(port, "X"); }), 24);
        // The bound covers the whole print and is wider than the 1 second time-out, so it catches
        // a port that waits without end, not one that is a little late.
        EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
                  8.0);
    }
    ::close(fd);
}

}  // namespace
}  // namespace quirva
