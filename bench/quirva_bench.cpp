// quirva_bench: measures quirva's figures, each beside a reference measured in the same run,
// and prints one table. See the Performance section of README.md for what each row means.
//
//   quirva_bench [--quirva PATH] [--minimal PATH] [--baseline FILE] [--update-baseline]
//                [--quick] [--only SECTION]
//
// Every figure comes from public tools and the kernel's own accounting: wait4's rusage of
// child processes, /proc/PID/stat and /proc/PID/status, clock_gettime, pseudo-terminals,
// valgrind's callgrind (instruction counts) and strace (system calls).
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <sqlite3.h>

#include "app/driver.hpp"
#include "app/journal_commands.hpp"
#include "basic/numbers.hpp"
#include "bench/curses_reference.hpp"
#include "bench/paired_rows.hpp"
#include "core/program.hpp"
#include "platform/clock.hpp"
#include "journal/journal_store.hpp"
#include "platform/directory_lock.hpp"
#include "platform/error.hpp"
#include "platform/program_launcher.hpp"
#include "platform/screen.hpp"
#include "platform/terminal/glyphs.hpp"
#include "platform/terminal/reference_model.hpp"
#include "platform/terminal/terminal.hpp"
#include "tests/journal_fill.hpp"
#include "utilities/installation.hpp"

extern char** environ;

namespace fs = std::filesystem;

namespace {

// ---------------------------------------------------------------------------------------
// Processes, clocks and files

double now_ms() {
    timespec t{};
    ::clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

double process_cpu_ms() {
    timespec t{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Median wall time of `work` in microseconds, over many runs in this process.
double median_us(const std::function<void()>& work, int runs = 201) {
    std::vector<double> us;
    for (int i = 0; i < runs; ++i) {
        double start = now_ms();
        work();
        us.push_back((now_ms() - start) * 1000);
    }
    return median(us);
}

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void write_file(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

struct Finished {
    int status = -1;
    double cpu_ms = 0;  // user + system
    long maxrss_kb = 0;
};

double rusage_cpu_ms(const rusage& ru) {
    auto ms = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3;
    };
    return ms(ru.ru_utime) + ms(ru.ru_stime);
}

// Runs argv (no shell) with standard input from /dev/null and standard output and error to
// the given files; returns the kernel's accounting of the finished child.
Finished run_process(const std::vector<std::string>& argv, const std::string& out = "/dev/null",
                     const std::string& err = "/dev/null") {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = -1;
    Finished f;
    int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return f;
    int status = 0;
    rusage ru{};
    ::wait4(pid, &status, 0, &ru);
    f.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    f.cpu_ms = rusage_cpu_ms(ru);
    f.maxrss_kb = ru.ru_maxrss;
    return f;
}

bool have_program(const std::string& name) {
    return run_process({"sh", "-c", "command -v " + name}).status == 0;
}

// ---------------------------------------------------------------------------------------
// Pseudo-terminals

struct PtyChild {
    pid_t pid = -1;
    int master = -1;
};

void terminal_environment() {
    ::setenv("TERM", "xterm-256color", 1);
    ::setenv("LC_ALL", "C.UTF-8", 1);
    ::unsetenv("QUIRVA_PRINTER");
}

// Starts `body` in a child whose controlling terminal is a new 80x25 pty.
PtyChild start_in_pty(const std::function<void()>& body) {
    PtyChild c;
    winsize ws{};
    ws.ws_row = 25;
    ws.ws_col = 80;
    c.pid = ::forkpty(&c.master, nullptr, nullptr, &ws);
    if (c.pid == 0) {
        terminal_environment();
        body();
        ::_exit(127);
    }
    if (c.pid > 0) ::fcntl(c.master, F_SETFL, ::fcntl(c.master, F_GETFL) | O_NONBLOCK);
    return c;
}

PtyChild exec_in_pty(const std::vector<std::string>& argv) {
    return start_in_pty([&] {
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        ::execvp(args[0], args.data());
    });
}

// Reads what the terminal received until it has been quiet for `quiet_ms` (or `limit_ms`
// passed); `last_byte_ms` gets the time the last byte arrived.
std::string drain(int master, double quiet_ms, double limit_ms = 10000,
                  double* last_byte_ms = nullptr) {
    std::string got;
    double start = now_ms();
    double last = start;
    for (;;) {
        double t = now_ms();
        if (t - last >= quiet_ms || t - start >= limit_ms) break;
        pollfd p{master, POLLIN, 0};
        int wait = static_cast<int>(std::max(1.0, quiet_ms - (t - last)));
        if (::poll(&p, 1, wait) <= 0) continue;
        char buffer[65536];
        ssize_t n = ::read(master, buffer, sizeof buffer);
        if (n > 0) {
            got.append(buffer, static_cast<std::size_t>(n));
            last = now_ms();
            if (last_byte_ms) *last_byte_ms = last;
        } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
            break;  // the child closed its side
        }
    }
    return got;
}

// Waits until the pty has shown `text` (plain bytes of the stream), then until it is quiet.
std::string drain_until(int master, const std::string& text, double quiet_ms = 200) {
    std::string got;
    double start = now_ms();
    while (got.find(text) == std::string::npos && now_ms() - start < 10000) {
        got += drain(master, 50, 200);
    }
    return got + drain(master, quiet_ms);
}

void send(int master, const std::string& bytes) {
    if (::write(master, bytes.data(), bytes.size()) < 0) std::perror("write to pty");
}

Finished stop(PtyChild& c) {
    Finished f;
    if (c.pid <= 0) return f;
    ::kill(c.pid, SIGTERM);
    int status = 0;
    rusage ru{};
    for (int i = 0; i < 500; ++i) {
        drain(c.master, 1, 5);
        pid_t r = ::wait4(c.pid, &status, WNOHANG, &ru);
        if (r == c.pid) break;
        if (i == 499) {
            ::kill(c.pid, SIGKILL);
            ::wait4(c.pid, &status, 0, &ru);
        }
    }
    ::close(c.master);
    f.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    f.cpu_ms = rusage_cpu_ms(ru);
    f.maxrss_kb = ru.ru_maxrss;
    c.pid = -1;
    return f;
}

// CPU ticks (utime + stime) and context switches (voluntary + involuntary) of a process.
struct ProcessCounters {
    long ticks = 0;
    long switches = 0;
};

ProcessCounters counters_of(pid_t pid) {
    ProcessCounters pc;
    std::string stat = read_file("/proc/" + std::to_string(pid) + "/stat");
    auto close = stat.rfind(')');
    if (close != std::string::npos) {
        std::istringstream rest(stat.substr(close + 2));
        std::string field;
        // Fields after the name: state(3) ... utime(14) stime(15).
        for (int i = 3; i <= 15 && rest >> field; ++i) {
            if (i == 14 || i == 15) pc.ticks += std::atol(field.c_str());
        }
    }
    std::istringstream status(read_file("/proc/" + std::to_string(pid) + "/status"));
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("voluntary_ctxt_switches:", 0) == 0 ||
            line.rfind("nonvoluntary_ctxt_switches:", 0) == 0) {
            pc.switches += std::atol(line.substr(line.find(':') + 1).c_str());
        }
    }
    return pc;
}

// ---------------------------------------------------------------------------------------
// The table

struct Row {
    std::string figure;
    std::string value;
    std::string reference;
    std::string ratio;
    std::string goal;
    std::string verdict;  // "yes", "NO" or "" when the goal is not a ratio
};

std::vector<Row> table;
std::vector<std::vector<std::string>> terminal_table;

std::string fixed(double v, int decimals) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, v);
    return buffer;
}

std::string with_unit(double v, const std::string& unit, int decimals = 2) {
    return fixed(v, decimals) + " " + unit;
}

std::string ratio_text(double value, double reference) {
    if (reference <= 0) return value <= 0 ? "=" : "inf";
    return fixed(value / reference, 2) + "x";
}

void add_row(const std::string& figure, double value, const std::string& unit, double reference,
             const std::string& ref_name, double goal_ratio, int decimals = 2) {
    Row r{figure,
          with_unit(value, unit, decimals),
          with_unit(reference, unit, decimals) + " " + ref_name,
          ratio_text(value, reference),
          goal_ratio > 0
              ? "<= " + fixed(goal_ratio, goal_ratio * 10 == std::floor(goal_ratio * 10) ? 1 : 2) +
                    "x"
              : "",
          ""};
    if (goal_ratio > 0) {
        r.verdict = (reference > 0 ? value / reference <= goal_ratio : value <= 0) ? "yes" : "NO";
    }
    table.push_back(r);
}

// A row whose goal is a limit on the value itself; the reference is shown beside it.
void add_limit_row(const std::string& figure, double value, const std::string& unit,
                   double reference, const std::string& ref_name, double limit, int decimals) {
    table.push_back({figure, with_unit(value, unit, decimals),
                     with_unit(reference, unit, decimals) + " " + ref_name,
                     ratio_text(value, reference), "<= " + fixed(limit, 0) + " " + unit,
                     value <= limit ? "yes" : "NO"});
}

