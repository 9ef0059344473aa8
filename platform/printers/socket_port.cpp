/*
 * Takes a printer address apart and carries print jobs to it over TCP, one connection per job.
 * Bytes gather in pending_; the first one opens the connection, and a full chunk or the end of the
 * job pushes them out before the wait for the printer's close. Waits are cut into short slices
 * against a deadline made from timeout_, and while data is moving each sign of progress renews it.
 * Errors met on the way go through fail, which drops the buffer and the socket before throwing, so
 * fd_ at -1 means that no job is open and the next byte connects anew.
 */
#include "platform/printers/socket_port.hpp"

#include <fcntl.h>
#include <linux/sockios.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>

#include "platform/error.hpp"

namespace quirva {

std::pair<std::string, std::string> split_host_port(const std::string& where) {
    std::string host = where;
    std::string port = SocketPort::default_port;
    if (!where.empty() && where.front() == '[') {
        auto close = where.find(']');
        if (close == std::string::npos)
            throw std::invalid_argument("missing ']' after the address");
        // For "[fe80::1]:9100" the bracket closes at index 8, so the host is the 7 characters
        // after '[' and the rest is ":9100".
        host = where.substr(1, close - 1);
        std::string rest = where.substr(close + 1);
        if (!rest.empty()) {
            if (rest.front() != ':') throw std::invalid_argument("':PORT' expected after ']'");
            port = rest.substr(1);
        }
    } else if (auto colon = where.rfind(':');
               colon != std::string::npos && where.find(':') == colon) {
        // One colon: HOST:PORT. More than one without brackets is a bare IPv6 address.
        host = where.substr(0, colon);
        // "host:" leaves the port empty here, and the check below rejects it; the default applies
        // only when there is no colon.
        port = where.substr(colon + 1);
    }
    if (host.empty()) throw std::invalid_argument("needs a host, such as socket:192.168.1.20");
    // Digits and length are checked before std::stoi runs: it would read "91x" as 91 and throw
    // std::out_of_range for a very long number, while five digits always fit an int.
    bool digits =
        !port.empty() && port.size() <= 5 &&
        std::all_of(port.begin(), port.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (!digits || std::stoi(port) < 1 || std::stoi(port) > 65535) {
        throw std::invalid_argument("port must be a number from 1 to 65535, not '" + port + "'");
    }
    return {host, port};
}

// Ends a job still open, which can block for the time-out. An exception leaving a destructor would
// terminate the program, so all are swallowed.
SocketPort::~SocketPort() {
    try {
        end_job();
    } catch (...) {
        // Nothing can be reported while the program ends.
    }
    close_connection();
}

std::string SocketPort::describe() const {
    // A colon in the host means an IPv6 address; the brackets keep it apart from the port, as in
    // "socket:[::1]:9100".
    bool v6 = host_.find(':') != std::string::npos;
    return "socket:" + (v6 ? "[" + host_ + "]" : host_) + ":" + port_;
}

// Callers build the message first, so an errno text in it is taken before close can change errno.
void SocketPort::fail(int number, const std::string& what) {
    pending_.clear();
    close_connection();
    throw BasicError{number, describe() + ": " + what};
}

void SocketPort::close_connection() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    // -1 stands for "not looked at yet", so a count from this connection is never compared with
    // one from the next.
    unsent_ = -1;
}

namespace {

// The result stays between 0 and `longest`, because poll takes a negative time as "wait for ever".
// With `longest` 250, 3 s left gives 250, 120 ms left gives 120 and a passed deadline gives 0.
int wait_ms_until(std::chrono::steady_clock::time_point deadline, int longest) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    return static_cast<int>(std::clamp<long long>(left.count(), 0, longest));
}

// Connects one address within the deadline; the connected socket, or -1 with errno set.
int connect_address(const addrinfo& a, std::chrono::steady_clock::time_point deadline) {
    // Non-blocking, so that connect returns at once with EINPROGRESS and the waiting is done by
    // poll, under the deadline.
    int fd = ::socket(a.ai_family, a.ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a.ai_protocol);
    if (fd < 0) return -1;
    if (::connect(fd, a.ai_addr, a.ai_addrlen) == 0) return fd;
    if (errno != EINPROGRESS) {
        // close may overwrite errno, which the caller reads to learn the reason.
        int err = errno;
        ::close(fd);
        errno = err;
        return -1;
    }
    for (;;) {
        pollfd p{fd, POLLOUT, 0};
        int ready = ::poll(&p, 1, wait_ms_until(deadline, 1000));
        if (ready < 0 && errno == EINTR) continue;
        if (ready > 0) break;
        if (std::chrono::steady_clock::now() >= deadline) {
            ::close(fd);
            errno = ETIMEDOUT;
            return -1;
        }
    }
    // The socket also becomes writable when the connection attempt fails; SO_ERROR tells which of
    // the two happened.
    int err = 0;
    socklen_t len = sizeof err;
    if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) < 0) err = errno;
    if (err != 0) {
        ::close(fd);
        errno = err;
        return -1;
    }
    return fd;
}

}  // namespace

