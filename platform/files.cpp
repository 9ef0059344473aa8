#include "platform/files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "basic/numbers.hpp"
#include "platform/error.hpp"

namespace quirva {

int error_number_for_errno(int err) {
    switch (err) {
        case ENOENT:
        case ENOTDIR:
            return error_number::file_not_found;
        case ENOSPC:
        case EDQUOT:
        case EFBIG:
            return error_number::disk_full;
        case EACCES:
        case EPERM:
        case EROFS:
        case ETXTBSY:
            return error_number::permission_denied;
        case ENXIO:
        case ENODEV:
        case ENOMEDIUM:
            return error_number::disk_not_ready;
        default:
            return error_number::device_io_error;
    }
}

namespace {
[[noreturn]] void fail(int err, const std::string& what) {
    throw BasicError{error_number_for_errno(err), what + ": " + std::strerror(err)};
}

bool write_all(int fd, std::string_view data) {
    std::size_t done = 0;
    while (done < data.size()) {
        ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}
}  // namespace

bool DataDirectory::exists(std::string_view name) const {
    struct stat st {};
    return ::stat(path(name).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

FileStatus DataDirectory::status(std::string_view name) const {
    struct stat st {};
    if (::stat(path(name).c_str(), &st) != 0) return {};
    if (!S_ISREG(st.st_mode)) return {FileStatus::Kind::other, 0};
    return {FileStatus::Kind::regular, static_cast<std::uintmax_t>(st.st_size)};
}

std::string DataDirectory::read_all(std::string_view name) const {
    return read_file(path(name));
}

bool write_file(const std::filesystem::path& file, std::string_view content) {
    int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    bool ok = true;
    while (!content.empty() && ok) {
        ssize_t n = ::write(fd, content.data(), content.size());
        if (n < 0 && errno == EINTR) continue;
        ok = n > 0;
        if (ok) content.remove_prefix(static_cast<std::size_t>(n));
    }
    return ::close(fd) == 0 && ok;
}

std::string read_file(const std::filesystem::path& path) {
    std::string file = path.string();
    int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) fail(errno, file);
    std::string content;
    char buffer[65536];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            int err = errno;
            ::close(fd);
            fail(err, file);
        }
        if (n == 0) break;
        content.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return content;
}

void DataDirectory::replace(std::string_view name, std::string_view content) const {
    std::string target = path(name);
    std::string temp = target + ".tmpXXXXXX";
    std::vector<char> pattern(temp.begin(), temp.end());
    pattern.push_back('\0');
    int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) fail(errno, target);
    std::string temp_name(pattern.data());
    struct stat old {};
    mode_t mode = 0644;
    if (::stat(target.c_str(), &old) == 0) mode = old.st_mode & 07777;
    int err = 0;
    if (::fchmod(fd, mode) != 0) err = errno;
    if (err == 0 && !write_all(fd, content)) err = errno;
    if (err == 0 && ::fsync(fd) != 0) err = errno;
    if (::close(fd) != 0 && err == 0) err = errno;
    if (err == 0 && ::rename(temp_name.c_str(), target.c_str()) != 0) err = errno;
    if (err != 0) {
        ::unlink(temp_name.c_str());
        fail(err, target);
    }
    // Make the rename itself durable.
    int dir_fd = ::open(dir_.empty() ? "." : dir_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir_fd >= 0) {
        ::fsync(dir_fd);
        ::close(dir_fd);
    }
}

DataDirectory::Start DataDirectory::read_start(std::string_view name, std::size_t max_bytes) const {
    std::string file = path(name);
    // Non-blocking, so that a FIFO by that name is seen for what it is instead of waiting
    // for a writer.
    int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) fail(errno, file);
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        int err = errno;
        ::close(fd);
        fail(err, file);
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        throw BasicError{
            error_number::device_io_error,
            file + (S_ISDIR(st.st_mode) ? ": it is a directory" : ": it is not a regular file")};
    }
    Start start;
    start.size = static_cast<std::uintmax_t>(st.st_size);
    start.bytes.resize(static_cast<std::size_t>(
        std::min<std::uintmax_t>(start.size, static_cast<std::uintmax_t>(max_bytes))));
    std::size_t got = 0;
    while (got < start.bytes.size()) {
        ssize_t n = ::pread(fd, start.bytes.data() + got, start.bytes.size() - got,
                            static_cast<off_t>(got));
        if (n < 0) {
            if (errno == EINTR) continue;
            int err = errno;
            ::close(fd);
            fail(err, file);
        }
        if (n == 0) break;  // shortened since the fstat
        got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    start.bytes.resize(got);
    return start;
}

