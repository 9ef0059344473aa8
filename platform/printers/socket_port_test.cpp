#include "platform/printers/socket_port.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>

#include "platform/printers/file_port.hpp"
#include "platform/printers/printer_test_support.hpp"
#include "tests/test_support.hpp"

namespace quirva {
namespace {

using testing::error_of;
using testing::Listener;
using testing::print_job;

TEST(SocketPrinterAddress, HostAndPort) {
    struct Case {
        const char* where;
        const char* host;
        const char* port;
    } cases[] = {
        {"192.168.1.20", "192.168.1.20", "9100"},
        {"printer.local:9101", "printer.local", "9101"},
        {"[::1]", "::1", "9100"},
        {"[fe80::1]:9100", "fe80::1", "9100"},
        {"::1", "::1", "9100"},
    };
    for (const auto& c : cases) {
        auto [host, port] = split_host_port(c.where);
        EXPECT_EQ(host, c.host) << c.where;
        EXPECT_EQ(port, c.port) << c.where;
    }
    for (const char* bad :
         {"", ":9100", "host:", "host:0", "host:65536", "host:91x", "[::1", "[::1]9100"}) {
        EXPECT_THROW(split_host_port(bad), std::invalid_argument) << bad;
    }
}

double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

TEST(SocketPrinter, PrinterGetsTheSameBytesAsAFileOneConnectionPerJob) {
    Listener printer;
    SocketPort port("127.0.0.1", std::to_string(printer.port()), std::chrono::milliseconds(5000));
    testing::TempDir dir;
    FilePort file((dir.path() / "OUT").string());
    std::string first = testing::invoice_stream();
    std::string second(100000, 'z');  // several chunks
    second += "\r\n\x0c";
    print_job(port, first);
    print_job(port, second);
    print_job(file, first);
    ASSERT_TRUE(printer.wait_for_jobs(2));
    auto jobs = printer.jobs();
    EXPECT_EQ(jobs[0], dir.read("OUT"));
    EXPECT_EQ(jobs[1], second);
    port.end_job();  // an empty job makes no connection
    EXPECT_FALSE(printer.wait_for_jobs(3, 0.3));
}

TEST(SocketPrinter, PrinterThatStopsReadingTimesOut) {
    struct Case {
        const char* what;
        std::size_t job_size;
    } cases[] = {
        {"a short job the printer never confirms", 200},
        {"a long job that fills the connection", 32 * 1024 * 1024},
    };
    for (const auto& c : cases) {
        Listener printer(Listener::Mode::stop_reading, 100, 4096);
        SocketPort port("127.0.0.1", std::to_string(printer.port()),
                        std::chrono::milliseconds(500));
        auto start = std::chrono::steady_clock::now();
        std::string detail;
        EXPECT_EQ(error_of([&] { print_job(port, std::string(c.job_size, 'x')); }, &detail), 24)
            << c.what;
        double took = seconds_since(start);
        EXPECT_GE(took, 0.5) << c.what;
        EXPECT_LT(took, 3.0) << c.what;
        EXPECT_NE(detail.find("127.0.0.1"), std::string::npos) << detail;
    }
}

TEST(SocketPrinter, PrinterThatClosesDuringTheJobGivesIoError) {
    Listener printer(Listener::Mode::close_early, 1000);
    SocketPort port("127.0.0.1", std::to_string(printer.port()), std::chrono::milliseconds(3000));
    std::string detail;
    EXPECT_EQ(error_of([&] { print_job(port, std::string(4 * 1024 * 1024, 'x')); }, &detail), 57)
        << detail;
}

TEST(SocketPrinter, RefusedConnectionTimesOutAfterTryingForTheTimeOut) {
    int unused_port;
    {
        Listener closed;  // bound and released again: nothing listens there now
        unused_port = closed.port();
    }
    SocketPort port("127.0.0.1", std::to_string(unused_port), std::chrono::milliseconds(600));
    auto start = std::chrono::steady_clock::now();
    std::string detail;
    EXPECT_EQ(error_of([&] { print_job(port, "A"); }, &detail), 24);
    double took = seconds_since(start);
    EXPECT_GE(took, 0.6);
    EXPECT_LT(took, 3.0);
    EXPECT_NE(detail.find("refused"), std::string::npos) << detail;
}

TEST(SocketPrinter, JobAfterAFailureStartsAfresh) {
    // This printer takes 10 bytes of each connection and hangs up after them.
    Listener printer(Listener::Mode::close_early, 10);
    SocketPort port("127.0.0.1", std::to_string(printer.port()), std::chrono::milliseconds(2000));
    EXPECT_EQ(error_of([&] { print_job(port, std::string(4 * 1024 * 1024, 'x')); }), 57);
    print_job(port, "OK\r\n");  // a new connection, nothing of the failed job in it
    ASSERT_TRUE(printer.wait_for_jobs(2));
    EXPECT_EQ(printer.jobs()[1], "OK\r\n");
}

}  // namespace
}  // namespace quirva