void print_table() {
    std::array<std::size_t, 6> width{6, 5, 9, 5, 4, 3};
    const Row head{"figure", "value", "reference", "ratio", "goal", "met"};
    auto fit = [&](const Row& r) {
        width[0] = std::max(width[0], r.figure.size());
        width[1] = std::max(width[1], r.value.size());
        width[2] = std::max(width[2], r.reference.size());
        width[3] = std::max(width[3], r.ratio.size());
        width[4] = std::max(width[4], r.goal.size());
        width[5] = std::max(width[5], r.verdict.size());
    };
    fit(head);
    for (const Row& r : table) fit(r);
    auto line = [&](const Row& r) {
        auto cell = [](const std::string& s, std::size_t w, bool right) {
            std::string pad(w > s.size() ? w - s.size() : 0, ' ');
            return right ? pad + s : s + pad;
        };
        std::cout << "| " << cell(r.figure, width[0], false) << " | "
                  << cell(r.value, width[1], true) << " | " << cell(r.reference, width[2], false)
                  << " | " << cell(r.ratio, width[3], true) << " | "
                  << cell(r.goal, width[4], false) << " | " << cell(r.verdict, width[5], false)
                  << " |\n";
    };
    std::cout << "\n";
    line(head);
    std::cout << "|";
    for (std::size_t w : width) std::cout << std::string(w + 2, '-') << "|";
    std::cout << "\n";
    for (const Row& r : table) line(r);
    std::cout << std::flush;
}

// ---------------------------------------------------------------------------------------
// Data directories and key scripts

struct Paths {
    std::string quirva;
    std::string minimal;
    fs::path work;
    fs::path demo;     // `quirva --demo`
    fs::path records;  // the demo with a CUST1 of 1000 records
    fs::path ordered;  // ... whose codes are in code order
    fs::path random;   // ... in a random order
};

// A CUST1 of 1000 records: record i has the code CUST followed by code_number(i) in 4 digits.
std::string thousand_records(const std::function<int(int)>& code_number) {
    std::string out;
    auto field = [](std::string s, std::size_t width) {
        s.resize(width, ' ');
        return s;
    };
    for (int i = 1; i <= 1000; ++i) {
        int k = code_number(i);
        char code[32];
        std::snprintf(code, sizeof code, "CUST%04d", k);
        out += field(code, 18);
        out += field("CUSTOMER NUMBER " + std::to_string(i), 25);
        out += field(std::to_string(i) + " MAIN STREET", 25);
        out += field("SPRINGFIELD, IL", 25);
        out += field("", 25);
        out += field("62701", 9);
    }
    return out;
}

std::string repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

// Keys of the headless runs (the script syntax of `quirva --keys`).
namespace script {
const std::string to_main_menu = "<Enter>";
const std::string to_entry_form = to_main_menu + "<Enter>";  // item 1, an invoice
// Line entry: slot 1's quantity, then the description is being typed.
const std::string to_description = to_entry_form + "<Right><Right><Enter>1<Enter>";
// One line item, the totals and the ship-to question: the address menu.
const std::string to_address_menu =
    to_entry_form + "<Right><Right><Enter>1<Enter>WIDGET<Enter>2.50<Enter><Enter>M<Enter>" +
    "<Enter><Enter><Enter>";
// Record 1 of the home file as the address, the confirmation, then copies and pages.
std::string print_copies(int copies) {
    return to_address_menu + "<Enter>1<Enter><Enter><Enter>" + std::to_string(copies) +
           "<Enter><Enter><Enter>";
}
// A series print in code order of records 1 to `last`.
std::string series(int last) {
    return to_address_menu + "<Right><Right><Right><Right><Enter><Enter><Enter>1<Enter>" +
           std::to_string(last) + "<Enter><Enter><Enter>Y<Enter><Enter>";
}
// " View/Sel ", sorted, records 1 to 1000, first page, Esc: back at the address menu.
const std::string sorted_list = "<Right><Right><Enter><Enter>2<Enter>1<Enter>1000<Enter><Esc>";
// " Srch/Prt " for a code that no record has: all 1000 records are read.
const std::string full_search = "<Right><Enter><Enter>ZZZZ<Enter>1<Enter><Enter>";
}  // namespace script

fs::path write_script(const Paths& p, const std::string& name, const std::string& keys) {
    fs::path file = p.work / (name + ".keys");
    write_file(file, keys);
    return file;
}

Finished headless(const Paths& p, const fs::path& dir, const fs::path& keys,
                  const std::string& printer = "file:/dev/null") {
    return run_process(
        {p.quirva, "--dir", dir.string(), "--keys", keys.string(), "--printer", printer});
}

// Median CPU of headless runs of two scripts, alternated so that drift hits both alike.
std::pair<double, double> paired_cpu(const Paths& p, const fs::path& dir, const fs::path& a,
                                     const fs::path& b, int runs,
                                     const std::function<void()>& before_each = {},
                                     const std::string& printer = "file:/dev/null") {
    std::vector<double> ca, cb;
    for (int i = 0; i < runs; ++i) {
        if (before_each) before_each();
        ca.push_back(headless(p, dir, a, printer).cpu_ms);
        if (before_each) before_each();
        cb.push_back(headless(p, dir, b, printer).cpu_ms);
    }
    return {median(ca), median(cb)};
}

// ---------------------------------------------------------------------------------------
// Idle

void bench_idle(const Paths& p, double seconds) {
    std::vector<std::string> program{p.quirva, "--dir", p.demo.string(), "--printer",
                                     "file:/dev/null"};
    PtyChild menu = exec_in_pty(program);
    PtyChild prompt = exec_in_pty(program);
    PtyChild cat = exec_in_pty({"cat"});
    drain_until(menu.master, "INVOICE AND STATEMENT");
    send(menu.master, "\r");
    drain_until(menu.master, "Invoice");
    drain_until(prompt.master, "INVOICE AND STATEMENT");
    send(prompt.master, "\r");
    drain_until(prompt.master, "Invoice");
    send(prompt.master, "\r");
    drain_until(prompt.master, "Main Menu");
    send(prompt.master, "\x1b[C\r");  // " Date/Term ": the date is asked
    drain_until(prompt.master, "Enter Date as");
    drain(cat.master, 100);

    PtyChild* all[] = {&menu, &prompt, &cat};
    ProcessCounters before[3], after[3];
    std::size_t bytes[3] = {};
    for (int i = 0; i < 3; ++i) before[i] = counters_of(all[i]->pid);
    double end = now_ms() + seconds * 1000;
    while (now_ms() < end) {
        pollfd fds[3];
        for (int i = 0; i < 3; ++i) fds[i] = {all[i]->master, POLLIN, 0};
        ::poll(fds, 3, static_cast<int>(std::max(1.0, end - now_ms())));
        for (int i = 0; i < 3; ++i) {
            if (fds[i].revents & POLLIN) {
                char buffer[4096];
                ssize_t n = ::read(all[i]->master, buffer, sizeof buffer);
                if (n > 0) bytes[i] += static_cast<std::size_t>(n);
            }
        }
    }
    for (int i = 0; i < 3; ++i) after[i] = counters_of(all[i]->pid);
    const double tick_ms = 1000.0 / static_cast<double>(::sysconf(_SC_CLK_TCK));
    auto cpu = [&](int i) {
        return static_cast<double>(after[i].ticks - before[i].ticks) * tick_ms;
    };
    auto wakes = [&](int i) { return static_cast<double>(after[i].switches - before[i].switches); };
    std::string span = fixed(seconds, 0) + " s";
    add_row("idle at main menu: CPU over " + span, cpu(0), "ms", cpu(2), "(cat)", 1.0, 0);
    add_row("idle at main menu: wake-ups over " + span, wakes(0), "", wakes(2), "(cat)", 1.0, 0);
    add_row("idle at date prompt: CPU over " + span, cpu(1), "ms", cpu(2), "(cat)", 1.0, 0);
    add_row("idle at date prompt: wake-ups over " + span, wakes(1), "", wakes(2), "(cat)", 1.0, 0);
    if (bytes[0] + bytes[1] > 0) {
        add_row("idle: bytes written while idle", static_cast<double>(bytes[0] + bytes[1]), "B",
                static_cast<double>(bytes[2]), "(cat)", 1.0, 0);
    }
    for (PtyChild* c : all) stop(*c);
}

// ---------------------------------------------------------------------------------------
// Terminal bytes

constexpr std::size_t snapshot_bytes = quirva::Screen::rows * quirva::Screen::cols * 2 + 3;

// The keyboard of the recorded program: at each wait for a key the screen is presented,
// then its cells go to the bench through a pipe, so the bench knows which bytes belong to
// which picture.
class SnapshotKeys : public quirva::KeySource {
public:
    SnapshotKeys(quirva::TerminalFrontEnd& terminal, const quirva::Screen& screen, int fd)
        : terminal_(terminal), screen_(screen), fd_(fd) {}
    quirva::Key wait_key() override {
        terminal_.present();
        std::string bytes;
        for (int r = 1; r <= quirva::Screen::rows; ++r) {
            for (int c = 1; c <= quirva::Screen::cols; ++c) {
                bytes += static_cast<char>(screen_.cell(r, c).ch);
                bytes += static_cast<char>(screen_.cell(r, c).attr);
            }
        }
        bytes += static_cast<char>(screen_.cursor_row());
        bytes += static_cast<char>(screen_.cursor_col());
        bytes += static_cast<char>(screen_.cursor_shown() ? 1 : 0);
        if (::write(fd_, bytes.data(), bytes.size()) < 0) ::_exit(3);
        return terminal_.wait_key();
    }
    quirva::Key read_key_now() override { return terminal_.read_key_now(); }
    void flush() override { terminal_.flush(); }
    void pause(int milliseconds) override { terminal_.pause(milliseconds); }

private:
    quirva::TerminalFrontEnd& terminal_;
    const quirva::Screen& screen_;
    int fd_;
};