InputFile::InputFile(const std::filesystem::path& path) : name_(path.string()) {
    fd_ = ::open(name_.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd_ < 0) fail(errno, name_);
    struct stat st {};
    if (::fstat(fd_, &st) != 0) {
        int err = errno;
        ::close(fd_);
        fd_ = -1;
        fail(err, name_);
    }
    const char* refused = S_ISDIR(st.st_mode)                             ? "it is a directory"
                          : !S_ISREG(st.st_mode) && !S_ISFIFO(st.st_mode) ? "it is not a file"
                                                                          : nullptr;
    if (refused != nullptr) {
        ::close(fd_);
        fd_ = -1;
        throw BasicError{error_number::device_io_error, name_ + ": " + refused};
    }
    // A pipe is then read waiting for its writer, as any program reading it would.
    int flags = ::fcntl(fd_, F_GETFL);
    if (flags >= 0) ::fcntl(fd_, F_SETFL, flags & ~O_NONBLOCK);
}

InputFile::~InputFile() {
    if (fd_ >= 0) ::close(fd_);
}

std::size_t InputFile::read(char* buffer, std::size_t size) {
    for (;;) {
        ssize_t n = ::read(fd_, buffer, size);
        if (n >= 0) return static_cast<std::size_t>(n);
        if (errno == EINTR) continue;
        if (errno == EAGAIN) return 0;  // a pipe with no writer left
        fail(errno, name_);
    }
}

ValueReader::ValueReader(std::string content, std::string name)
    : content_(std::move(content)), name_(std::move(name)) {
    end_ = content_.find('\x1a');
    if (end_ == std::string::npos) end_ = content_.size();
}

ValueReader ValueReader::open(const DataDirectory& dir, std::string_view name) {
    return ValueReader(dir.read_all(name), std::string(name));
}

bool ValueReader::at_line_end() const {
    return pos_ < end_ && (content_[pos_] == '\r' || content_[pos_] == '\n');
}

void ValueReader::skip_line_end() {
    if (pos_ < end_ && content_[pos_] == '\r') {
        ++pos_;
        if (pos_ < end_ && content_[pos_] == '\n') ++pos_;
    } else if (pos_ < end_ && content_[pos_] == '\n') {
        ++pos_;
    }
}

bool ValueReader::at_end() const {
    std::size_t p = pos_;
    while (p < end_ && (content_[p] == ' ' || content_[p] == '\r' || content_[p] == '\n')) ++p;
    return p >= end_;
}

std::size_t ValueReader::line_number() const {
    std::size_t line = 1;
    for (std::size_t i = 0; i < pos_ && i < content_.size(); ++i) {
        if (content_[i] == '\n' ||
            (content_[i] == '\r' && (i + 1 >= content_.size() || content_[i + 1] != '\n'))) {
            ++line;
        }
    }
    return line;
}

std::string ValueReader::read_value() {
    if (pos_ >= end_) {
        throw BasicError{error_number::input_past_end, name_ + ": input past end"};
    }
    while (pos_ < end_ && content_[pos_] == ' ') ++pos_;
    std::string value;
    auto keep = [&](char c) {
        if (value.size() < max_value_length) value += c;
    };
    if (pos_ < end_ && content_[pos_] == '"') {
        ++pos_;
        while (pos_ < end_ && content_[pos_] != '"') keep(content_[pos_++]);
        if (pos_ < end_) ++pos_;  // the closing quote
        // Spaces and tabs after it are passed over; anything else starts the next value.
        while (pos_ < end_ && (content_[pos_] == ' ' || content_[pos_] == '\t')) ++pos_;
        if (pos_ < end_ && content_[pos_] != ',' && !at_line_end()) return value;
    } else {
        while (pos_ < end_ && content_[pos_] != ',' && !at_line_end()) keep(content_[pos_++]);
    }
    if (pos_ < end_ && content_[pos_] == ',') {
        ++pos_;
    } else {
        skip_line_end();
    }
    return value;
}

