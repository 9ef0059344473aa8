#pragma once
// Replacing the running program by another program: a program file of the data directory,
// or this very program file started again under another name.
#include "platform/path.hpp"
#include <functional>
#include <string>

namespace quirva {

class ProgramLauncher {
public:
    virtual ~ProgramLauncher() = default;
    // Start the program file `name` of directory `dir` in place of this program. Returns only
    // when that was not possible, by raising BasicError 53 (or the number of the failure).
    virtual void replace_with(const std::filesystem::path& dir, const std::string& name) = 0;
    // Start the program file this process runs again, in directory `dir`, under the name
    // `name` (which chooses what it does) and with nothing else passed. No file of the data
    // directory is involved. Returns only when that was not possible (BasicError 53).
    virtual void replace_with_self(const std::filesystem::path& dir, const std::string& name) = 0;
};

// The real hand-over: the program file is started by its fixed path, with no shell and no
// PATH search, in the data directory, after `before_exec` has restored the terminal. When
// the start fails, `after_failure` takes the terminal back.
class ExecLauncher : public ProgramLauncher {
public:
    std::function<void()> before_exec;
    std::function<void()> after_failure;
    void replace_with(const std::filesystem::path& dir, const std::string& name) override;
    void replace_with_self(const std::filesystem::path& dir, const std::string& name) override;
};

// For scripted runs and tests: checks that the program could be started and records the
// hand-over instead of making it; the run then ends.
class RecordingLauncher : public ProgramLauncher {
public:
    std::string started;     // the program file handed over to, empty when none
    std::string started_as;  // the name it was started under
    void replace_with(const std::filesystem::path& dir, const std::string& name) override;
    void replace_with_self(const std::filesystem::path& dir, const std::string& name) override;
};

// Thrown by a launcher that does not really replace the program: the run ends here.
struct HandedOver {
    std::string path;
};

// The program file this process runs ("/proc/self/exe" when its path cannot be told).
std::filesystem::path own_program_file();

// Replaces this process by its own program file, started in `dir` (unless it is ".") as
// `name` with no arguments. Returns only when that failed, with the reason.
std::string start_own_program(const std::filesystem::path& dir, const std::string& name);

// What a program file of the data directory is, told by its first bytes.
enum class ProgramFileKind { missing, dos_program, script, native_program, other, not_a_file };
ProgramFileKind program_file_kind(const std::filesystem::path& file);
// Whether this user may run the file (its run permission).
bool may_run(const std::filesystem::path& file);

}  // namespace quirva