// The recorded program: quirva's own code on the pty, run inside the bench's child. Once
// curses has taken the terminal it says so on `ready_fd` and waits for a byte on `go_fd`,
// so that the bytes of the opening screen are told apart from curses' own set-up.
[[noreturn]] void run_recorded_program(const fs::path& dir, int snapshot_fd, int ready_fd,
                                       int go_fd) {
    quirva::Screen screen;
    quirva::SystemClock clock;
    quirva::RecordingLauncher launcher;
    auto port = quirva::make_printer_port("file:/dev/null");
    {
        quirva::TerminalFrontEnd terminal(screen);
        char byte = 'r';
        if (::write(ready_fd, &byte, 1) != 1 || ::read(go_fd, &byte, 1) != 1) ::_exit(3);
        SnapshotKeys keys(terminal, screen, snapshot_fd);
        quirva::Program program(
            quirva::Services{screen, keys, *port, quirva::DataDirectory(dir), clock, launcher});
        try {
            quirva::run_program(program);
        } catch (...) {
        }
    }
    ::_exit(0);
}

std::optional<quirva::Picture> read_snapshot(int fd, int timeout_ms = 5000) {
    std::string bytes;
    double start = now_ms();
    while (bytes.size() < snapshot_bytes && now_ms() - start < timeout_ms) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 20) <= 0) continue;
        char buffer[snapshot_bytes];
        ssize_t n = ::read(fd, buffer, snapshot_bytes - bytes.size());
        if (n <= 0) break;
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
    if (bytes.size() < snapshot_bytes) return std::nullopt;
    if (const char* dump = std::getenv("QUIRVA_BENCH_PICTURES")) {
        std::ofstream(dump, std::ios::app | std::ios::binary) << bytes;
    }
    quirva::Picture s;
    for (std::size_t i = 0; i < s.cells.size(); ++i) {
        s.cells[i].ch = static_cast<std::uint8_t>(bytes[2 * i]);
        s.cells[i].attr = static_cast<std::uint8_t>(bytes[2 * i + 1]);
    }
    s.cursor_row = std::clamp<int>(static_cast<unsigned char>(bytes[snapshot_bytes - 3]), 1,
                                   quirva::Screen::rows) -
                   1;
    s.cursor_col = std::clamp<int>(static_cast<unsigned char>(bytes[snapshot_bytes - 2]), 1,
                                   quirva::Screen::cols) -
                   1;
    s.cursor_shown = bytes[snapshot_bytes - 1] != 0;
    return s;
}

// The terminal types of the terminal-bytes table.
const std::vector<std::string> terminal_types = {"xterm-256color", "tmux-256color", "screen",
                                                 "linux"};

// The measured steps, in the order they are taken.
const std::vector<std::string> terminal_steps = {
    "opening screen",         "main-menu move",  "main menu to entry form",
    "bar-menu move",          "typed character", "full repaint of entry form",
    "record list: next page",
};

// Bytes of one step: quirva's (what the pty received), the reference model's, ncurses'.
struct StepBytes {
    double quirva = -1, model = -1, curses = -1;
};
using TerminalColumn = std::map<std::string, StepBytes>;

// Terminal key bytes of a key script (`quirva --keys` syntax), one entry per key.
std::vector<std::string> terminal_keys(const std::string& keys) {
    static const std::map<std::string, std::string> named = {
        {"<Enter>", "\r"},     {"<Esc>", "\x1b"},    {"<Up>", "\x1b[A"},      {"<Down>", "\x1b[B"},
        {"<Right>", "\x1b[C"}, {"<Left>", "\x1b[D"}, {"<Backspace>", "\x7f"},
    };
    std::vector<std::string> out;
    for (std::size_t i = 0; i < keys.size();) {
        if (keys[i] == '<') {
            auto close = keys.find('>', i);
            auto it = named.find(keys.substr(i, close - i + 1));
            if (close != std::string::npos && it != named.end()) {
                out.push_back(it->second);
                i = close + 1;
                continue;
            }
        }
        out.push_back(std::string(1, keys[i]));
        ++i;
    }
    return out;
}

// quirva on a pty of the given terminal type, with the reference model and ncurses fed
// the same pictures.
class TerminalSession {
public:
    TerminalSession(const Paths& p, const std::string& type, TerminalColumn& column)
        : column_(column), curses_(type) {
        quirva::TerminalCaps caps;
        if (!quirva::TerminalCaps::for_type(type, caps)) return;
        model_.emplace(caps, quirva::Charset::utf8);
        int snap_pipe[2], ready_pipe[2], go_pipe[2];
        if (::pipe(snap_pipe) != 0 || ::pipe(ready_pipe) != 0 || ::pipe(go_pipe) != 0) return;
        fs::path dir = p.records;
        child_ = start_in_pty([&] {
            ::setenv("TERM", type.c_str(), 1);
            ::close(snap_pipe[0]);
            ::close(ready_pipe[0]);
            ::close(go_pipe[1]);
            run_recorded_program(dir, snap_pipe[1], ready_pipe[1], go_pipe[0]);
        });
        ::close(snap_pipe[1]);
        ::close(ready_pipe[1]);
        ::close(go_pipe[0]);
        snaps_ = snap_pipe[0];
        ready_ = ready_pipe[0];
        go_ = go_pipe[1];
        char byte = 0;
        pollfd ready{ready_, POLLIN, 0};
        if (::poll(&ready, 1, 5000) <= 0 || ::read(ready_, &byte, 1) != 1) return;
        drain(child_.master, 100);  // curses' own set-up
        if (::write(go_, &byte, 1) != 1) return;
        current_ = read_snapshot(snaps_);
        if (!current_) return;
        record("opening screen", {static_cast<double>(drain(child_.master, 150).size()),
                                  static_cast<double>(model_->repaint(*current_)),
                                  static_cast<double>(curses_.repaint(*current_))});
    }
    ~TerminalSession() {
        stop(child_);
        for (int fd : {snaps_, ready_, go_}) {
            if (fd >= 0) ::close(fd);
        }
    }

    // One key: the bytes the terminal got for it, and the references' bytes for every
    // picture the program waited at (normally one).
    void step(const std::string& key, const std::string& name = "") {
        if (!current_) return;
        send(child_.master, key);
        std::optional<quirva::Picture> next = read_snapshot(snaps_);
        if (!next) {
            current_.reset();
            return;
        }
        StepBytes b{0, 0, 0};
        for (;;) {
            b.model += static_cast<double>(model_->change(*current_, *next));
            b.curses += static_cast<double>(curses_.change(*next));
            current_ = next;
            next = read_snapshot(snaps_, 100);
            if (!next) break;
        }
        b.quirva = static_cast<double>(drain(child_.master, 100).size());
        if (!name.empty()) record(name, b);
    }
    void keys(const std::string& script) {
        for (const std::string& k : terminal_keys(script)) step(k);
    }
    // A full repaint: the terminal too small for a moment, then 80x25 again.
    void repaint(const std::string& name) {
        if (!current_) return;
        winsize small{};
        small.ws_row = 25;
        small.ws_col = 79;
        ::ioctl(child_.master, TIOCSWINSZ, &small);
        drain(child_.master, 300);
        winsize full{};
        full.ws_row = 25;
        full.ws_col = 80;
        ::ioctl(child_.master, TIOCSWINSZ, &full);
        record(name, {static_cast<double>(drain(child_.master, 300).size()),
                      static_cast<double>(model_->repaint(*current_)),
                      static_cast<double>(curses_.repaint(*current_))});
    }

private:
    void record(const std::string& name, const StepBytes& b) { column_[name] = b; }

    TerminalColumn& column_;
    CursesReference curses_;
    std::optional<quirva::ReferenceModel> model_;
    PtyChild child_;
    int snaps_ = -1, ready_ = -1, go_ = -1;
    std::optional<quirva::Picture> current_;
};

TerminalColumn terminal_bytes_under(const Paths& p, const std::string& type) {
    TerminalColumn column;
    {
        TerminalSession s(p, type, column);
        s.step("\r");  // the main menu
        s.step("\x1b[B", "main-menu move");
        s.step("\x1b[A");
        s.step("\r", "main menu to entry form");  // item 1: an invoice
        s.step("\x1b[C", "bar-menu move");
        s.step("\r");  // " Date/Term ": the date is asked
        s.step("F", "typed character");
        s.repaint("full repaint of entry form");
    }
    {
        // A code-ordered list of records 1 to 1000 from the address menu: its first page is
        // shown, and any key shows the next.
        TerminalSession s(p, type, column);
        s.keys(script::to_address_menu);
        s.keys("<Right><Right><Enter><Enter>2<Enter>1<Enter>1000<Enter>");
        s.step(" ", "record list: next page");
    }
    return column;
}