int SocketPort::system_resolver(const std::string& host, const std::string& port,
                                addrinfo** found) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    return ::getaddrinfo(host.c_str(), port.c_str(), &hints, found);
}

namespace {

// One name lookup on a thread of its own, so that waiting for it can stop at the deadline;
// a lookup given up finishes on its own and frees what it found.
struct Lookup {
    // Guards the fields below. Only one of done and given_up ever becomes true, and that decides
    // who frees the addresses: the caller after done, the lookup thread after given_up.
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    bool given_up = false;
    int result = 0;
    addrinfo* found = nullptr;
};

// getaddrinfo's result, or nothing when the lookup did not end within `timeout`.
std::optional<int> look_up_within(const SocketPort::Resolver& resolve, const std::string& host,
                                  const std::string& port, Milliseconds timeout, addrinfo** found) {
    // Shared ownership and copied arguments let the detached thread run on after this call, and
    // even after the port object, has gone.
    auto lookup = std::make_shared<Lookup>();
    std::thread([lookup, resolve, host, port] {
        addrinfo* addresses = nullptr;
        int result = resolve(host, port, &addresses);
        std::lock_guard<std::mutex> lock(lookup->mutex);
        if (lookup->given_up) {
            if (result == 0 && addresses != nullptr) ::freeaddrinfo(addresses);
            return;
        }
        lookup->result = result;
        lookup->found = addresses;
        lookup->done = true;
        lookup->finished.notify_one();
    }).detach();
    std::unique_lock<std::mutex> lock(lookup->mutex);
    // The predicate covers spurious wake-ups and a lookup that finished before the wait began. The
    // lock is held again on return, so the thread cannot set done between the time-out and
    // given_up.
    if (!lookup->finished.wait_for(lock, timeout, [&] { return lookup->done; })) {
        lookup->given_up = true;
        return std::nullopt;
    }
    *found = lookup->found;
    return lookup->result;
}

}  // namespace

void SocketPort::connect_printer() {
    // The time-out covers the name lookup and the connection together.
    auto deadline = Clock::now() + timeout_;
    addrinfo* found = nullptr;
    std::optional<int> gai = look_up_within(resolver_, host_, port_, timeout_, &found);
    if (!gai) {
        fail(error_number::device_timeout,
             "the printer's name was not found within " + describe_timeout(timeout_));
    }
    if (*gai != 0) {
        fail(error_number::device_timeout,
             "cannot find the printer's address: " + std::string(::gai_strerror(*gai)));
    }
    // Reported only if no address was tried; otherwise the last attempt's errno replaces it.
    int last_error = ETIMEDOUT;
    // A printer busy with another computer's job, or still starting, refuses for a while:
    // keep trying until the time-out.
    while (fd_ < 0) {
        for (addrinfo* a = found; a != nullptr && fd_ < 0; a = a->ai_next) {
            fd_ = connect_address(*a, deadline);
            if (fd_ < 0) last_error = errno;
        }
        if (fd_ >= 0) break;
        // Tested after a full round, so the addresses are tried at least once even when the lookup
        // used up nearly all the time. The list is freed first because fail does not return.
        if (Clock::now() >= deadline) {
            ::freeaddrinfo(found);
            fail(error_number::device_timeout, "no connection within " +
                                                   describe_timeout(timeout_) + ": " +
                                                   std::strerror(last_error));
        }
        // With 600 ms and immediate refusals, attempts fall at about 0, 250, 500 and 600 ms.
        std::this_thread::sleep_for(
            std::chrono::milliseconds(std::max(1, wait_ms_until(deadline, 250))));
    }
    ::freeaddrinfo(found);
    // Without this, a small last piece could be held back until earlier data is acknowledged.
    int one = 1;
    ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    unsent_ = -1;
}