double ValueReader::read_number() {
    // Leading spaces and line ends before a number are passed over.
    while (pos_ < end_ && (content_[pos_] == ' ' || at_line_end())) ++pos_;
    if (pos_ >= end_) {
        throw BasicError{error_number::input_past_end, name_ + ": input past end"};
    }
    std::string value;
    while (pos_ < end_ && content_[pos_] != ',' && content_[pos_] != ' ' && !at_line_end()) {
        if (value.size() < max_value_length) value += content_[pos_];
        ++pos_;
    }
    // The separator after the number: spaces, then at most one comma or line end.
    while (pos_ < end_ && content_[pos_] == ' ') ++pos_;
    if (pos_ < end_ && content_[pos_] == ',') {
        ++pos_;
    } else {
        skip_line_end();
    }
    return numeric_value(value);
}

std::string ValueReader::read_line() {
    if (pos_ >= end_) {
        throw BasicError{error_number::input_past_end, name_ + ": input past end"};
    }
    std::string line;
    while (pos_ < end_ && !at_line_end()) {
        if (line.size() < max_value_length) line += content_[pos_];
        ++pos_;
    }
    skip_line_end();
    return line;
}

RecordFile::RecordFile(const DataDirectory& dir, std::string_view name) : name_(name) {
    std::string file = dir.path(name);
    fd_ = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0 && errno == ENOENT) {
        int created = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (created < 0 && errno != EEXIST) fail(errno, file);
        if (created >= 0) ::close(created);
        fd_ = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    }
    if (fd_ < 0) fail(errno, file);
}

RecordFile::~RecordFile() {
    if (fd_ >= 0) ::close(fd_);
}

RecordFile::Record RecordFile::read(long number) const {
    if (number < 1) throw BasicError{error_number::bad_record_number, "record number below 1"};
    if (number > highest_record_number) {
        throw BasicError{error_number::overflow, "record number above 32767"};
    }
    long window_end = window_first_ + static_cast<long>(window_.size() / record_size);
    bool in_window = window_first_ > 0 && number >= window_first_ && number < window_end;
    if (!in_window) {
        // A short window (the end of the file) is read again, so nothing past it is missed.
        window_.assign(window_records * record_size, 0);
        off_t offset = static_cast<off_t>(number - 1) * static_cast<off_t>(record_size);
        std::size_t got = 0;
        while (got < window_.size()) {
            ssize_t n = ::pread(fd_, window_.data() + got, window_.size() - got,
                                offset + static_cast<off_t>(got));
            if (n < 0) {
                if (errno == EINTR) continue;
                window_.clear();
                window_first_ = 0;
                fail(errno, name_);
            }
            if (n == 0) break;
            got += static_cast<std::size_t>(n);
        }
        // Keep only whole records that came from the file; past its end a record reads as
        // zero bytes, which the window's zero fill already gives for the one asked for.
        std::size_t whole = got / record_size;
        if (whole == 0) {
            Record record{};
            std::copy_n(window_.begin(), record_size, record.begin());
            window_.clear();
            window_first_ = 0;
            return record;
        }
        window_.resize(whole * record_size);
        window_first_ = number;
    }
    Record record{};
    auto from =
        window_.begin() +
        static_cast<std::ptrdiff_t>(static_cast<std::size_t>(number - window_first_) * record_size);
    std::copy_n(from, record_size, record.begin());
    return record;
}

long RecordFile::record_count() const {
    struct stat st {};
    if (::fstat(fd_, &st) != 0) fail(errno, name_);
    return static_cast<long>(st.st_size / static_cast<off_t>(record_size));
}

}  // namespace quirva