void bench_terminal_bytes(const Paths& p) {
    std::map<std::string, TerminalColumn> columns;
    for (const std::string& type : terminal_types) {
        std::cout << "  " << type << std::endl;
        columns[type] = terminal_bytes_under(p, type);
    }
    terminal_environment();
    // One row per step in the main table: met when every terminal meets both goals.
    for (const std::string& name : terminal_steps) {
        double worst_model = 0, worst_curses = 0;
        bool all = true;
        std::string value, reference;
        for (const std::string& type : terminal_types) {
            auto it = columns[type].find(name);
            if (it == columns[type].end() || it->second.quirva < 0) {
                all = false;
                continue;
            }
            const StepBytes& b = it->second;
            worst_model = std::max(worst_model, b.model > 0 ? b.quirva / b.model : b.quirva);
            worst_curses = std::max(worst_curses, b.curses > 0 ? b.quirva / b.curses : b.quirva);
        }
        Row r{"terminal bytes: " + name + " (4 terminals)",
              all ? "see table" : "failed",
              "model, ncurses",
              fixed(worst_model, 2) + "x, " + fixed(worst_curses, 2) + "x",
              "<= 1.1x model, <= 1.0x ncurses",
              all && worst_model <= 1.1 && worst_curses <= 1.0 ? "yes" : "NO"};
        table.push_back(r);
    }
    terminal_table.clear();
    for (const std::string& name : terminal_steps) {
        std::vector<std::string> cells{name};
        for (const std::string& type : terminal_types) {
            auto it = columns[type].find(name);
            if (it == columns[type].end() || it->second.quirva < 0) {
                cells.push_back("failed");
                continue;
            }
            const StepBytes& b = it->second;
            cells.push_back(fixed(b.quirva, 0) + " / " + fixed(b.model, 0) + " / " +
                            fixed(b.curses, 0));
        }
        terminal_table.push_back(cells);
    }
}

void print_terminal_table() {
    if (terminal_table.empty()) return;
    std::vector<std::string> head{"terminal bytes (quirva / model / ncurses)"};
    for (const std::string& t : terminal_types) head.push_back(t);
    std::vector<std::size_t> width(head.size(), 0);
    for (std::size_t i = 0; i < head.size(); ++i) width[i] = head[i].size();
    for (const auto& row : terminal_table) {
        for (std::size_t i = 0; i < row.size() && i < width.size(); ++i) {
            width[i] = std::max(width[i], row[i].size());
        }
    }
    auto line = [&](const std::vector<std::string>& row) {
        std::cout << "|";
        for (std::size_t i = 0; i < width.size(); ++i) {
            std::string s = i < row.size() ? row[i] : "";
            std::string pad(width[i] - s.size(), ' ');
            std::cout << " " << (i == 0 ? s + pad : pad + s) << " |";
        }
        std::cout << "\n";
    };
    std::cout << "\n";
    line(head);
    std::cout << "|";
    for (std::size_t w : width) std::cout << std::string(w + 2, '-') << "|";
    std::cout << "\n";
    for (const auto& row : terminal_table) line(row);
}

// ---------------------------------------------------------------------------------------
// Key to finished screen in tmux

// A tmux server of the bench's own (its own socket, no configuration file), one 80x25
// session running quirva, whose output is logged, and a window for replaying what it
// wrote. Both sides start with one `tmux send-keys`, and what each pane shows is read with
// capture-pane, polled: both are measured the same way.
class TmuxBench {
public:
    TmuxBench(const Paths& p, const fs::path& dir) : p_(p) {
        socket_ = "quirva-bench-" + std::to_string(::getpid());
        log_ = p.work / "tmux-pane.out";
        fs::remove(log_);
        for (int attempt = 0; attempt < 3 && !ok_; ++attempt) {
            if (attempt > 0) tmux({"kill-server"});
            ok_ =
                tmux({"-f", "/dev/null", "start-server", ";", "set", "-g", "default-terminal",
                      "tmux-256color", ";", "new-session", "-d", "-s", "q", "-x", "80", "-y", "25",
                      // A moment's wait, so that every byte of quirva's goes into the log.
                      "sleep 0.3; exec " + p.quirva + " --dir " + dir.string() +
                          " --printer file:/dev/null"});
        }
        ok_ = ok_ && tmux({"pipe-pane", "-O", "-t", "q:0", "cat >> " + log_.string()});
        if (ok_) ok_ = wait_for("q:0", "INVOICE AND STATEMENT");
        settle("q:0");
    }
    ~TmuxBench() { tmux({"kill-server"}); }
    bool ok() const { return ok_; }

    void keys(const std::string& script) {
        for (const std::string& k : terminal_keys(script)) {
            send_bytes("q:0", k);
            settle("q:0");
        }
    }
    // One key: milliseconds until the pane showed its finished screen; and the same for a
    // window that shows the picture from before the key and, at a key, writes the bytes
    // quirva wrote for it.
    std::pair<double, double> measure(const std::string& key) {
        std::size_t before = file_size(log_);
        std::string shown_before = capture("q:0");
        double quirva_ms = timed("q:0", [&] { send_bytes("q:0", key); });
        std::string all = read_file(log_);
        before = std::min(before, all.size());
        const fs::path earlier = p_.work / "replay-before.out";
        const fs::path step = p_.work / "replay-step.out";
        write_file(earlier, all.substr(0, before));
        write_file(step, all.substr(before));
        tmux({"new-window", "-d", "-t", "q:1",
              "stty raw -echo; cat " + earlier.string() + "; head -c 1 >/dev/null; cat " +
                  step.string() + "; exec cat >/dev/null"});
        settle("q:1");
        if (capture("q:1") != shown_before) return {quirva_ms, -1};
        double replay_ms = timed("q:1", [&] { send_bytes("q:1", " "); });
        tmux({"kill-window", "-t", "q:1"});
        return {quirva_ms, replay_ms};
    }

private:
    bool tmux(std::vector<std::string> args) {
        args.insert(args.begin(), {"tmux", "-L", socket_});
        return run_process(args).status == 0;
    }
    std::string capture(const std::string& target) {
        fs::path out = p_.work / "tmux-capture.txt";
        run_process({"tmux", "-L", socket_, "capture-pane", "-p", "-e", "-t", target},
                    out.string());
        return read_file(out);
    }
    static std::size_t file_size(const fs::path& f) {
        std::error_code ec;
        auto n = fs::file_size(f, ec);
        return ec ? 0 : static_cast<std::size_t>(n);
    }
    // Bytes typed into a pane by a tmux client, as a key press arrives; one client per
    // 2000 bytes, which keeps each command within what a client may send its server.
    void send_bytes(const std::string& target, const std::string& bytes) {
        for (std::size_t from = 0; from < bytes.size(); from += 2000) {
            std::vector<std::string> args{"send-keys", "-t", target, "-H"};
            for (std::size_t i = from; i < std::min(bytes.size(), from + 2000); ++i) {
                char hex[4];
                std::snprintf(hex, sizeof hex, "%02x", static_cast<unsigned char>(bytes[i]));
                args.push_back(hex);
            }
            tmux(args);
        }
    }
    bool wait_for(const std::string& target, const std::string& text) {
        double start = now_ms();
        while (now_ms() - start < 10000) {
            if (capture(target).find(text) != std::string::npos) return true;
        }
        return false;
    }
    // Until the pane has not changed for 150 ms.
    void settle(const std::string& target) {
        std::string last = capture(target);
        double since = now_ms();
        double start = since;
        while (now_ms() - since < 150 && now_ms() - start < 10000) {
            std::string now = capture(target);
            if (now != last) {
                last = now;
                since = now_ms();
            }
        }
    }
    // Starts `action`, polls the pane until it has been still for 150 ms, and returns when
    // (from the start) the pane first showed its final picture.
    double timed(const std::string& target, const std::function<void()>& action) {
        std::vector<std::pair<double, std::string>> seen;
        double start = now_ms();
        action();
        double still_since = now_ms();
        while (now_ms() - still_since < 150 && now_ms() - start < 10000) {
            std::string now = capture(target);
            double t = now_ms() - start;
            if (seen.empty() || now != seen.back().second) {
                seen.emplace_back(t, now);
                still_since = now_ms();
            }
        }
        if (seen.empty()) return -1;
        const std::string& last = seen.back().second;
        for (const auto& [t, picture] : seen) {
            if (picture == last) return t;
        }
        return -1;
    }

    const Paths& p_;
    std::string socket_;
    fs::path log_;
    bool ok_ = false;
};

void bench_key_to_screen(const Paths& p) {
    if (!have_program("tmux")) {
        table.push_back({"key to screen in tmux", "tmux is not installed", "", "", "", ""});
        return;
    }
    struct Case {
        std::string name;
        fs::path dir;
        std::string before, key;
    };
    const Case cases[] = {
        {"entry form in place of the main menu", p.demo, "<Enter>", "\r"},
        {"manual: next page", p.demo, "<Right><Enter>", " "},
        {"record list: next page", p.records,
         script::to_address_menu + "<Right><Right><Enter><Enter>2<Enter>1<Enter>1000<Enter>", " "},
    };
    for (const Case& c : cases) {
        const std::string name = "key to finished screen in tmux: " + c.name;
        std::vector<double> q, r;
        for (int i = 0; i < 3; ++i) {
            TmuxBench t(p, c.dir);
            if (!t.ok()) continue;
            t.keys(c.before);
            auto [quirva_ms, replay_ms] = t.measure(c.key);
            if (quirva_ms < 0 || replay_ms < 0) continue;
            q.push_back(quirva_ms);
            r.push_back(replay_ms);
        }
        if (q.empty()) {
            table.push_back({name, "not measured", "", "", "", "NO"});
            continue;
        }
        const double quirva_ms = median(q), replay_ms = median(r);
        add_row(name, quirva_ms, "ms", replay_ms, "(its bytes replayed)", 0, 1);
    }
}

