#include "platform/directory_lock.hpp"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/error.hpp"
#include "platform/files.hpp"
#include "platform/first_screen.hpp"

namespace quirva {

namespace {

// The variable through which a program hands its lock to the program replacing it: the
// number of the open lock file, which that program inherits.
constexpr const char* passed_lock_variable = "QUIRVA_DIRECTORY_LOCK_FD";

// The lock this process holds, for the hand-over around exec and the check before each
// durable write.
int held_fd = -1;
std::filesystem::path held_file;

const char* kind_of_mode(mode_t mode) {
    if (S_ISDIR(mode)) return "a directory";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISSOCK(mode)) return "a socket";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    if (S_ISLNK(mode)) return "a symbolic link";
    return "not a regular file";
}

// Before each durable write: the lock file's name still leads to the file this process
// locked. A lock file removed (or replaced) while the program runs would let a second
// program take a lock of its own on a new file of that name.
void check_lock_file() {
    if (held_fd < 0) return;
    struct stat held {};
    struct stat named {};
    if (::fstat(held_fd, &held) == 0 && ::lstat(held_file.c_str(), &named) == 0 &&
        S_ISREG(named.st_mode) && held.st_dev == named.st_dev && held.st_ino == named.st_ino) {
        return;
    }
    BasicError e{error_number::permission_denied,
                 held_file.string() +
                     " was removed or replaced while the program held it: nothing is written",
                 lock_file_name};
    e.message = std::string("The lock file ") + lock_file_name +
                " is gone: nothing was written. Leave, then start again.";
    throw e;
}

void hold(int fd, const std::filesystem::path& file) {
    held_fd = fd;
    held_file = file;
    set_durable_write_check(check_lock_file);
}

std::string user_name() {
    if (passwd* pw = ::getpwuid(::geteuid()); pw != nullptr && pw->pw_name != nullptr) {
        return pw->pw_name;
    }
    return "uid " + std::to_string(::geteuid());
}

std::string host_name() {
    char name[256] = {};
    if (::gethostname(name, sizeof name - 1) != 0) return {};
    return name;
}

bool same_file(int fd, const std::filesystem::path& file) {
    struct stat a {};
    struct stat b {};
    return ::fstat(fd, &a) == 0 && ::stat(file.c_str(), &b) == 0 && a.st_dev == b.st_dev &&
           a.st_ino == b.st_ino;
}

// The lock passed on by the program this one replaced, when it is the lock of `file`.
int passed_lock(const std::filesystem::path& file) {
    const char* text = std::getenv(passed_lock_variable);
    if (text == nullptr) return -1;
    char* end = nullptr;
    long fd = std::strtol(text, &end, 10);
    ::unsetenv(passed_lock_variable);
    if (end == text || *end != '\0' || fd < 0 || fd > 1024) return -1;
    int n = static_cast<int>(fd);
    if (::fcntl(n, F_GETFD) < 0 || !same_file(n, file)) return -1;
    // The same open lock file, so the lock taken on it by the last program is this one's.
    if (::flock(n, LOCK_EX | LOCK_NB) != 0) return -1;
    ::fcntl(n, F_SETFD, FD_CLOEXEC);
    return n;
}

// The lock file's text: the user (when named), the process and the host.
void write_holder(int fd, bool with_user) {
    std::string text = with_user ? "user " + user_name() + "\n" : std::string();
    text += "pid " + std::to_string(::getpid()) + "\nhost " + host_name() + "\n";
    // Written over the old text, then cut to length. Emptying the file first would have ext4
    // take the write for a file's replacement and push it to the disk when the file is
    // closed, which costs a start-up a third of a millisecond.
    ssize_t n = ::pwrite(fd, text.data(), text.size(), 0);
    if (n != static_cast<ssize_t>(text.size())) return;  // a courtesy; the lock holds without it
    struct stat st {};
    if (::fstat(fd, &st) == 0 && st.st_size > static_cast<off_t>(text.size())) {
        (void)::ftruncate(fd, static_cast<off_t>(text.size()));
    }
}

}  // namespace

std::string DirectoryInUse::message() const {
    if (!problem.empty()) return problem;
    std::string text = dir.string() + " is in use by ";
    if (holder.user.empty() && holder.pid == 0) return text + "another program";
    text += holder.user.empty() ? "a user" : "user " + holder.user;
    if (holder.pid != 0) {
        text += " (process " + std::to_string(holder.pid);
        if (!holder.host.empty()) text += " on host " + holder.host;
        text += ")";
    }
    return text;
}

