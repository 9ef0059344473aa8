#pragma once
// End-to-end runs of the real quirva binary in a real terminal: tmux, 80x25, detached.
//
//   if (!e2e::tmux_available()) GTEST_SKIP() << "tmux is not installed";
//   e2e::TmuxSession t;                       // fresh data directory, quirva started in it
//   ASSERT_TRUE(t.wait_for_text("THE QUIRVA INVOICE AND STATEMENT PROGRAM"));
//   t.send_keys({"Right", "Enter"});          // tmux key names: Up Down Left Right Enter
//                                             // Escape BSpace Tab F1 C-c ...
//   t.send_text("ACME, Inc.");                // typed literally (UTF-8 allowed)
//   EXPECT_EQ(t.row(6), "...");               // one screen row, 80 columns, UTF-8
//   std::string coloured = t.capture(true);   // with the colours as escape sequences
//   ASSERT_TRUE(t.wait_for_exit());           // quirva ended; a shell prompt follows
//
// Every session has its own tmux server (its own -L socket), its own temporary directory
// (data directory made with `quirva --init`, removed at the end) and is killed by the
// destructor. The binary is $QUIRVA_BINARY, else the build's QUIRVA_BINARY. After quirva
// ends, the pane shows "quirva exited with status N" and runs a plain shell (prompt
// "e2e$ "), so the terminal quirva left behind can be examined (`stty -a`).
//
// Header only, so that any *_test.cpp can use it.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace quirva::e2e {

using namespace std::chrono_literals;

struct CommandResult {
    int status = -1;     // exit status, -1 when it could not run or was killed
    std::string output;  // standard output (standard error is discarded)
};

// Runs a program with arguments (no shell) and collects its standard output. A program
// that leaves something running in the background holding its output (the tmux command
// that starts a server) must be run with `collect_output` false, or this would wait for
// that too.
inline CommandResult run_command(const std::vector<std::string>& argv, bool collect_output = true) {
    CommandResult result;
    int pipe_fds[2];
    if (::pipe2(pipe_fds, O_CLOEXEC) != 0) return result;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    if (collect_output) {
        posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], STDOUT_FILENO);
    } else {
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    }
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = -1;
    int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipe_fds[1]);
    if (rc == 0) {
        char buffer[4096];
        ssize_t n;
        while ((n = ::read(pipe_fds[0], buffer, sizeof buffer)) > 0) {
            result.output.append(buffer, static_cast<std::size_t>(n));
        }
    }
    ::close(pipe_fds[0]);
    if (rc != 0) return result;
    int status = 0;
    ::waitpid(pid, &status, 0);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

inline bool tmux_available() {
    return run_command({"tmux", "-V"}).status == 0;
}

inline std::string quirva_binary() {
    if (const char* env = std::getenv("QUIRVA_BINARY"); env && *env) return env;
#ifdef QUIRVA_BINARY
    return QUIRVA_BINARY;
#else
    return "quirva";
#endif
}

class TmuxSession {
public:
    struct Options {
        std::vector<std::string> arguments;  // more arguments for quirva after --dir DIR
        int columns = 80;
        int rows = 25;
        std::string term = "tmux-256color";  // TERM inside the pane ("screen" for 8 colours)
        std::string locale = "C.UTF-8";      // LC_ALL of quirva ("C" for an ASCII terminal)
        // The quirva program file to run; quirva_binary() when empty.
        std::string binary;
        // Called with the fresh data directory before quirva starts (to add files).
        std::function<void(const std::filesystem::path&)> prepare;
        // A program that runs quirva in the pane in its place (GNU screen: {"screen", ...}),
        // started in the data directory.
        std::vector<std::string> launcher;
    };

    TmuxSession() : TmuxSession(Options{}) {}
    explicit TmuxSession(const Options& options) {
        static std::atomic<int> counter{0};
        std::string id = std::to_string(::getpid()) + "-" + std::to_string(counter++);
        socket_ = "quirva-e2e-" + id;
        char pattern[] = "/tmp/quirva-e2e-XXXXXX";
        if (::mkdtemp(pattern) == nullptr) throw std::runtime_error("no temporary directory");
        root_ = pattern;
        data_ = root_ / "data";
        const std::string binary = options.binary.empty() ? quirva_binary() : options.binary;
        if (run_command({binary, "--init", data_.string()}).status != 0) {
            throw std::runtime_error("quirva --init failed: is " + binary + " built?");
        }
        if (options.prepare) options.prepare(data_);
        {
            std::ofstream conf(root_ / "tmux.conf");
            conf << "set -g status off\n"
                 << "set -g default-terminal '" << options.term << "'\n"
                 << "set -g history-limit 100\n";
        }
        {
            std::ofstream script(root_ / "run.sh");
            // Should the test itself be killed, the session still ends after five minutes.
            script << "(sleep 300; tmux -L '" << socket_ << "' kill-server) >/dev/null 2>&1 &\n"
                   << "cd '" << data_.string() << "'\n"
                   << "export LC_ALL='" << options.locale
                   << "'\n"
                   // This shell has no job control, so the signals of the terminal's keys
                   // (Ctrl-C, Ctrl-backslash) reach it too; it stays to report how the
                   // program ended.
                   << "trap '' INT QUIT\n";
            for (const std::string& a : options.launcher) script << "'" << a << "' ";
            script << "'" << binary << "' --dir '" << data_.string() << "'";
            for (const std::string& a : options.arguments) script << " '" << a << "'";
            script << "\necho \"quirva exited with status $?\"\n"
                   << "PS1='e2e$ ' exec sh\n";
        }
        // The server this starts stays in the background: its output goes nowhere.
        tmux({"-f", (root_ / "tmux.conf").string(), "new-session", "-d", "-s", "e2e", "-x",
              std::to_string(options.columns), "-y", std::to_string(options.rows), "sh",
              (root_ / "run.sh").string()},
             false);
    }
    ~TmuxSession() {
        tmux({"kill-server"});
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }
    TmuxSession(const TmuxSession&) = delete;
    TmuxSession& operator=(const TmuxSession&) = delete;