// ---------------------------------------------------------------------------------------
// Start-up

// Private memory of a running process (kB), from /proc/PID/smaps_rollup: pages it has
// written (Private_Dirty: heap, stack, relocated data), and file pages that only it maps
// (Private_Clean: mostly its own program file, which the kernel can drop and read again).
struct PrivateMemory {
    long dirty_kb = 0;
    long clean_kb = 0;
};

PrivateMemory private_memory(pid_t pid) {
    std::istringstream in(read_file("/proc/" + std::to_string(pid) + "/smaps_rollup"));
    PrivateMemory m;
    for (std::string line; std::getline(in, line);) {
        long kb = std::atol(line.substr(line.find(':') + 1).c_str());
        if (line.rfind("Private_Clean:", 0) == 0) m.clean_kb += kb;
        if (line.rfind("Private_Dirty:", 0) == 0) m.dirty_kb += kb;
    }
    return m;
}

struct StartUp {
    double ms = 0;
    long maxrss_kb = 0;
    PrivateMemory own;
};

StartUp start_once(const std::vector<std::string>& argv) {
    double start = now_ms();
    PtyChild c = exec_in_pty(argv);
    double last = start;
    drain(c.master, 400, 10000, &last);
    PrivateMemory own = private_memory(c.pid);
    Finished f = stop(c);
    return {last - start, f.maxrss_kb, own};
}

void bench_start_up(const Paths& p, int runs) {
    std::vector<double> q_ms, m_ms, q_kb, m_kb, q_dirty, m_dirty, q_clean, m_clean;
    std::vector<std::string> quirva{p.quirva, "--dir", p.demo.string(), "--printer",
                                    "file:/dev/null"};
    // A program file just built (as `make bench` does) has pages not yet written to disk,
    // which smaps counts as the process's dirty pages: written out first.
    for (const std::string& program : {p.quirva, p.minimal}) {
        int fd = ::open(program.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd >= 0) {
            ::fsync(fd);
            ::close(fd);
        }
    }
    start_once(quirva);  // warm the page cache
    start_once({p.minimal});
    for (int i = 0; i < runs; ++i) {
        StartUp q = start_once(quirva);
        StartUp m = start_once({p.minimal});
        q_ms.push_back(q.ms);
        m_ms.push_back(m.ms);
        q_kb.push_back(static_cast<double>(q.maxrss_kb));
        m_kb.push_back(static_cast<double>(m.maxrss_kb));
        q_dirty.push_back(static_cast<double>(q.own.dirty_kb));
        m_dirty.push_back(static_cast<double>(m.own.dirty_kb));
        q_clean.push_back(static_cast<double>(q.own.clean_kb));
        m_clean.push_back(static_cast<double>(m.own.clean_kb));
    }
    add_row("start-up: exec to opening screen shown", median(q_ms), "ms", median(m_ms),
            "(minimal_curses)", 1.5, 1);
    add_row("start-up: private memory written (Private_Dirty) at opening screen",
            median(q_dirty) / 1024, "MiB", median(m_dirty) / 1024, "(minimal_curses)", 2.0, 2);
    add_row("start-up: private file pages (Private_Clean) at opening screen",
            median(q_clean) / 1024, "MiB", median(m_clean) / 1024, "(minimal_curses)", 0, 2);
    add_row("start-up: peak memory (ru_maxrss, shared pages included)", median(q_kb) / 1024, "MiB",
            median(m_kb) / 1024, "(minimal_curses)", 2.0, 1);
}

// ---------------------------------------------------------------------------------------
// Work per key (callgrind)

std::optional<double> callgrind_instructions(const Paths& p, const fs::path& keys) {
    fs::path log = p.work / "callgrind.log";
    Finished f = run_process({"valgrind", "--tool=callgrind", "--callgrind-out-file=/dev/null",
                              "--log-file=" + log.string(), p.quirva, "--dir", p.demo.string(),
                              "--keys", keys.string(), "--printer", "file:/dev/null"});
    if (f.status != 0) return std::nullopt;
    std::istringstream in(read_file(log));
    for (std::string line; std::getline(in, line);) {
        auto at = line.find("Collected :");
        if (at != std::string::npos) return std::atof(line.c_str() + at + 11);
    }
    return std::nullopt;
}

std::map<std::string, double> read_baseline(const fs::path& file) {
    std::map<std::string, double> values;
    std::istringstream in(read_file(file));
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream words(line);
        std::string name;
        double value = 0;
        if (words >> name >> value) values[name] = value;
    }
    return values;
}

// Instructions of quirva in the terminal front end on its own pty under callgrind, for the
// keys of `prefix` and then `count` times `key` (terminal bytes), each sent once the
// previous one has been answered.
std::optional<double> terminal_instructions(const Paths& p, const std::vector<std::string>& prefix,
                                            const std::string& key, int count) {
    fs::path log = p.work / "callgrind-terminal.log";
    fs::remove(log);
    PtyChild c = exec_in_pty({"valgrind", "--tool=callgrind", "--callgrind-out-file=/dev/null",
                              "--log-file=" + log.string(), p.quirva, "--dir", p.demo.string(),
                              "--printer", "file:/dev/null"});
    std::string got;
    double start = now_ms();
    while (got.find("INVOICE AND STATEMENT") == std::string::npos && now_ms() - start < 60000) {
        got += drain(c.master, 200, 1000);
    }
    drain(c.master, 300);
    auto answered = [&] { drain(c.master, 120, 5000); };
    for (const std::string& k : prefix) {
        send(c.master, k);
        answered();
    }
    for (int i = 0; i < count; ++i) {
        send(c.master, key);
        answered();
    }
    stop(c);
    std::istringstream in(read_file(log));
    for (std::string line; std::getline(in, line);) {
        auto at = line.find("Collected :");
        if (at != std::string::npos) return std::atof(line.c_str() + at + 11);
    }
    return std::nullopt;
}

void bench_work_per_key(const Paths& p, const fs::path& baseline_file, bool update) {
    if (!have_program("valgrind")) {
        table.push_back({"work per key", "valgrind is not installed", "", "", "", ""});
        return;
    }
    const int few = 10, many = 110;
    struct Case {
        std::string name, key_name, prefix, key;
    };
    const Case cases[] = {
        {"typed character (line entry)", "typed_character", script::to_description, "A"},
        {"bar-menu move", "bar_menu_move", script::to_entry_form, "<Right>"},
    };
    std::map<std::string, double> baseline = read_baseline(baseline_file);
    std::map<std::string, double> measured;
    for (const Case& c : cases) {
        auto a = callgrind_instructions(p, write_script(p, "few", c.prefix + repeat(c.key, few)));
        auto m = callgrind_instructions(p, write_script(p, "many", c.prefix + repeat(c.key, many)));
        if (!a || !m) {
            table.push_back({"instructions per " + c.name + ", headless", "callgrind failed", "",
                             "", "", "NO"});
            continue;
        }
        double per_key = (*m - *a) / (many - few);
        measured[c.key_name] = per_key;
        auto old = baseline.find(c.key_name);
        Row r{"instructions per " + c.name + ", headless", fixed(per_key, 0), "", "", "", ""};
        if (old != baseline.end() && old->second > 0) {
            r.reference = fixed(old->second, 0) + " (baseline)";
            r.ratio = ratio_text(per_key, old->second);
            double change = (per_key - old->second) / old->second * 100;
            r.goal = (change >= 0 ? "+" : "") + fixed(change, 1) + "% vs baseline";
        } else {
            r.reference = "(no baseline)";
        }
        table.push_back(r);

        // The same keys in the terminal front end: the presenter's work and curses' input.
        std::vector<std::string> prefix = terminal_keys(c.prefix);
        std::string key = terminal_keys(c.key).front();
        auto ta = terminal_instructions(p, prefix, key, few);
        auto tm = terminal_instructions(p, prefix, key, many);
        if (!ta || !tm) {
            table.push_back({"instructions per " + c.name + ", terminal", "callgrind failed", "",
                             "", "", "NO"});
            continue;
        }
        add_row("instructions per " + c.name + ", terminal", (*tm - *ta) / (many - few), "",
                per_key, "(headless)", 10.0, 0);
    }
    if (update && !measured.empty()) {
        std::ostringstream out;
        out << "# Instructions per key counted by callgrind (make bench; update with\n"
            << "# make bench BENCH_FLAGS=--update-baseline). One figure a line: name value.\n";
        for (const auto& [name, value] : measured) out << name << " " << fixed(value, 0) << "\n";
        write_file(baseline_file, out.str());
        std::cout << "baseline written to " << baseline_file.string() << "\n";
    }
}

