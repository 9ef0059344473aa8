#include "platform/program_launcher.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/directory_lock.hpp"
#include "platform/error.hpp"

namespace quirva {

namespace {
void check_startable(const std::string& file) {
    if (::access(file.c_str(), F_OK) != 0) {
        throw BasicError{error_number::file_not_found, file + ": " + std::strerror(errno)};
    }
    if (::access(file.c_str(), X_OK) != 0) {
        throw BasicError{error_number::file_not_found, file + ": not a program that can be run"};
    }
}
}  // namespace

void ExecLauncher::replace_with(const std::filesystem::path& dir, const std::string& name) {
    std::string file = std::filesystem::absolute(dir / name).string();
    check_startable(file);
    if (before_exec) before_exec();
    // The program started works on the same data directory: it takes the lock over.
    DirectoryLock::pass_on_to_next_program();
    if (::chdir(dir.c_str()) == 0) {
        char* argv[] = {const_cast<char*>(name.c_str()), nullptr};
        ::execv(file.c_str(), argv);
    }
    int err = errno;
    DirectoryLock::keep_from_next_program();
    if (after_failure) after_failure();
    // Whatever kept it from starting (not a program, wrong machine, no permission), the
    // operator sees the program file as not found.
    throw BasicError{error_number::file_not_found, file + ": " + std::strerror(err)};
}

void RecordingLauncher::replace_with(const std::filesystem::path& dir, const std::string& name) {
    std::string file = (dir / name).string();
    check_startable(file);
    started = file;
    throw HandedOver{file};
}

}  // namespace quirva