    const std::filesystem::path& data_dir() const { return data_; }

    // Keys by tmux name, one after another in one go.
    void send_keys(std::initializer_list<std::string> keys) {
        std::vector<std::string> args{"send-keys", "-t", "e2e"};
        args.insert(args.end(), keys.begin(), keys.end());
        tmux(args);
    }
    // Text typed literally.
    void send_text(const std::string& text) { tmux({"send-keys", "-t", "e2e", "-l", text}); }

    // The pane's rows (trailing spaces kept), joined by line feeds; with colours as SGR
    // escape sequences when `with_escapes`.
    std::string capture(bool with_escapes = false) {
        std::vector<std::string> args{"capture-pane", "-p", "-N", "-t", "e2e"};
        if (with_escapes) args.push_back("-e");
        return tmux(args).output;
    }
    std::vector<std::string> rows(bool with_escapes = false) {
        std::vector<std::string> lines;
        std::istringstream in(capture(with_escapes));
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }
    // Row r (1 to 25) as text, "" when the pane has fewer.
    std::string row(int r) {
        auto lines = rows();
        return r >= 1 && r <= static_cast<int>(lines.size())
                   ? lines[static_cast<std::size_t>(r - 1)]
                   : std::string();
    }

    // Waits until the plain capture satisfies `ready`; false on timeout.
    bool wait_until(const std::function<bool(const std::string&)>& ready,
                    std::chrono::milliseconds timeout = 5s) {
        auto end = std::chrono::steady_clock::now() + timeout;
        for (;;) {
            if (ready(capture())) return true;
            if (std::chrono::steady_clock::now() > end) return false;
            std::this_thread::sleep_for(20ms);
        }
    }
    bool wait_for_text(const std::string& text, std::chrono::milliseconds timeout = 5s) {
        return wait_until([&](const std::string& s) { return s.find(text) != std::string::npos; },
                          timeout);
    }
    // Waits until quirva has ended and the shell after it is ready.
    bool wait_for_exit(std::chrono::milliseconds timeout = 5s) {
        return wait_for_text("quirva exited with status", timeout) &&
               wait_for_text("e2e$", timeout);
    }
    // The status quirva ended with, -1 while it runs.
    int exit_status() {
        std::string screen = capture();
        auto at = screen.find("quirva exited with status ");
        if (at == std::string::npos) return -1;
        return std::atoi(screen.c_str() + at + 26);
    }

    // A tmux format of the pane, such as "#{alternate_on}" or "#{cursor_x}".
    std::string format(const std::string& fmt) {
        std::string out = tmux({"display-message", "-p", "-t", "e2e", fmt}).output;
        while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
        return out;
    }
    // The process id of the running quirva (a child of the pane's shell), -1 when none.
    int program_pid() {
        int shell = std::atoi(format("#{pane_pid}").c_str());
        for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
            std::string name = entry.path().filename().string();
            if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) {
                continue;
            }
            std::ifstream stat(entry.path() / "stat");
            std::string line;
            std::getline(stat, line);
            auto close = line.rfind(')');
            if (close == std::string::npos) continue;
            std::istringstream rest(line.substr(close + 2));
            char state;
            int parent = 0;
            rest >> state >> parent;
            if (parent == shell && line.find("(quirva)") != std::string::npos) {
                return std::stoi(name);
            }
        }
        return -1;
    }
    bool send_signal(int sig) {
        int pid = program_pid();
        return pid > 0 && ::kill(pid, sig) == 0;
    }
    void resize(int columns, int rows) {
        tmux({"resize-window", "-t", "e2e", "-x", std::to_string(columns), "-y",
              std::to_string(rows)});
    }
    // Output of the pane from now on is appended to `file` (tmux pipe-pane); stop() ends it.
    void pipe_output_to(const std::filesystem::path& file) {
        tmux({"pipe-pane", "-o", "-t", "e2e", "cat >> '" + file.string() + "'"});
    }
    void stop_piping() { tmux({"pipe-pane", "-t", "e2e"}); }

    // Any tmux command on this session's server.
    CommandResult tmux(const std::vector<std::string>& args, bool collect_output = true) {
        std::vector<std::string> argv{"tmux", "-u", "-L", socket_};
        argv.insert(argv.end(), args.begin(), args.end());
        return run_command(argv, collect_output);
    }

private:
    std::string socket_;
    std::filesystem::path root_;
    std::filesystem::path data_;
};

}  // namespace quirva::e2e