// ---------------------------------------------------------------------------------------
// Printing

// CPU of one buffered write of `bytes` to a new file in `dir`, measured in this process.
double one_write_cpu_ms(const fs::path& dir, const std::string& bytes, int runs = 7) {
    std::vector<double> cpu;
    fs::path file = dir / "reference.out";
    for (int i = 0; i < runs; ++i) {
        fs::remove(file);
        double start = process_cpu_ms();
        int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        if (fd >= 0) {
            std::size_t done = 0;
            while (done < bytes.size()) {
                ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
                if (n <= 0) break;
                done += static_cast<std::size_t>(n);
            }
            ::close(fd);
        }
        cpu.push_back(process_cpu_ms() - start);
    }
    fs::remove(file);
    return median(cpu);
}

// Wall time of a print's two journal commits in `dir`: its entry before the first byte goes
// to the printer, and how the print ended.
double journal_commits_ms(const fs::path& dir, int runs = 31) {
    std::vector<double> ms;
    quirva::JournalEntry e = quirva::testing::scale_sample_entry();
    for (int i = 0; i < runs; ++i) {
        e.number = 1000 + i;
        double start = now_ms();
        quirva::JournalStore store(dir);
        std::int64_t id = store.record(e);
        store.set_outcome(id, quirva::PrintOutcome::printed);
        ms.push_back(now_ms() - start);
    }
    return median(ms);
}

// Wall time of one durable replacement of a file of `bytes` in `dir`, as the setup file is
// replaced when a document number is used: a new file written and synced, renamed over the
// old one, the directory synced.
double durable_update_ms(const fs::path& dir, const std::string& bytes, int runs = 31) {
    std::vector<double> ms;
    const fs::path target = dir / "BENCH.DAT";
    const fs::path temporary = dir / "BENCH.TMP";
    int dir_fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (int i = 0; i < runs; ++i) {
        double start = now_ms();
        int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0) break;
        if (::write(fd, bytes.data(), bytes.size()) < 0) std::perror("write");
        ::fsync(fd);
        ::close(fd);
        ::rename(temporary.c_str(), target.c_str());
        if (dir_fd >= 0) ::fsync(dir_fd);
        ms.push_back(now_ms() - start);
    }
    if (dir_fd >= 0) ::close(dir_fd);
    fs::remove(target);
    return median(ms);
}

// Microseconds to format the lines of one invoice copy once: 17 item lines (quantity,
// description, unit price and amount in the money pattern), the totals block, and the rest
// of the copy's bytes as fixed text.
double format_copy_once_us(std::size_t copy_bytes) {
    std::string copy;
    return median_us([&] {
        copy.clear();
        copy.reserve(copy_bytes);
        for (int slot = 1; slot <= 17; ++slot) {
            double quantity = slot == 1 ? 1 : 0;
            std::string line = quirva::number_text(quantity);
            line.resize(8, ' ');
            line += slot == 1 ? "WIDGET" : "";
            line.resize(40, ' ');
            line += quirva::money_pattern(2.5);
            line += "  ";
            line += quirva::money_pattern(2.5 * quantity);
            copy += line + "\r\n";
        }
        for (double total : {2.5, 0.0, 0.0, 0.0, 0.0, 0.0, 2.5, 2.5}) {
            copy += std::string(50, ' ') + quirva::money_pattern(total) + "\r\n";
        }
        if (copy.size() < copy_bytes) copy.append(copy_bytes - copy.size(), ' ');
    });
}

// Starts argv (no shell) with its standard streams on /dev/null, without waiting.
pid_t spawn_quiet(const std::vector<std::string>& argv) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    for (int fd = 0; fd <= 2; ++fd) {
        posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY,
                                         0);
    }
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// Milliseconds from starting a headless run of `keys` until `arrived` says the printer has
// its first byte (checked every 0.2 ms), or -1; the run is then waited for.
double first_byte_ms(const Paths& p, const fs::path& dir, const fs::path& keys,
                     const std::string& printer, const std::function<bool()>& arrived) {
    double start = now_ms();
    pid_t pid = spawn_quiet(
        {p.quirva, "--dir", dir.string(), "--keys", keys.string(), "--printer", printer});
    if (pid < 0) return -1;
    double at = -1;
    int status = 0;
    bool ended = false;
    while (now_ms() - start < 20000) {
        if (arrived()) {
            at = now_ms() - start;
            break;
        }
        if (!ended && ::waitpid(pid, &status, WNOHANG) == pid) ended = true;
        if (ended && arrived()) at = now_ms() - start;
        if (ended) break;
        timespec t{0, 200000};
        ::nanosleep(&t, nullptr);
    }
    if (!ended) ::waitpid(pid, &status, 0);
    return at;
}

std::size_t bytes_in(const fs::path& dir) {
    std::size_t n = 0;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir, ec)) {
        if (e.is_regular_file(ec)) n += e.file_size(ec);
    }
    return n;
}

// A one-connection printer on 127.0.0.1: a listening socket whose first byte is noticed.
struct SocketPrinter {
    int listener = -1;
    int connection = -1;
    int port = 0;
    std::size_t received = 0;
    SocketPrinter() {
        listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
            ::listen(listener, 4) != 0 ||
            ::getsockname(listener, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
            return;
        }
        port = ntohs(a.sin_port);
    }
    ~SocketPrinter() {
        if (connection >= 0) ::close(connection);
        if (listener >= 0) ::close(listener);
    }
    // Takes what has arrived; true once a byte has.
    bool poll_bytes() {
        if (connection < 0) connection = ::accept4(listener, nullptr, nullptr, SOCK_NONBLOCK);
        for (;;) {
            if (connection < 0) return received > 0;
            char buffer[65536];
            ssize_t n = ::read(connection, buffer, sizeof buffer);
            if (n > 0) {
                received += static_cast<std::size_t>(n);
                continue;
            }
            if (n == 0) {
                ::close(connection);
                connection = -1;
            }
            return received > 0;
        }
    }
};

void bench_printer_latency(const Paths& p, int runs) {
    const fs::path dir = p.records;
    fs::path print = write_script(p, "print-1", script::print_copies(1));
    // The same keys up to the print menu: the program's own part of the wait.
    std::string keys = script::print_copies(1);
    fs::path before = write_script(p, "print-none", keys.substr(0, keys.rfind("<Enter>")));
    std::vector<double> reference;
    for (int i = 0; i < runs; ++i) {
        double t = now_ms();
        headless(p, dir, before);
        reference.push_back(now_ms() - t);
    }
    const double ref = median(reference);
    const fs::path file = p.work / "first-byte.out";
    std::vector<double> file_ms, socket_ms, pdf_ms;
    for (int i = 0; i < runs; ++i) {
        fs::remove(file);
        file_ms.push_back(first_byte_ms(p, dir, print, "file:" + file.string(), [&] {
            std::error_code ec;
            return fs::exists(file, ec) && fs::file_size(file, ec) > 0;
        }));
        SocketPrinter sp;
        if (sp.port > 0) {
            socket_ms.push_back(first_byte_ms(p, dir, print,
                                              "socket:127.0.0.1:" + std::to_string(sp.port),
                                              [&] { return sp.poll_bytes(); }));
        }
        fs::path pdf_dir = p.work / ("pdf-" + std::to_string(i));
        fs::create_directories(pdf_dir);
        pdf_ms.push_back(first_byte_ms(p, dir, print, "pdf:" + pdf_dir.string(),
                                       [&] { return bytes_in(pdf_dir) > 0; }));
    }
    const std::pair<const char*, std::vector<double>*> ports[] = {
        {"file:", &file_ms}, {"socket:", &socket_ms}, {"pdf:", &pdf_ms}};
    for (const auto& [name, v] : ports) {
        if (v->empty() || median(*v) < 0) {
            table.push_back({std::string("printing: first byte at the printer, ") + name, "failed",
                             "", "", "", "NO"});
            continue;
        }
        add_row(std::string("printing: first byte at the printer, ") + name + " (from exec)",
                median(*v), "ms", ref, "(same keys up to the print, to exit)", 0, 2);
    }

    // PDF: bytes and time of the first page, and of each further page (copies of one
    // invoice, one page each), beside the same pages as text to a file: port.
    const int more = 50;
    fs::path many = write_script(p, "print-many", script::print_copies(1 + more));
    auto measure = [&](const fs::path& keys_file, const std::string& kind) {
        std::vector<double> ms;
        std::size_t bytes = 0;
        for (int i = 0; i < runs; ++i) {
            fs::path target = p.work / ("pages-" + kind);
            fs::remove_all(target);
            std::string printer;
            if (kind == "pdf") {
                fs::create_directories(target);
                printer = "pdf:" + target.string();
            } else {
                printer = "file:" + target.string();
            }
            double t = now_ms();
            headless(p, dir, keys_file, printer);
            ms.push_back(now_ms() - t);
            bytes = kind == "pdf" ? bytes_in(target) : fs::file_size(target);
        }
        return std::make_pair(median(ms), bytes);
    };
    auto [pdf1_ms, pdf1_b] = measure(print, "pdf");
    auto [pdfn_ms, pdfn_b] = measure(many, "pdf");
    auto [txt1_ms, txt1_b] = measure(print, "text");
    auto [txtn_ms, txtn_b] = measure(many, "text");
    if (pdf1_b == 0 || pdfn_b == 0) {
        table.push_back({"printing: PDF pages", "failed", "", "", "", "NO"});
        return;
    }
    add_row("printing: PDF, first page: bytes", static_cast<double>(pdf1_b), "B",
            static_cast<double>(txt1_b), "(the page as text)", 0, 0);
    add_row("printing: PDF, each further page: bytes", static_cast<double>(pdfn_b - pdf1_b) / more,
            "B", static_cast<double>(txtn_b - txt1_b) / more, "(the page as text)", 0, 0);
    add_row("printing: PDF, first page: wall time (run)", pdf1_ms, "ms", txt1_ms,
            "(the page as text)", 0, 1);
    add_row("printing: PDF, each further page: wall time", (pdfn_ms - pdf1_ms) / more, "ms",
            std::max((txtn_ms - txt1_ms) / more, 0.01), "(the page as text, at least 0.01)", 0, 2);
}

