#pragma once
// The quirva binary run as a user runs it, with a time limit, so that a program that hangs
// fails the test instead of stopping it, or left running in the background (a program that
// holds its data directory, one killed at a chosen moment).
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/test_support.hpp"

namespace quirva::testing {

inline std::string quirva_binary() {
    const char* env = std::getenv("QUIRVA_BINARY");
    return env && *env ? env : QUIRVA_BINARY;
}

struct ProgramRun {
    int status = -1;  // exit status; -1 when killed
    bool timed_out = false;
    long peak_memory_kb = 0;  // the largest resident size the program reached
    std::string out;
    std::string err;
};

// Starts quirva with `args`; its standard output and error go to files of `io`. Returns the
// process id.
inline pid_t start_quirva(const std::vector<std::string>& args, const TempDir& io,
                          const std::string& stdin_file = "/dev/null") {
    std::vector<std::string> argv = {"quirva"};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> raw;
    for (auto& a : argv) raw.push_back(a.data());
    raw.push_back(nullptr);
    std::string binary = quirva_binary();
    std::string out = (io.path() / "stdout").string();
    std::string err = (io.path() / "stderr").string();
    pid_t pid = ::fork();
    if (pid == 0) {
        int in_fd = ::open(stdin_file.c_str(), O_RDONLY);
        int out_fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int err_fd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(in_fd, 0);
        ::dup2(out_fd, 1);
        ::dup2(err_fd, 2);
        ::execv(binary.c_str(), raw.data());
        ::_exit(127);
    }
    return pid;
}

// Waits for `pid` up to `limit`; kills it when it takes longer.
inline ProgramRun finish_quirva(pid_t pid, const TempDir& io,
                                std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    ProgramRun run;
    auto deadline = std::chrono::steady_clock::now() + limit;
    int status = 0;
    rusage usage{};
    for (;;) {
        pid_t done = ::wait4(pid, &status, WNOHANG, &usage);
        if (done == pid) break;
        if (std::chrono::steady_clock::now() > deadline) {
            run.timed_out = true;
            ::kill(pid, SIGKILL);
            ::wait4(pid, &status, 0, &usage);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.peak_memory_kb = usage.ru_maxrss;
    run.out = io.read("stdout");
    run.err = io.read("stderr");
    return run;
}

inline ProgramRun run_within(const std::vector<std::string>& args,
                             std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    TempDir io;
    return finish_quirva(start_quirva(args, io), io, limit);
}

// A headless run in `dir` with the keys of `script`; the final screen is in `out`.
inline ProgramRun run_keys(const std::filesystem::path& dir, const std::string& script,
                           std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    TempDir io;
    io.write("keys", script);
    return finish_quirva(
        start_quirva({"--dir", dir.string(), "--keys", (io.path() / "keys").string(), "--printer",
                      "file:" + (dir / "PRINTER.OUT").string()},
                     io),
        io, limit);
}

}  // namespace quirva::testing