std::string DirectoryInUse::advice() const {
    if (!problem.empty()) return "Remove it; the program makes its lock file itself.";
    return "One program at a time works on a data directory: leave the other one first.";
}

std::optional<LockHolder> read_lock_holder(const std::filesystem::path& dir) {
    std::filesystem::path file = dir / lock_file_name;
    int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return std::nullopt;
    struct stat st {};
    char buffer[1024] = {};
    ssize_t n = 0;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) n = ::read(fd, buffer, sizeof buffer - 1);
    ::close(fd);
    if (n <= 0) return std::nullopt;
    LockHolder holder;
    for (const auto& [key, value] :
         named_lines(std::string_view(buffer, static_cast<std::size_t>(n)), ' ')) {
        if (key == "user") holder.user = value;
        if (key == "host") holder.host = value;
        if (key == "pid") holder.pid = std::strtol(value.c_str(), nullptr, 10);
    }
    if (holder.user.empty() && holder.pid == 0) return std::nullopt;
    return holder;
}

DirectoryLock::DirectoryLock(const std::filesystem::path& dir, HolderName name) {
    std::filesystem::path file = dir / lock_file_name;
    fd_ = passed_lock(file);
    if (fd_ >= 0) {
        hold(fd_, file);
        return;
    }
    // Never through a link: the lock file is the directory's own.
    int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY,
                    0666);
    if (fd < 0 && (errno == EACCES || errno == EROFS || errno == EPERM)) {
        fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
    }
    if (fd < 0) {
        // A link in the lock file's place would let anyone who plants one switch the lock
        // off; the directory is not opened for writing then.
        int err = errno;
        if (err == ELOOP) {
            throw DirectoryInUse{dir, {}, file.string() + " is a symbolic link, not a lock file"};
        }
        // Whatever else stands there (a directory) is no lock file either: going on without
        // the lock would let two programs hand out one number twice.
        struct stat st {};
        if (::lstat(file.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
            throw DirectoryInUse{dir, {},
                                 file.string() + " is " + kind_of_mode(st.st_mode) +
                                     ", not a lock file"};
        }
        why_ = file.string() + ": " + std::strerror(err);
        return;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        throw DirectoryInUse{dir, {},
                             file.string() + " is " + kind_of_mode(st.st_mode) +
                                 ", not a lock file"};
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        int err = errno;
        if (err == EWOULDBLOCK) {
            ::close(fd);
            throw DirectoryInUse{dir, read_lock_holder(dir).value_or(LockHolder{}), {}};
        }
        // A file system without locks: nothing to hold.
        ::close(fd);
        why_ = file.string() + ": " + std::strerror(err);
        no_locks_ = true;
        return;
    }
    fd_ = fd;
    hold(fd_, file);
    if (name == HolderName::after_first_screen) {
        // The user's name goes through the system's user database (a tenth of a millisecond
        // or more, longer with a directory service): the process and host are written at
        // once, the name when the first screen is shown.
        write_holder(fd_, false);
        after_first_screen([fd] {
            if (held_fd == fd) write_holder(fd, true);
        });
    } else {
        write_holder(fd_, true);
    }
}

DirectoryLock::~DirectoryLock() {
    if (fd_ < 0) return;
    if (held_fd == fd_) {
        held_fd = -1;
        set_durable_write_check(nullptr);
    }
    // Closing the file drops the lock; the file stays, since removing it could let two
    // programs lock two different files of the same name.
    ::close(fd_);
}

void DirectoryLock::pass_on_to_next_program() {
    if (held_fd < 0) return;
    ::fcntl(held_fd, F_SETFD, 0);
    ::setenv(passed_lock_variable, std::to_string(held_fd).c_str(), 1);
}

void DirectoryLock::keep_from_next_program() {
    if (held_fd < 0) return;
    ::fcntl(held_fd, F_SETFD, FD_CLOEXEC);
    ::unsetenv(passed_lock_variable);
}

std::unique_ptr<DirectoryLock> lock_for_writing(const DataDirectory& dir, HolderName name) {
    auto lock = std::make_unique<DirectoryLock>(dir.dir(), name);
    if (!lock->held()) return lock;
    try {
        dir.complete_pending_commit();
    } catch (const BasicError&) {
        // The change stays pending: --check reports it, and the next start tries again.
    }
    dir.remove_stale_temporaries();
    return lock;
}

}  // namespace quirva