// System calls of one run, from strace's trace: writes that reached the printer's file, all
// writes, fsync and rename calls.
struct SyscallCount {
    int port_writes = 0;
    int writes = 0;
    int fsyncs = 0;
    int renames = 0;
    bool ok = false;
};

SyscallCount trace_run(const Paths& p, const fs::path& dir, const fs::path& keys,
                       const fs::path& out) {
    SyscallCount count;
    fs::path trace = p.work / "strace.txt";
    fs::remove(out);
    Finished f = run_process({"strace", "-f", "-qq", "-o", trace.string(), "-e",
                              "trace=openat,write,fsync,fdatasync,rename,renameat,renameat2",
                              p.quirva, "--dir", dir.string(), "--keys", keys.string(), "--printer",
                              "file:" + out.string()});
    if (f.status != 0) return count;
    std::istringstream in(read_file(trace));
    std::map<std::string, bool> port_fd;  // "pid fd" -> opened on the printer's file
    const std::string quoted = "\"" + out.string() + "\"";
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::string pid;
        words >> pid;
        auto call_at = line.find_first_not_of(' ', line.find(' '));
        if (call_at == std::string::npos) continue;
        std::string call = line.substr(call_at);
        auto result_at = call.rfind(" = ");
        std::string result = result_at == std::string::npos ? "" : call.substr(result_at + 3);
        if (call.rfind("openat(", 0) == 0) {
            port_fd[pid + " " + result.substr(0, result.find(' '))] =
                call.find(quoted) != std::string::npos;
        } else if (call.rfind("write(", 0) == 0) {
            ++count.writes;
            std::string fd = call.substr(6, call.find(',') - 6);
            if (port_fd[pid + " " + fd]) ++count.port_writes;
        } else if (call.rfind("fsync(", 0) == 0 || call.rfind("fdatasync(", 0) == 0) {
            ++count.fsyncs;
        } else if (call.rfind("rename", 0) == 0) {
            ++count.renames;
        }
    }
    count.ok = true;
    return count;
}

void bench_printing(const Paths& p, int runs) {
    const fs::path dir = p.records;
    const fs::path out = p.work / "printed.out";
    const std::string printer = "file:" + out.string();
    auto clear_output = [&] { fs::remove(out); };

    // Copies of one invoice.
    const int few = 1, many = 201;
    fs::path one = write_script(p, "copies-few", script::print_copies(few));
    fs::path lots = write_script(p, "copies-many", script::print_copies(many));
    auto [cpu_one, cpu_lots] = paired_cpu(p, dir, one, lots, runs, clear_output, printer);
    clear_output();
    headless(p, dir, one, printer);
    std::size_t bytes_one = fs::exists(out) ? fs::file_size(out) : 0;
    clear_output();
    headless(p, dir, lots, printer);
    std::string all_copies = read_file(out);
    double per_copy = (cpu_lots - cpu_one) / (many - few);
    double ref_copy =
        one_write_cpu_ms(p.work, all_copies.substr(0, all_copies.size() - bytes_one)) /
        (many - few);
    add_row("printing: CPU per invoice copy (" + std::to_string(bytes_one) + " B)", per_copy * 1000,
            "us", format_copy_once_us(bytes_one) + ref_copy * 1000,
            "(its lines formatted once, and written)", 2.0, 1);

    // A series in code order: records 1 to 1000 against 1 to 1, in wall time, which is what
    // the user waits for; beside it the same series less all but one of its durable
    // updates of the document number (write, fsync, rename, fsync of the directory), each
    // of which is measured here in the same directory.
    fs::path series_one = write_script(p, "series-1", script::series(1));
    fs::path series_all = write_script(p, "series-1000", script::series(1000));
    std::vector<double> w1, w1000;
    for (int i = 0; i < std::max(1, runs / 2); ++i) {
        clear_output();
        double t = now_ms();
        headless(p, dir, series_one, printer);
        w1.push_back(now_ms() - t);
        clear_output();
        t = now_ms();
        headless(p, dir, series_all, printer);
        w1000.push_back(now_ms() - t);
    }
    std::string series_bytes = read_file(out);
    const double per_document = (median(w1000) - median(w1)) / 999.0;
    const double update = durable_update_ms(dir, read_file(dir / "SETUP2.DAT"));
    add_row("printing: series of 1000 (" + std::to_string(series_bytes.size() / 1024) +
                " KiB), wall time per document",
            per_document, "ms", std::max(per_document - update, 0.001),
            "(one durable number update per series)", 0, 3);
    // Each document of a series is also kept in the journal before its first byte goes out,
    // and its outcome noted after: two more durable commits. All of a document's durable
    // writes, each measured alone in the same file system (the journal's in a journal of its
    // own), beside the series' wall time per document: how much of the wait they are.
    const fs::path journal_dir = p.work / "journal-commits";
    fs::create_directories(journal_dir);
    const double commits = journal_commits_ms(journal_dir);
    add_row("printing: series of 1000, durable writes per document, measured alone",
            update + commits, "ms", per_document,
            "(the series' wall time per document; number update " + fixed(update, 2) +
                " ms, journal entry and outcome " + fixed(commits, 2) + " ms)",
            0, 3);

    if (have_program("strace")) {
        SyscallCount c = trace_run(p, dir, series_all, out);
        if (c.ok) {
            double ideal = static_cast<double>((series_bytes.size() + 65535) / 65536);
            add_row("printing: write calls to file: port, series of 1000", c.port_writes, "", ideal,
                    "(64 KiB each)", 2.0, 0);
            table.push_back({"printing: fsync / rename calls, series of 1000",
                             std::to_string(c.fsyncs) + " / " + std::to_string(c.renames),
                             "(all writes " + std::to_string(c.writes) + ")", "", "", ""});
        }
    } else {
        table.push_back(
            {"printing: write calls (strace)", "strace is not installed", "", "", "", ""});
    }
    clear_output();
}

// ---------------------------------------------------------------------------------------
// Sort and search

// The 18-character codes of a record file, in record order.
std::vector<std::string> codes_of(const fs::path& file) {
    std::string bytes = read_file(file);
    std::vector<std::string> codes;
    for (std::size_t at = 0; at + 127 <= bytes.size(); at += 127)
        codes.push_back(bytes.substr(at, 18));
    return codes;
}

void bench_sort_and_search(const Paths& p, int runs) {
    const int few = 1, many = 11;
    // Sorting: the same 1000 codes sorted in memory with std::sort, for records in code order
    // and in a random order.
    struct Data {
        std::string name;
        fs::path dir;
    };
    const Data data[] = {{"stored in code order", p.ordered}, {"stored in random order", p.random}};
    for (const Data& d : data) {
        std::vector<std::string> codes = codes_of(d.dir / "CUST1");
        std::vector<std::string> work;
        double sorted_us = median_us([&] {
            work = codes;
            std::sort(work.begin(), work.end());
        });
        double copy_us = median_us([&] { work = codes; });
        fs::path a =
            write_script(p, "few", script::to_address_menu + repeat(script::sorted_list, few));
        fs::path b =
            write_script(p, "many", script::to_address_menu + repeat(script::sorted_list, many));
        auto [cpu_a, cpu_b] = paired_cpu(p, d.dir, a, b, runs);
        add_row("sort: list of 1000 in code order, " + d.name + ": CPU",
                (cpu_b - cpu_a) / (many - few) * 1000, "us", std::max(sorted_us - copy_us, 0.01),
                "(std::sort in memory)", 2.0, 0);
    }
    // Searching: a scan of the same 1000 code fields in memory for the text no record has.
    std::string bytes = read_file(p.records / "CUST1");
    int found = 0;
    double scan_us = median_us([&] {
        for (std::size_t at = 0; at + 127 <= bytes.size(); at += 127) {
            if (std::memcmp(bytes.data() + at, "ZZZZ", 4) == 0) ++found;
        }
    });
    fs::path a = write_script(p, "few", script::to_address_menu + repeat(script::full_search, few));
    fs::path b =
        write_script(p, "many", script::to_address_menu + repeat(script::full_search, many));
    auto [cpu_a, cpu_b] = paired_cpu(p, p.records, a, b, runs);
    add_row("search: all 1000 records, no match: CPU", (cpu_b - cpu_a) / (many - few) * 1000, "us",
            std::max(scan_us, 0.01) + (found < 0 ? 1 : 0), "(scan in memory)", 2.0, 1);
}

