#include "platform/program_launcher.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/console.hpp"
#include "platform/directory_lock.hpp"
#include "platform/error.hpp"

namespace quirva {

namespace {

// The working directory of the moment, to go back to when a start fails after moving into
// the data directory (the program's paths may be relative).
class WorkingDirectory {
public:
    WorkingDirectory() : fd_(::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {}
    ~WorkingDirectory() {
        if (fd_ >= 0) ::close(fd_);
    }
    WorkingDirectory(const WorkingDirectory&) = delete;
    WorkingDirectory& operator=(const WorkingDirectory&) = delete;
    void go_back() const {
        if (fd_ >= 0 && ::fchdir(fd_) != 0) {
            // Nothing more can be done; the failure to start is what is reported.
        }
    }

private:
    int fd_;
};

void check_startable(const std::string& file) {
    if (::access(file.c_str(), F_OK) != 0) {
        throw BasicError{error_number::file_not_found, file + ": " + std::strerror(errno)};
    }
    if (::access(file.c_str(), X_OK) != 0) {
        throw BasicError{error_number::file_not_found, file + ": not a program that can be run"};
    }
}
}  // namespace

std::filesystem::path own_program_file() {
    std::error_code ec;
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::path("/proc/self/exe") : self;
}

std::string start_own_program(const std::filesystem::path& dir, const std::string& name) {
    standard_output().flush();
    standard_error().flush();
    WorkingDirectory before;
    if (dir != "." && ::chdir(dir.c_str()) != 0) {
        return dir.string() + ": " + std::strerror(errno);
    }
    std::string argv0 = name;
    char* argv[] = {argv0.data(), nullptr};
    std::string failure;
    // The program started works on the same data directory: it takes the lock over.
    DirectoryLock::pass_on_to_next_program();
    // By its own path first, so that the process keeps a name of its own.
    std::error_code ec;
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        ::execv(self.c_str(), argv);
        failure = self.string() + ": " + std::strerror(errno) + "; ";
    }
    // The same file through /proc, even when it has been removed or replaced since.
    ::execv("/proc/self/exe", argv);
    failure += std::string("/proc/self/exe: ") + std::strerror(errno);
    DirectoryLock::keep_from_next_program();
    before.go_back();
    return failure;
}

ProgramFileKind program_file_kind(const std::filesystem::path& file) {
    struct ::stat st {};
    if (::stat(file.c_str(), &st) != 0) {
        return errno == ENOENT || errno == ENOTDIR ? ProgramFileKind::missing
                                                   : ProgramFileKind::not_a_file;
    }
    if (!S_ISREG(st.st_mode)) return ProgramFileKind::not_a_file;
    int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return ProgramFileKind::not_a_file;
    unsigned char head[4] = {};
    ssize_t n = ::read(fd, head, sizeof head);
    ::close(fd);
    if (n >= 2 && ((head[0] == 'M' && head[1] == 'Z') || (head[0] == 'Z' && head[1] == 'M'))) {
        return ProgramFileKind::dos_program;
    }
    if (n >= 2 && head[0] == '#' && head[1] == '!') return ProgramFileKind::script;
    if (n == 4 && head[0] == 0x7f && head[1] == 'E' && head[2] == 'L' && head[3] == 'F') {
        return ProgramFileKind::native_program;
    }
    return ProgramFileKind::other;
}

bool may_run(const std::filesystem::path& file) {
    return ::access(file.c_str(), X_OK) == 0;
}

void ExecLauncher::replace_with(const std::filesystem::path& dir, const std::string& name) {
    std::string file = std::filesystem::absolute(dir / name).string();
    check_startable(file);
    if (before_exec) before_exec();
    // The program started works on the same data directory: it takes the lock over.
    DirectoryLock::pass_on_to_next_program();
    WorkingDirectory before;
    if (::chdir(dir.c_str()) == 0) {
        char* argv[] = {const_cast<char*>(name.c_str()), nullptr};
        ::execv(file.c_str(), argv);
    }
    int err = errno;
    DirectoryLock::keep_from_next_program();
    before.go_back();
    if (after_failure) after_failure();
    // Whatever kept it from starting (not a program, wrong machine, no permission), the
    // operator sees the program file as not found.
    throw BasicError{error_number::file_not_found, file + ": " + std::strerror(err)};
}

void ExecLauncher::replace_with_self(const std::filesystem::path& dir, const std::string& name) {
    if (before_exec) before_exec();
    std::string failure = start_own_program(std::filesystem::absolute(dir), name);
    if (after_failure) after_failure();
    throw BasicError{error_number::file_not_found, failure};
}

void RecordingLauncher::replace_with(const std::filesystem::path& dir, const std::string& name) {
    std::string file = (dir / name).string();
    check_startable(file);
    started = file;
    started_as = name;
    throw HandedOver{file};
}

void RecordingLauncher::replace_with_self(const std::filesystem::path&, const std::string& name) {
    started = own_program_file().string();
    started_as = name;
    throw HandedOver{started};
}

}  // namespace quirva