// True when the printer has taken bytes since the last look (the kernel's queue of bytes
// not yet acknowledged by the printer went down).
bool SocketPort::made_progress() {
    int unsent = 0;
    if (::ioctl(fd_, SIOCOUTQ, &unsent) < 0) return false;
    // The first look only records a count: looks of 5000, 3000 and 3000 bytes give false, true and
    // false.
    bool progress = unsent_ >= 0 && unsent < unsent_;
    unsent_ = unsent;
    return progress;
}

void SocketPort::send_pending() {
    std::size_t done = 0;
    auto deadline = Clock::now() + timeout_;
    HandOver hand_over(pending_.empty() ? nullptr : delivery_watch());
    while (done < pending_.size()) {
        // MSG_NOSIGNAL turns a write to a closed connection into EPIPE; the default SIGPIPE would
        // end the program.
        ssize_t n = ::send(fd_, pending_.data() + done, pending_.size() - done,
                           MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            hand_over.taken();
            done += static_cast<std::size_t>(n);
            deadline = Clock::now() + timeout_;
            continue;
        }
        // A return of 0 sets no errno, so it is handled like a full buffer.
        int err = n < 0 ? errno : EAGAIN;
        if (err == EINTR) continue;
        if (err == EAGAIN || err == EWOULDBLOCK) {
            // The kernel's buffer may stay too full to accept more while a slow printer is still
            // draining it, so a shrinking queue also renews the deadline.
            if (made_progress()) deadline = Clock::now() + timeout_;
            if (Clock::now() >= deadline) {
                fail(error_number::device_timeout,
                     "the printer took no data for " + describe_timeout(timeout_));
            }
            pollfd p{fd_, POLLOUT, 0};
            ::poll(&p, 1, std::max(1, wait_ms_until(deadline, 250)));
            continue;
        }
        // An unreachable printer gets the same number as a time-out; other errors, such as
        // ECONNRESET or EPIPE, count as a broken connection.
        if (err == ETIMEDOUT || err == EHOSTUNREACH || err == ENETUNREACH) {
            fail(error_number::device_timeout, std::strerror(err));
        }
        fail(error_number::device_io_error, "connection lost: " + std::string(std::strerror(err)));
    }
    pending_.clear();
}

void SocketPort::await_close() {
    // Closes only the sending side: the printer sees the end of the job, and its own close can
    // still be received.
    if (::shutdown(fd_, SHUT_WR) < 0) {
        fail(error_number::device_io_error,
             "connection lost: " + std::string(std::strerror(errno)));
    }
    auto deadline = Clock::now() + timeout_;
    char scratch[4096];
    for (;;) {
        ssize_t n = ::recv(fd_, scratch, sizeof scratch, MSG_DONTWAIT);
        if (n == 0) return;   // the printer has the whole job
        if (n > 0) continue;  // what the printer says back is not used
        int err = errno;
        if (err == EINTR) continue;
        if (err != EAGAIN && err != EWOULDBLOCK) {
            if (err == ETIMEDOUT || err == EHOSTUNREACH || err == ENETUNREACH) {
                fail(error_number::device_timeout, std::strerror(err));
            }
            fail(error_number::device_io_error,
                 "connection lost: " + std::string(std::strerror(err)));
        }
        if (made_progress()) deadline = Clock::now() + timeout_;
        if (Clock::now() >= deadline) {
            fail(
                error_number::device_timeout,
                "the printer did not take the end of the job within " + describe_timeout(timeout_));
        }
        pollfd p{fd_, POLLIN, 0};
        ::poll(&p, 1, std::max(1, wait_ms_until(deadline, 250)));
    }
}

void SocketPort::abandon_job() {
    // Bytes already handed to the kernel are not called back and may still be printed.
    pending_.clear();
    close_connection();
}

void SocketPort::send(std::uint8_t byte) {
    // Connecting comes before storing, so a byte whose connection fails is not left over for the
    // next job.
    if (fd_ < 0) connect_printer();
    pending_ += static_cast<char>(byte);
    // Errors surface at the byte that fills a chunk or in end_job, not at the byte that was lost.
    if (pending_.size() >= chunk_size) send_pending();
}

void SocketPort::end_job() {
    // No connection means that nothing was sent or the job already failed; either way there is
    // nothing to confirm.
    if (fd_ < 0) {
        pending_.clear();
        return;
    }
    send_pending();
    await_close();
    close_connection();
}

}  // namespace quirva