// ---------------------------------------------------------------------------------------
// The journal

// A journal of `count` documents (see tests/journal_fill.hpp).
bool fill_journal(const fs::path& dir, long count) {
    std::string failure = quirva::testing::fill_journal(dir, count);
    if (!failure.empty()) std::cerr << "quirva_bench: filling the journal: " << failure << "\n";
    return failure.empty();
}

// Wall time of writing `bytes` to a new file, as one run would: open, write, close.
double write_once_ms(const fs::path& file, const std::string& bytes) {
    fs::remove(file);
    double start = now_ms();
    int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return -1;
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    ::close(fd);
    return now_ms() - start;
}

// Each query opens the journal as a fresh run of the program does: a page of the Documents
// screen (20 documents, newest first), the find of a number, and `quirva --reprint N` to a
// file: printer (with the directory's lock, and the journal's note of the reprint, a durable
// commit). The reference is
// the same query on a journal of one document, the one that is found and reprinted.
void bench_journal(const Paths& p, int runs) {
    const long count = 100000, wanted = 77777;
    const fs::path big = p.work / "journal-100000";
    const fs::path one = p.work / "journal-1";
    double t = now_ms();
    if (!fill_journal(big, count) || !fill_journal(one, 1)) {
        table.push_back({"journal: 100,000 documents", "failed to fill", "", "", "", "NO"});
        return;
    }
    std::cout << "  filled in " << fixed(now_ms() - t, 0) << " ms" << std::endl;
    {
        // The reference journal's one document has the number that is asked for.
        sqlite3* db = nullptr;
        if (sqlite3_open((one / quirva::journal_file_name).c_str(), &db) == SQLITE_OK) {
            sqlite3_exec(db, ("UPDATE entries SET number = " + std::to_string(wanted)).c_str(),
                         nullptr, nullptr, nullptr);
        }
        sqlite3_close(db);
    }
    const int tries = std::max(runs * 3, 9);
    auto timed = [&](const std::function<bool(const fs::path&)>& query, const fs::path& dir,
                     bool& ok) {
        std::vector<double> ms;
        for (int i = 0; i < tries; ++i) {
            double start = now_ms();
            ok = query(dir) && ok;
            ms.push_back(now_ms() - start);
        }
        return median(ms);
    };
    auto row = [&](const std::string& name, const std::function<bool(const fs::path&)>& query) {
        bool ok = true;
        // Alternated, so that drift hits both alike.
        double ref = timed(query, one, ok);
        double value = timed(query, big, ok);
        ref = std::min(ref, timed(query, one, ok));
        if (!ok) {
            table.push_back({"journal: " + name, "failed", "", "", "", "NO"});
            return;
        }
        add_limit_row("journal: " + name + ", 100,000 documents", value, "ms", ref,
                      "(a journal of one)", 5.0, 3);
    };
    row("a page of 20, newest first", [](const fs::path& dir) {
        quirva::JournalStore store(dir);
        return !store.list({}, 0, 20).empty();
    });
    row("find a number", [&](const fs::path& dir) {
        quirva::JournalStore store(dir);
        return store.find_number(wanted).size() == 1;
    });
    const fs::path printed = p.work / "reprint.out";
    row("reprint of a number", [&](const fs::path& dir) {
        // As `quirva --reprint N` does: the directory's lock, for the journal's note of it.
        auto lock = quirva::lock_for_writing(quirva::DataDirectory(dir));
        std::ostringstream out, err;
        quirva::JournalOptions o;
        o.reprint = std::to_string(wanted);
        fs::remove(printed);
        return quirva::journal_command(dir, o, "file:" + printed.string(), out, err) == 0 &&
               fs::exists(printed);
    });

    // The CSV of every document (`quirva --journal --csv`) into a file, beside writing the
    // same bytes to a file.
    const fs::path csv = p.work / "journal.csv";
    std::vector<double> export_ms, write_ms;
    std::string bytes;
    for (int i = 0; i < std::max(1, runs / 2); ++i) {
        fs::remove(csv);
        double start = now_ms();
        {
            std::ofstream file(csv, std::ios::binary);
            std::ostringstream err;
            quirva::JournalOptions o;
            o.journal = o.csv = true;
            if (quirva::journal_command(big, o, "file:/dev/null", file, err) != 0) {
                table.push_back({"journal: CSV of 100,000 documents", "failed", "", "", "", "NO"});
                return;
            }
        }
        export_ms.push_back(now_ms() - start);
        if (bytes.empty()) bytes = read_file(csv);
        write_ms.push_back(write_once_ms(p.work / "journal-copy.csv", bytes));
    }
    add_limit_row("journal: CSV of 100,000 documents (" + std::to_string(bytes.size() / 1024) +
                      " KiB) into a file",
                  median(export_ms), "ms", median(write_ms), "(the same bytes written)", 5000.0, 1);
}

}  // namespace

int main(int argc, char** argv) {
    Paths p;
#ifdef QUIRVA_BENCH_BINARY
    p.quirva = QUIRVA_BENCH_BINARY;
#endif
#ifdef QUIRVA_BENCH_MINIMAL
    p.minimal = QUIRVA_BENCH_MINIMAL;
#endif
    fs::path baseline = "bench/baseline.txt";
#ifdef QUIRVA_BENCH_BASELINE
    baseline = QUIRVA_BENCH_BASELINE;
#endif
    bool update = false;
    bool quick = false;
    std::string only;  // one section: idle, terminal, tmux, start-up, keys, printing, printer,
                       // sort, journal, and those of bench/paired_rows.hpp
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) {
                std::cerr << "quirva_bench: " << a << " needs a value\n";
                std::exit(2);
            }
            return argv[++i];
        };
        if (a == "--quirva") {
            p.quirva = value();
        } else if (a == "--minimal") {
            p.minimal = value();
        } else if (a == "--baseline") {
            baseline = value();
        } else if (a == "--update-baseline") {
            update = true;
        } else if (a == "--quick") {
            quick = true;
        } else if (a == "--only") {
            only = value();
        } else {
            std::cerr << "usage: quirva_bench [--quirva PATH] [--minimal PATH] [--baseline FILE]"
                         " [--update-baseline] [--quick] [--only SECTION]\n";
            return 2;
        }
    }
    ::signal(SIGPIPE, SIG_IGN);
    // ncurses, drawing the references in this process, shows the glyphs in UTF-8 as the
    // program's terminals do.
    std::setlocale(LC_CTYPE, "C.UTF-8");
    char pattern[] = "/tmp/quirva-bench-XXXXXX";
    if (::mkdtemp(pattern) == nullptr) {
        std::perror("mkdtemp");
        return 1;
    }
    p.work = pattern;
    p.demo = p.work / "demo";
    p.records = p.work / "records";
    p.ordered = p.work / "records-ordered";
    p.random = p.work / "records-random";
    try {
        quirva::init_data_directory(p.demo, true);
        for (const fs::path& d : {p.records, p.ordered, p.random}) {
            quirva::init_data_directory(d, true);
        }
    } catch (const quirva::BasicError& e) {
        std::cerr << "quirva_bench: cannot make the data directories: " << e.detail << "\n";
        return 1;
    }
    write_file(p.records / "CUST1", thousand_records([](int i) { return (i * 7919) % 1000; }));
    write_file(p.ordered / "CUST1", thousand_records([](int i) { return i; }));
    std::vector<int> shuffled(1001);
    for (int i = 0; i <= 1000; ++i) shuffled[static_cast<std::size_t>(i)] = i;
    std::shuffle(shuffled.begin() + 1, shuffled.end(), std::mt19937(20261220));
    write_file(p.random / "CUST1",
               thousand_records([&](int i) { return shuffled[static_cast<std::size_t>(i)]; }));

    const int runs = quick ? 3 : 7;
    std::cout << "quirva_bench: " << p.quirva << " (work in " << p.work.string() << ")\n";
    auto section = [&](const std::string& name) {
        if (!only.empty() && only != name) return false;
        std::cout << name << " ..." << std::endl;
        return true;
    };
    if (section("idle")) bench_idle(p, quick ? 3 : 10);
    if (section("terminal")) bench_terminal_bytes(p);
    if (section("tmux")) bench_key_to_screen(p);
    if (section("start-up")) bench_start_up(p, runs);
    if (section("keys")) bench_work_per_key(p, baseline, update);
    if (section("printing")) bench_printing(p, runs);
    if (section("printer")) bench_printer_latency(p, runs);
    if (section("sort")) bench_sort_and_search(p, runs);
    if (section("journal")) bench_journal(p, runs);
    const quirva::bench::PairedTable paired{
        add_row, add_limit_row, [](const auto& c) {
            table.push_back({c[0], c[1], c[2], c[3], c[4], c[5]});
        }};
    for (const std::string& name : quirva::bench::paired_sections()) {
        if (section(name)) {
            quirva::bench::run_paired_section(
                name, {p.quirva, p.minimal, p.work, p.demo, p.records, p.ordered, p.random}, runs,
                paired);
        }
    }
    print_terminal_table();
    print_table();
    std::error_code ec;
    fs::remove_all(p.work, ec);
    return 0;
}
