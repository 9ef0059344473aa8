#pragma once
// Replacing the running program by another program file of the data directory.
#include <filesystem>
#include <functional>
#include <string>

namespace quirva {

class ProgramLauncher {
public:
    virtual ~ProgramLauncher() = default;
    // Start the program file `name` of directory `dir` in place of this program. Returns only
    // when that was not possible, by raising BasicError 53 (or the number of the failure).
    virtual void replace_with(const std::filesystem::path& dir, const std::string& name) = 0;
};

// The real hand-over: the program file is started by its fixed path, with no shell and no
// PATH search, in the data directory, after `before_exec` has restored the terminal. When
// the start fails, `after_failure` takes the terminal back.
class ExecLauncher : public ProgramLauncher {
public:
    std::function<void()> before_exec;
    std::function<void()> after_failure;
    void replace_with(const std::filesystem::path& dir, const std::string& name) override;
};

// For scripted runs and tests: checks that the file could be started and records the
// hand-over instead of making it; the run then ends.
class RecordingLauncher : public ProgramLauncher {
public:
    std::string started;  // the path handed over to, empty when none
    void replace_with(const std::filesystem::path& dir, const std::string& name) override;
};

// Thrown by a launcher that does not really replace the program: the run ends here.
struct HandedOver {
    std::string path;
};

}  // namespace quirva
