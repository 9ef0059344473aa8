#pragma once
// What the sections of quirva_bench share: processes, clocks and files, pseudo-terminals,
// the table, data directories and key scripts; and each section's measurement.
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
#include <cmath>
#include <clocale>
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

namespace bench {

// ---------------------------------------------------------------------------------------
// Processes, clocks and files

inline double now_ms() {
    timespec t{};
    ::clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

inline double process_cpu_ms() {
    timespec t{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

inline double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Median wall time of `work` in microseconds, over many runs in this process.
inline double median_us(const std::function<void()>& work, int runs = 201) {
    std::vector<double> us;
    for (int i = 0; i < runs; ++i) {
        double start = now_ms();
        work();
        us.push_back((now_ms() - start) * 1000);
    }
    return median(us);
}

inline std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void write_file(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

struct Finished {
    int status = -1;
    double cpu_ms = 0;  // user + system
    long maxrss_kb = 0;
    double wall_ms = 0;  // from the start to the end (run_process)
};

inline double rusage_cpu_ms(const rusage& ru) {
    auto ms = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3;
    };
    return ms(ru.ru_utime) + ms(ru.ru_stime);
}

// Runs argv (no shell) with standard input from /dev/null and standard output and error to
// the given files; returns the kernel's accounting of the finished child.
inline Finished run_process(const std::vector<std::string>& argv, const std::string& out = "/dev/null",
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
    double start = now_ms();
    int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return f;
    int status = 0;
    rusage ru{};
    ::wait4(pid, &status, 0, &ru);
    f.wall_ms = now_ms() - start;
    f.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    f.cpu_ms = rusage_cpu_ms(ru);
    f.maxrss_kb = ru.ru_maxrss;
    return f;
}

inline bool have_program(const std::string& name) {
    return run_process({"sh", "-c", "command -v " + name}).status == 0;
}

// ---------------------------------------------------------------------------------------
// Pseudo-terminals

struct PtyChild {
    pid_t pid = -1;
    int master = -1;
};

inline void terminal_environment() {
    ::setenv("TERM", "xterm-256color", 1);
    ::setenv("LC_ALL", "C.UTF-8", 1);
    ::unsetenv("QUIRVA_PRINTER");
}

// Starts `body` in a child whose controlling terminal is a new 80x25 pty.
inline PtyChild start_in_pty(const std::function<void()>& body) {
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

inline PtyChild exec_in_pty(const std::vector<std::string>& argv) {
    return start_in_pty([&] {
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        ::execvp(args[0], args.data());
    });
}

// Reads what the terminal received until it has been quiet for `quiet_ms` (or `limit_ms`
// passed); `last_byte_ms` gets the time the last byte arrived.
inline std::string drain(int master, double quiet_ms, double limit_ms = 10000,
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
inline std::string drain_until(int master, const std::string& text, double quiet_ms = 200) {
    std::string got;
    double start = now_ms();
    while (got.find(text) == std::string::npos && now_ms() - start < 10000) {
        got += drain(master, 50, 200);
    }
    return got + drain(master, quiet_ms);
}

inline void send(int master, const std::string& bytes) {
    if (::write(master, bytes.data(), bytes.size()) < 0) std::perror("write to pty");
}

inline Finished stop(PtyChild& c) {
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

inline ProcessCounters counters_of(pid_t pid) {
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

inline std::vector<Row> table;
inline std::vector<std::vector<std::string>> terminal_table;

inline std::string fixed(double v, int decimals) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, v);
    return buffer;
}

inline std::string with_unit(double v, const std::string& unit, int decimals = 2) {
    return fixed(v, decimals) + " " + unit;
}

inline std::string ratio_text(double value, double reference) {
    if (reference <= 0) return value <= 0 ? "=" : "inf";
    return fixed(value / reference, 2) + "x";
}

inline void add_row(const std::string& figure, double value, const std::string& unit, double reference,
             const std::string& ref_name, double goal_ratio, int decimals = 2) {
    Row r{figure,
          with_unit(value, unit, decimals),
          with_unit(reference, unit, decimals) + " " + ref_name,
          ratio_text(value, reference),
          goal_ratio > 0 ? "<= " + fixed(goal_ratio, goal_ratio * 10 == std::floor(goal_ratio * 10) ? 1 : 2) + "x" : "",
          ""};
    if (goal_ratio > 0) {
        r.verdict = (reference > 0 ? value / reference <= goal_ratio : value <= 0) ? "yes" : "NO";
    }
    table.push_back(r);
}

// A row whose goal is a limit on the value itself; the reference is shown beside it.
inline void add_limit_row(const std::string& figure, double value, const std::string& unit,
                   double reference, const std::string& ref_name, double limit, int decimals) {
    table.push_back({figure, with_unit(value, unit, decimals),
                     with_unit(reference, unit, decimals) + " " + ref_name,
                     ratio_text(value, reference), "<= " + fixed(limit, 0) + " " + unit,
                     value <= limit ? "yes" : "NO"});
}

inline void print_table() {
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
inline std::string thousand_records(const std::function<int(int)>& code_number) {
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

inline std::string repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

// Keys of the headless runs (the script syntax of `quirva --keys`).
namespace script {
inline const std::string to_main_menu = "<Enter>";
inline const std::string to_entry_form = to_main_menu + "<Enter>";  // item 1, an invoice
// Line entry: slot 1's quantity, then the description is being typed.
inline const std::string to_description = to_entry_form + "<Right><Right><Enter>1<Enter>";
// One line item, the totals and the ship-to question: the address menu.
inline const std::string to_address_menu =
    to_entry_form + "<Right><Right><Enter>1<Enter>WIDGET<Enter>2.50<Enter><Enter>M<Enter>" +
    "<Enter><Enter><Enter>";
// Record 1 of the home file as the address, the confirmation, then copies and pages.
inline std::string print_copies(int copies) {
    return to_address_menu + "<Enter>1<Enter><Enter><Enter>" + std::to_string(copies) +
           "<Enter><Enter><Enter>";
}
// A series print in code order of records 1 to `last`.
inline std::string series(int last) {
    return to_address_menu + "<Right><Right><Right><Right><Enter><Enter><Enter>1<Enter>" +
           std::to_string(last) + "<Enter><Enter><Enter>Y<Enter><Enter>";
}
// " View/Sel ", sorted, records 1 to 1000, first page, Esc: back at the address menu.
inline const std::string sorted_list = "<Right><Right><Enter><Enter>2<Enter>1<Enter>1000<Enter><Esc>";
// " Srch/Prt " for a code that no record has: all 1000 records are read.
inline const std::string full_search = "<Right><Enter><Enter>ZZZZ<Enter>1<Enter><Enter>";
}  // namespace script

inline fs::path write_script(const Paths& p, const std::string& name, const std::string& keys) {
    fs::path file = p.work / (name + ".keys");
    write_file(file, keys);
    return file;
}

inline Finished headless(const Paths& p, const fs::path& dir, const fs::path& keys,
                  const std::string& printer = "file:/dev/null") {
    return run_process(
        {p.quirva, "--dir", dir.string(), "--keys", keys.string(), "--printer", printer});
}

// Median CPU of headless runs of two scripts, alternated so that drift hits both alike.
inline std::pair<double, double> paired_cpu(const Paths& p, const fs::path& dir, const fs::path& a,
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

// Terminal bytes: the keys of a script as the terminal sends them.
std::vector<std::string> terminal_keys(const std::string& keys);

// The sections, one file each.
void bench_idle(const Paths& p, double seconds);
void bench_terminal_bytes(const Paths& p);
void print_terminal_table();
void bench_key_to_screen(const Paths& p);
void bench_start_up(const Paths& p, int runs);
void bench_work_per_key(const Paths& p, const fs::path& baseline_file, bool update);
void bench_printer_latency(const Paths& p, int runs);
void bench_printing(const Paths& p, int runs);
void bench_sort_and_search(const Paths& p, int runs);
void bench_journal(const Paths& p, int runs);
void bench_money_owed(const Paths& p, int runs);  // bench/money_owed.cpp

}  // namespace bench
