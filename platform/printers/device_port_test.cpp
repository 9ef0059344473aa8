#include "platform/printers/device_port.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include "platform/error.hpp"
#include "platform/printers/printer_test_support.hpp"
#include "tests/test_support.hpp"

namespace quirva {
namespace {

using testing::error_of;
using testing::print_job;

TEST(DevicePrinterStatus, StatusByteMapsToTheErrorNumbers) {
    // Bits of the parallel-port status byte: 0x08 error line (high = no error), 0x10
    // selected (on line), 0x20 paper out, 0x80 not busy.
    struct Case {
        int status;
        int error;
        const char* what;
    } cases[] = {
        {0x18, 0, "on line, no error"},
        {0x98, 0, "on line, no error, not busy"},
        {0xd8, 0, "acknowledge line high too"},
        {0x38, 27, "paper out"},
        {0x30, 27, "paper out beats the error line"},
        {0x20, 27, "paper out beats off line and error"},
        {0x10, 57, "error line low"},
        {0x08, 57, "off line"},
        {0x00, 57, "no printer signals at all"},
        {0x90, 57, "not busy but error line low"},
    };
    for (const auto& c : cases) EXPECT_EQ(printer_status_error(c.status), c.error) << c.what;
}

TEST(DevicePrinterStatus, FailedRequestsAndWritesMapToTheErrorNumbers) {
    struct Case {
        int err;
        int status_error;  // the status request failing with err
        int write_error;   // a write or open failing with err
    } cases[] = {
        {ENOTTY, 0, 57},                    // not a printer: no status, the writes decide
        {EINVAL, 0, 57},  {EIO, 0, 57},     // a USB printer that ignores the status request
        {ENODEV, 57, 57},                   // unplugged
        {ENXIO, 57, 57},  {ENOSPC, 0, 27},  // the lp drivers' paper out
        {EPIPE, 0, 57},   {ENOENT, 0, 57}, {EACCES, 0, 57},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(status_request_error(c.err), c.status_error) << "errno " << c.err;
        EXPECT_EQ(device_write_error(c.err), c.write_error) << "errno " << c.err;
    }
}

// A pseudo-terminal in raw mode standing in for the printer device: the port writes to the
// terminal side, the test reads what arrived from the other side.
class PseudoTerminal {
public:
    PseudoTerminal() {
        master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        ::grantpt(master_);
        ::unlockpt(master_);
        path_ = ::ptsname(master_);
        // Keep the terminal side open in raw mode so the bytes pass unchanged.
        slave_ = ::open(path_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
        termios t{};
        ::tcgetattr(slave_, &t);
        ::cfmakeraw(&t);
        ::tcsetattr(slave_, TCSANOW, &t);
    }
    ~PseudoTerminal() {
        ::close(slave_);
        ::close(master_);
    }
    const std::string& path() const { return path_; }
    std::string read_available() {
        std::string got;
        char buffer[4096];
        for (;;) {
            pollfd p{master_, POLLIN, 0};
            if (::poll(&p, 1, 200) <= 0) break;
            ssize_t n = ::read(master_, buffer, sizeof buffer);
            if (n <= 0) break;
            got.append(buffer, static_cast<std::size_t>(n));
        }
        return got;
    }

private:
    int master_ = -1;
    int slave_ = -1;
    std::string path_;
};

TEST(DevicePrinter, TerminalWithoutStatusIsReadyAndGetsTheBytes) {
    PseudoTerminal tty;
    DevicePort port(tty.path(), std::chrono::milliseconds(2000));
    std::string job = testing::invoice_stream();
    for (char c : job) port.send(static_cast<std::uint8_t>(c));
    EXPECT_EQ(tty.read_available(), "") << "bytes are held until the job ends";
    port.end_job();
    EXPECT_EQ(tty.read_available(), job);
    print_job(port, "SECOND\r\n");
    EXPECT_EQ(tty.read_available(), "SECOND\r\n");
}

class DeviceFifo : public ::testing::Test {
protected:
    void SetUp() override {
        path = (dir.path() / "lp0").string();
        ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    }
    testing::TempDir dir;
    std::string path;
};

TEST_F(DeviceFifo, BytesGoInChunksWhenTheBufferFills) {
    int reader = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    DevicePort port(path, std::chrono::milliseconds(2000));
    char buffer[3 * DevicePort::chunk_size];
    for (std::size_t i = 0; i < DevicePort::chunk_size - 1; ++i) port.send('a');
    EXPECT_LE(::read(reader, buffer, sizeof buffer), 0) << "nothing written before a chunk fills";
    port.send('b');
    EXPECT_EQ(::read(reader, buffer, sizeof buffer), static_cast<ssize_t>(DevicePort::chunk_size));
    ::close(reader);
}

TEST_F(DeviceFifo, PrinterThatTakesNoDataTimesOut) {
    // Opened for reading but never read: the pipe fills and the writes stall.
    int reader = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    DevicePort port(path, std::chrono::milliseconds(500));
    auto start = std::chrono::steady_clock::now();
    std::string detail;
    int error = error_of([&] { print_job(port, std::string(256 * 1024, 'x')); }, &detail);
    double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(error, 24) << detail;
    EXPECT_GE(seconds, 0.5);
    EXPECT_LT(seconds, 3.0);
    EXPECT_NE(detail.find(path), std::string::npos) << detail;
    // The failed job is dropped, not sent again with the next one.
    char sink[65536];
    while (::read(reader, sink, sizeof sink) > 0) {
    }
    EXPECT_EQ(error_of([&] { print_job(port, "NEXT"); }), 0);
    EXPECT_EQ(::read(reader, sink, sizeof sink), 4);
    ::close(reader);
}

TEST_F(DeviceFifo, PrinterThatGoesAwayGivesIoError) {
    int reader = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    DevicePort port(path, std::chrono::milliseconds(2000));
    for (std::size_t i = 0; i < DevicePort::chunk_size; ++i) port.send('A');  // opened, written
    ::close(reader);  // the next write fails with EPIPE, which must not end the program
    port.send('B');
    EXPECT_EQ(error_of([&] { port.end_job(); }), 57);
    // Nobody has the pipe open for reading any more: the device cannot be opened.
    EXPECT_EQ(error_of([&] { print_job(port, "B"); }), 57);
}

TEST(DevicePrinter, MissingDeviceGivesIoErrorNamingIt) {
    DevicePort port("/dev/quirva-no-such-printer", std::chrono::milliseconds(500));
    std::string detail;
    EXPECT_EQ(error_of([&] { print_job(port, "A"); }, &detail), 57);
    EXPECT_NE(detail.find("/dev/quirva-no-such-printer"), std::string::npos) << detail;
}

TEST(DevicePrinter, EmptyJobTouchesNoDevice) {
    DevicePort port("/dev/quirva-no-such-printer");
    EXPECT_EQ(error_of([&] { port.end_job(); }), 0);
}

}  // namespace
}  // namespace quirva
