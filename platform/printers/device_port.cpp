#include "platform/printers/device_port.hpp"

#include <fcntl.h>
#include <linux/lp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include "platform/error.hpp"

namespace quirva {

DevicePort::~DevicePort() {
    if (fd_ >= 0) ::close(fd_);
}

void DevicePort::open_device() {
    if (fd_ >= 0) return;
    fd_ = ::open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd_ < 0) {
        int err = errno;
        throw BasicError{err == ENOENT || err == ENODEV || err == ENXIO
                             ? error_number::device_timeout
                             : error_number::device_io_error,
                         path_ + ": " + std::strerror(err)};
    }
}

void DevicePort::send(std::uint8_t byte) {
    open_device();
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeout_seconds_);
    for (;;) {
        ssize_t n = ::write(fd_, &byte, 1);
        if (n == 1) break;
        int err = (n < 0) ? errno : EAGAIN;
        if (err == EINTR) continue;
        if (err == ENOSPC) throw BasicError{error_number::out_of_paper, path_ + ": paper out"};
        if (err != EAGAIN && err != EWOULDBLOCK) {
            throw BasicError{error_number::device_io_error, path_ + ": " + std::strerror(err)};
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            throw BasicError{error_number::device_timeout, path_ + ": printer does not answer"};
        }
        pollfd p{fd_, POLLOUT, 0};
        ::poll(&p, 1, 100);
    }
    int status = 0;
    if (::ioctl(fd_, LPGETSTATUS, &status) == 0) {
        if (status & LP_POUTPA) throw BasicError{error_number::out_of_paper, path_ + ": paper out"};
        if (!(status & LP_PERRORP) || !(status & LP_PSELECD)) {
            throw BasicError{error_number::device_io_error, path_ + ": printer error"};
        }
    }
}

void DevicePort::end_job() {}

}  // namespace quirva
