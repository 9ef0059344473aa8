/*
 * Runs CupsPort against a real scheduler that delivers to a local listener, and against sockets
 * where no scheduler answers. The fixture sets up the listener, the scheduler and the libcups
 * server setting in that order, since each needs the one before. The tests then compare the
 * delivered bytes, or the error number and its text.
 */
#include "platform/printers/heavy/cups_port.hpp"

#include <cups/cups.h>
#include <gtest/gtest.h>

#include <chrono>

#include "platform/printers/printer_test_support.hpp"
#include "tests/test_support.hpp"

namespace quirva {
namespace {

using testing::CupsScheduler;
using testing::error_of;
using testing::Listener;
using testing::print_job;
using testing::ScopedEnv;

// Points libcups at a scheduler socket for the life of the object.
class CupsServerAt {
public:
    explicit CupsServerAt(const std::string& socket) : env_("CUPS_SERVER", socket.c_str()) {
        // libcups keeps the server name once it has read it; clearing it makes the next call read
        // CUPS_SERVER again, which env_ has set by now.
        cupsSetServer(nullptr);  // forget a server name read before
    }
    ~CupsServerAt() { cupsSetServer(nullptr); }

private:
    ScopedEnv env_;
    // libcups takes the default destination from LPDEST or PRINTER before it asks the scheduler,
    // so a value from the user's environment would decide where a port with an empty queue name
    // prints.
    ScopedEnv no_destination_{"LPDEST", nullptr};
    ScopedEnv no_printer_{"PRINTER", nullptr};
};

class CupsPrinter : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip here leaves scheduler and server null, which is harmless because the test body
        // does not run then.
        if (auto why = CupsScheduler::unavailable(); !why.empty()) GTEST_SKIP() << why;
        scheduler =
            std::make_unique<CupsScheduler>(std::vector<std::pair<std::string, std::string>>{
                {"quirva_raw", "socket://127.0.0.1:" + std::to_string(printer.port())},
                {"second", "socket://127.0.0.1:" + std::to_string(printer.port())}});
        server = std::make_unique<CupsServerAt>(scheduler->socket_path());
    }
    // Declared first and so destroyed last: the scheduler is gone before the listener it delivers
    // to.
    Listener printer;
    std::unique_ptr<CupsScheduler> scheduler;
    std::unique_ptr<CupsServerAt> server;
};

TEST_F(CupsPrinter, JobsReachThePrinterByteForByte) {
    CupsPort named("quirva_raw", std::chrono::milliseconds(10000));
    // The length 4 is given because the first of these bytes is zero and would end a plain C
    // string.
    std::string job = testing::invoice_stream() + std::string("\x00\x1b\x0f\xff", 4);
    named.name_job("INVOICE-1001");
    for (char c : job) named.send(static_cast<std::uint8_t>(c));
    ASSERT_EQ(error_of([&] { named.end_job(); }), 0);
    // end_job returns once the scheduler has the job, not the printer, so the test must wait.
    // ASSERT stops it before jobs()[0] is read from an empty list.
    ASSERT_TRUE(printer.wait_for_jobs(1)) << scheduler->log();
    EXPECT_EQ(printer.jobs()[0], job);

    CupsPort default_queue("", std::chrono::milliseconds(10000));
    print_job(default_queue, "DEFAULT\r\n");  // no name: a default title
    // The count covers both jobs of this test, so the second one is at index 1.
    ASSERT_TRUE(printer.wait_for_jobs(2)) << scheduler->log();
    EXPECT_EQ(printer.jobs()[1], "DEFAULT\r\n");
}

TEST_F(CupsPrinter, MissingQueueGivesTimeoutNamingIt) {
    CupsPort port("no_such_queue", std::chrono::milliseconds(5000));
    // The print is abandoned at its first byte, before anything else of it is done.
    std::string detail;
    EXPECT_EQ(error_of([&] { port.send('L'); }, &detail), 24);
    EXPECT_NE(detail.find("no_such_queue"), std::string::npos) << detail;
    EXPECT_EQ(error_of([&] { port.send_bytes("OST\r\n"); }), 24) << "every job is checked";
    // The failure has already emptied the buffer, so end_job returns without contacting the
    // scheduler.
    EXPECT_EQ(error_of([&] { port.end_job(); }), 0) << "the failed job is dropped";
}

// Needs no working scheduler, so it is a plain TEST and also runs where the fixture skips.
TEST(CupsPrinterWithoutScheduler, SchedulerThatDoesNotAnswerGivesTimeout) {
    testing::TempDir dir;
    // No scheduler at all on this socket.
    {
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
    // Copying at most one byte less than the array holds keeps the final zero that a{} put there.
    path.copy(a.sun_path, sizeof a.sun_path - 1);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    // The kernel completes connections from the backlog without an accept, so connecting succeeds
    // and only the wait for a reply can time out.
    ASSERT_EQ(::listen(fd, 4), 0);
    {
        CupsServerAt server(path);
        CupsPort port("", std::chrono::milliseconds(1000));
        auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(error_of([&] { print_job(port, "X"); }), 24);
        // The bound is well above the 1 second time-out because a print may wait more than once;
        // it catches a wait without end.
        EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
                  8.0);
    }
    ::close(fd);
}

}  // namespace
}  // namespace quirva
