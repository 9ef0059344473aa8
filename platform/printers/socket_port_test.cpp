/*
 * Checks how printer addresses are split and runs SocketPort against loopback listeners and slow
 * name lookups. Good jobs are compared byte for byte; the other tests make the printer stall, hang
 * up, refuse or stay unresolved, and expect 24 for a time-out and 57 for a broken connection.
 * Where time is measured, a lower bound shows that the port really waited and an upper bound, with
 * slack for a busy machine, that it gave up. Each test builds its own port and printer, so none
 * depends on another's order.
 */
#include "platform/printers/socket_port.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <stdexcept>
#include <string>
#include <thread>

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
    // 0 and 65536 lie just outside the port range, and "[::1]9100" lacks the colon after the
    // bracket.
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
    // With the three bytes added below, the job is 100003 bytes: six chunks of 16384 go out while
    // sending, and the last 1699 in end_job.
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
    // The false result is the one wanted: no third connection turns up within 0.3 s.
    EXPECT_FALSE(printer.wait_for_jobs(3, 0.3));
}

TEST(SocketPrinter, PrinterThatStopsReadingTimesOut) {
    struct Case {
        const char* what;
        // The printer reads 100 bytes and the other 100 fit in the kernel's buffers, so sending
        // succeeds and the time-out comes while waiting for the printer's close.
        std::size_t job_size;
    } cases[] = {
        {"a short job the printer never confirms", 200},
        {"a long job that fills the connection", 32 * 1024 * 1024},
    };
    for (const auto& c : cases) {
        // The small receive buffer makes the connection fill up sooner.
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
    // Closing with unread data makes the kernel reset the connection, so a job far larger than
    // 1000 bytes is still being sent when the error arrives.
    Listener printer(Listener::Mode::close_early, 1000);
    SocketPort port("127.0.0.1", std::to_string(printer.port()), std::chrono::milliseconds(3000));
    std::string detail;
    EXPECT_EQ(error_of([&] { print_job(port, std::string(4 * 1024 * 1024, 'x')); }, &detail), 57)
        << detail;
}

TEST(SocketPrinter, RefusedConnectionTimesOutAfterTryingForTheTimeOut) {
    int unused_port;
    {
        // Port 0 in the listener lets the kernel pick a free port, and leaving the block closes
        // it.
        Listener closed;  // bound and released again: nothing listens there now
        unused_port = closed.port();
    }
    SocketPort port("127.0.0.1", std::to_string(unused_port), std::chrono::milliseconds(600));
    auto start = std::chrono::steady_clock::now();
    std::string detail;
    EXPECT_EQ(error_of([&] { print_job(port, "A"); }, &detail), 24);
    double took = seconds_since(start);
    // A refusal comes back at once, so only repeated attempts can use up the 600 ms.
    EXPECT_GE(took, 0.6);
    EXPECT_LT(took, 3.0);
    // The message carries the last attempt's error, not just the time-out.
    EXPECT_NE(detail.find("refused"), std::string::npos) << detail;
}

TEST(SocketPrinter, JobAfterAFailureStartsAfresh) {
    // This printer takes 10 bytes of each connection and hangs up after them.
    Listener printer(Listener::Mode::close_early, 10);
    SocketPort port("127.0.0.1", std::to_string(printer.port()), std::chrono::milliseconds(2000));
    EXPECT_EQ(error_of([&] { print_job(port, std::string(4 * 1024 * 1024, 'x')); }), 57);
    // Four bytes stay under the limit of 10, so this time the listener reads until the port ends
    // the job, and the port sees an orderly close.
    print_job(port, "OK\r\n");  // a new connection, nothing of the failed job in it
    ASSERT_TRUE(printer.wait_for_jobs(2));
    EXPECT_EQ(printer.jobs()[1], "OK\r\n");
}

// A name lookup that takes longer than the printer's time-out is given up at the time-out.
TEST(SocketPrinter, SlowNameLookupStopsAtTheTimeOut) {
    auto slow = [](const std::string&, const std::string&, addrinfo** found) {
        // Ten times the port's time-out: finishing within 1.5 s shows that the lookup was not
        // waited for.
        std::this_thread::sleep_for(std::chrono::seconds(3));
        *found = nullptr;
        return EAI_AGAIN;
    };
    SocketPort port("printer.example.com", "9100", std::chrono::milliseconds(300), slow);
    auto start = std::chrono::steady_clock::now();
    std::string detail;
    EXPECT_EQ(error_of([&] { print_job(port, "A"); }, &detail), 24);
    EXPECT_LT(seconds_since(start), 1.5);
    EXPECT_NE(detail.find("name was not found within"), std::string::npos) << detail;
}

// The same with the system's resolver and a name server that never answers: in a mount
// namespace of its own, a child sees a resolv.conf naming a loopback address where a
// socket takes the questions and never replies.
TEST(SocketPrinter, NameServerThatNeverAnswersStopsAtTheTimeOut) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root for a resolver configuration of its own";
    testing::TempDir dir;
    // The resolver alone would wait 10 s for each try, so an end after about 1 s can only come
    // from the port's own time-out.
    dir.write("resolv.conf", "nameserver 127.0.0.77\noptions timeout:10 attempts:3\n");
    dir.write("nsswitch.conf", "hosts: files dns\n");
    // A child process keeps the changed mounts away from the test program; they vanish with it. It
    // leaves through _exit, which skips the destructors of objects copied from the parent, such as
    // dir.
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        auto bind_over = [&](const char* name, const char* target) {
            std::string from = (dir.path() / name).string();
            return ::mount(from.c_str(), target, nullptr, MS_BIND, nullptr) == 0;
        };
        // The mounts are made private before anything is bound over them; otherwise the replaced
        // files could spread to the rest of the system.
        if (::unshare(CLONE_NEWNS) != 0 ||
            ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            !bind_over("resolv.conf", "/etc/resolv.conf") ||
            !bind_over("nsswitch.conf", "/etc/nsswitch.conf")) {
            ::_exit(77);
        }
        // Holding the port open without reading matters: with no socket there, the kernel would
        // report the port unreachable and the lookup could fail early.
        int silent = ::socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(53);
        ::inet_pton(AF_INET, "127.0.0.77", &a.sin_addr);
        if (::bind(silent, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) ::_exit(77);
        SocketPort port("printer.example.com", "9100", std::chrono::seconds(1));
        auto start = std::chrono::steady_clock::now();
        int error = error_of([&] { print_job(port, "A"); });
        double took = seconds_since(start);
        ::_exit(error == 24 && took >= 0.9 && took < 2.5 ? 0 : 1);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    // 77 means that the child could not set up its surroundings, which says nothing about the
    // port, so the test is skipped.
    if (WIFEXITED(status) && WEXITSTATUS(status) == 77) {
        GTEST_SKIP() << "no mount namespace or loopback socket for the test";
    }
    // Exit status 0 requires error 24 after 0.9 to 2.5 s; a child killed by a signal fails as
    // well.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
}

}  // namespace
}  // namespace quirva
