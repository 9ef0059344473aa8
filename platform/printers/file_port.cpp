#include "platform/printers/file_port.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "basic/numbers.hpp"
#include "platform/error.hpp"

namespace quirva {

namespace {
// Appends bytes to a file; a failure is the printer's I/O error (or disk full). With
// no_follow a symbolic link in the file's place is refused, not written through.
void append(const std::string& path, std::string_view bytes, DeliveryWatch* watch,
            bool no_follow = false) {
    HandOver hand_over(watch);
    int flags = O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | (no_follow ? O_NOFOLLOW : 0);
    int fd = ::open(path.c_str(), flags, 0644);
    if (fd < 0) {
        int err = errno;
        std::string why = err == ELOOP ? "a symbolic link stands in its place; it is not followed"
                                       : std::strerror(err);
        throw BasicError{error_number::device_io_error, path + ": " + why};
    }
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            int err = errno;
            ::close(fd);
            throw BasicError{
                err == ENOSPC ? error_number::out_of_paper : error_number::device_io_error,
                path + ": " + std::strerror(err)};
        }
        done += static_cast<std::size_t>(n);
        hand_over.taken();
    }
    ::close(fd);
}
}  // namespace

FilePort::~FilePort() {
    try {
        end_job();
    } catch (...) {
        // Nothing can be reported while the program ends.
    }
}

void FilePort::send(std::uint8_t byte) {
    pending_ += static_cast<char>(byte);
    if (pending_.size() >= flush_size) end_job();
}

void FilePort::send_bytes(std::string_view bytes) {
    pending_ += bytes;
    if (pending_.size() >= flush_size) end_job();
}

void FilePort::end_job() {
    if (pending_.empty()) return;
    // The bytes of a failed write are dropped with the job, as a printer drops them.
    struct Clear {
        std::string& s;
        ~Clear() { s.clear(); }
    } clear{pending_};
    append(path_, pending_, delivery_watch(), no_follow_);
}

void FilePort::abandon_job() {
    pending_.clear();
}

// The file's own name: the data directory is where the operator works.
std::string FilePort::destination() const {
    return std::filesystem::path(path_).filename().string();
}

std::string SimulatedPort::destination() const {
    return std::filesystem::path(path_).filename().string();
}

void SimulatedPort::send(std::uint8_t byte) {
    std::string status_path = path_ + ".status";
    int fd = ::open(status_path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        char buffer[32] = {};
        ssize_t n = ::read(fd, buffer, sizeof buffer - 1);
        ::close(fd);
        if (n > 0) {
            long status = whole_number(numeric_value(std::string_view(buffer, n)));
            if (status == error_number::device_timeout || status == error_number::out_of_paper ||
                status == error_number::device_io_error) {
                throw BasicError{static_cast<int>(status), "simulated printer"};
            }
        }
    }
    char c = static_cast<char>(byte);
    append(path_, std::string_view(&c, 1), delivery_watch());
}

}  // namespace quirva
