#include "platform/printers/device_port.hpp"

#include <fcntl.h>
#include <linux/lp.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <thread>

#include "platform/error.hpp"

namespace quirva {

int printer_status_error(int status) {
    if (status & LP_POUTPA) return error_number::out_of_paper;
    if (!(status & LP_PERRORP)) return error_number::device_io_error;  // error line low
    if (!(status & LP_PSELECD)) return error_number::device_io_error;  // off line
    return 0;
}

int status_request_error(int err) {
    switch (err) {
        case ENODEV:
        case ENXIO:
            return error_number::device_io_error;
        default:
            // ENOTTY and EINVAL: the device knows no status request. EIO: the USB printer
            // driver's answer when the printer ignores the request, which many do.
            return 0;
    }
}

int device_write_error(int err) {
    return err == ENOSPC ? error_number::out_of_paper : error_number::device_io_error;
}

namespace {

std::string status_text(int status) {
    if (status & LP_POUTPA) return "paper out";
    if (!(status & LP_PERRORP)) return "the printer reports an error";
    return "the printer is off line";
}

// write() with SIGPIPE held back, so that a pipe whose reader has gone gives EPIPE instead
// of ending the program.
ssize_t write_without_sigpipe(int fd, const char* data, std::size_t size) {
    sigset_t pipe_signal, old_mask;
    sigemptyset(&pipe_signal);
    sigaddset(&pipe_signal, SIGPIPE);
    sigset_t pending_before;
    sigemptyset(&pending_before);
    pthread_sigmask(SIG_BLOCK, &pipe_signal, &old_mask);
    sigpending(&pending_before);
    ssize_t n = ::write(fd, data, size);
    int err = errno;
    if (n < 0 && err == EPIPE && !sigismember(&pending_before, SIGPIPE)) {
        timespec no_wait{};
        sigtimedwait(&pipe_signal, nullptr, &no_wait);
    }
    pthread_sigmask(SIG_SETMASK, &old_mask, nullptr);
    errno = err;
    return n;
}

}  // namespace

DevicePort::~DevicePort() {
    try {
        end_job();
    } catch (...) {
        // Nothing can be reported while the program ends.
    }
    close_device();
}

void DevicePort::fail(int number, const std::string& what) {
    pending_.clear();
    close_device();
    throw BasicError{number, describe() + ": " + what};
}

void DevicePort::close_device() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

void DevicePort::open_device() {
    if (fd_ >= 0) return;
    auto deadline = Clock::now() + timeout_;
    for (;;) {
        fd_ = ::open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_APPEND | O_CLOEXEC | O_NOCTTY);
        if (fd_ >= 0) break;
        int err = errno;
        if (err == EINTR) continue;
        if (err == EBUSY) {
            // Another program has the printer open; wait for it like for a busy printer.
            if (Clock::now() >= deadline) {
                fail(error_number::device_timeout, "the printer is in use by another program (" +
                                                       describe_timeout(timeout_) + ")");
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            continue;
        }
        std::string why = std::strerror(err);
        if (err == ENOENT || err == ENODEV || err == ENXIO) {
            why += " (is the printer plugged in and switched on?)";
        } else if (err == EACCES || err == EPERM) {
            why += " (the user needs write access to the printer, such as the group lp)";
        }
        fail(device_write_error(err), why);
    }
    // Have the driver give up a stalled write with an error instead of retrying for ever.
    // Drivers without this request (terminals, pipes) answer ENOTTY, which is fine.
    ::ioctl(fd_, LPABORT, 1);
}

void DevicePort::check_status() {
    int status = 0;
    if (::ioctl(fd_, LPGETSTATUS, &status) == 0) {
        if (int e = printer_status_error(status)) fail(e, status_text(status));
        return;
    }
    int err = errno;
    if (int e = status_request_error(err)) fail(e, std::strerror(err));
}

void DevicePort::wait_until_writable(Clock::time_point deadline) {
    auto now = Clock::now();
    if (now >= deadline) {
        fail(error_number::device_timeout,
             "the printer took no data for " + describe_timeout(timeout_));
    }
    check_status();
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now);
    int wait_ms = static_cast<int>(std::clamp<long long>(left.count(), 1, 250));
    pollfd p{fd_, POLLOUT, 0};
    int ready = ::poll(&p, 1, wait_ms);
    if (ready > 0 && (p.revents & POLLOUT)) {
        // The parallel-port driver has no poll and always says ready while it still refuses
        // data; a short sleep keeps this from spinning.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

void DevicePort::write_pending() {
    if (pending_.empty()) return;
    open_device();
    check_status();
    std::size_t done = 0;
    auto deadline = Clock::now() + timeout_;
    HandOver hand_over(delivery_watch());
    while (done < pending_.size()) {
        std::size_t size = std::min(chunk_size, pending_.size() - done);
        ssize_t n = write_without_sigpipe(fd_, pending_.data() + done, size);
        if (n > 0) {
            hand_over.taken();
            done += static_cast<std::size_t>(n);
            deadline = Clock::now() + timeout_;
            if (done < pending_.size()) check_status();
            continue;
        }
        int err = n < 0 ? errno : EAGAIN;
        if (err == EINTR) continue;
        if (err == EAGAIN || err == EWOULDBLOCK) {
            wait_until_writable(deadline);
            continue;
        }
        fail(device_write_error(err), std::strerror(err));
    }
    pending_.clear();
}

void DevicePort::abandon_job() {
    pending_.clear();
    close_device();
}

void DevicePort::send(std::uint8_t byte) {
    pending_ += static_cast<char>(byte);
    if (pending_.size() >= chunk_size) write_pending();
}

void DevicePort::end_job() {
    if (pending_.empty() && fd_ < 0) return;
    write_pending();
    // A non-blocking write to the USB printer driver returns before the printer has taken
    // the data, and closing the device cancels what is still on its way: wait until the
    // driver reports the write complete (poll gives POLLOUT) before closing.
    auto deadline = Clock::now() + timeout_;
    for (;;) {
        pollfd p{fd_, POLLOUT, 0};
        int ready = ::poll(&p, 1, 0);
        if (ready > 0 && (p.revents & (POLLERR | POLLHUP))) {
            fail(error_number::device_io_error, "the printer went away");
        }
        if (ready > 0 && (p.revents & POLLOUT)) break;
        wait_until_writable(deadline);
    }
    check_status();
    close_device();
}

}  // namespace quirva
