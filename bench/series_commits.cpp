/*
 * Times whole runs of the program as it prints a series of invoices, and works out what one more
 * document costs. Each timed run gets a newly made data directory, then a scripted set of keys is
 * played into a child process whose wall time is taken. Subtracting a one-document run from a
 * 300-document run cancels start-up and menu work. The same sum is done with a preloaded library
 * as the reference, and a separate traced run counts sync calls where strace is installed.
 */
#include "bench/series_commits.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>

extern char** environ;

namespace quirva::bench {

namespace {

namespace fs = std::filesystem;

// Both the number of records written to CUST1 and the last record of the long series, so the two
// must stay equal.
constexpr int documents = 300;

// Pads with spaces or cuts to exactly `width`, so a long value can't shift the fields after it.
std::string field(std::string s, std::size_t width) {
    s.resize(width, ' ');
    return s;
}

// A CUST1 of `count` records, then the keys of a series over all of them.
void make_directory(const std::string& quirva, const fs::path& dir) {
    fs::remove_all(dir);
    std::string cmd = "'" + quirva + "' --demo '" + dir.string() + "' >/dev/null 2>&1";
    if (std::system(cmd.c_str()) != 0) return;
    std::string records;
    for (int i = 1; i <= documents; ++i) {
        char code[32];
        // The zero padding makes code order match record order: CUST0010 sorts after CUST0009.
        std::snprintf(code, sizeof code, "CUST%04d", i);
        // The widths add up to 18 + 4 * 25 + 9 = 127 bytes, with no separator between records.
        records += field(code, 18) + field("CUSTOMER NUMBER " + std::to_string(i), 25) +
                   field(std::to_string(i) + " MAIN STREET", 25) + field("SPRINGFIELD, IL", 25) +
                   field("", 25) + field("62701", 9);
    }
    std::ofstream(dir / "CUST1", std::ios::binary) << records;
}

// Only the last record number differs between two scripts, so everything else they do cancels in
// the subtraction.
std::string series_keys(int last) {
    return "<Enter><Enter><Right><Right><Enter>1<Enter>WIDGET<Enter>2.50<Enter><Enter>M<Enter>"
           "<Enter><Enter><Enter><Right><Right><Right><Right><Enter><Enter><Enter>1<Enter>" +
           std::to_string(last) + "<Enter><Enter><Enter>Y<Enter><Enter>";
}

// Wall time of one run, in ms; `preload` empty for the program as it is.
double run_ms(const std::string& quirva, const fs::path& dir, const fs::path& keys,
              const fs::path& out, const std::string& preload, const std::string& tracer = {}) {
    std::vector<std::string> argv;
    if (!tracer.empty()) {
        // strace becomes the program started, and the real command line follows as its arguments.
        argv = {"strace", "-f", "-qq", "-e", "trace=fsync,fdatasync", "-o", tracer};
    }
    for (const std::string& a : {quirva, std::string("--dir"), dir.string(), std::string("--keys"),
                                 keys.string(), std::string("--printer"), "file:" + out.string()}) {
        argv.push_back(a);
    }
    std::vector<char*> args;
    // These pointers reach into the strings of `argv`, which must not change from here until the
    // spawn.
    for (auto& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    std::vector<std::string> env_text;
    for (char** e = environ; *e; ++e) env_text.emplace_back(*e);
    // Set in the child's copy of the environment only; this process keeps its own.
    if (!preload.empty()) env_text.push_back("LD_PRELOAD=" + preload);
    std::vector<char*> env;
    for (auto& e : env_text) env.push_back(e.data());
    env.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    auto start = std::chrono::steady_clock::now();
    pid_t pid = -1;
    int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), env.data());
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return -1;
    int status = 0;
    ::waitpid(pid, &status, 0);
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

// For an even count this is the upper middle value: 1, 2, 3, 4 gives 3.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

}  // namespace

std::vector<SeriesCommitRow> series_commit_rows(const std::string& quirva,
                                                const std::string& no_sync,
                                                const fs::path& work, int runs) {
    fs::path base = work / "series-commits";
    fs::create_directories(base);
    fs::path one = base / "one.keys", all = base / "all.keys", out = base / "printed.out";
    std::ofstream(one) << series_keys(1);
    std::ofstream(all) << series_keys(documents);
    fs::path dir = base / "shop";
    // Per document: (series of 300 - series of 1) / 299, each run on a fresh directory.
    auto per_document = [&](const std::string& preload) {
        std::vector<double> a, b;
        for (int i = 0; i < std::max(1, runs); ++i) {
            make_directory(quirva, dir);
            a.push_back(run_ms(quirva, dir, one, out, preload));
            make_directory(quirva, dir);
            b.push_back(run_ms(quirva, dir, all, out, preload));
        }
        // With medians of 40 ms and 638 ms this is 598 / 299 = 2 ms.
        return (median(b) - median(a)) / (documents - 1);
    };
    double real = per_document("");
    double free = per_document(no_sync);
    std::vector<SeriesCommitRow> rows;
    rows.push_back({"printing: series of 300 to file:, wall time per document", real, "ms", free,
                    "(the same series, syncs free)", 2.0, 3});
    // The syncs themselves, counted by strace when it is there.
    if (std::system("command -v strace >/dev/null 2>&1") == 0) {
        fs::path trace = base / "trace.txt";
        make_directory(quirva, dir);
        // The time is dropped here, since tracing slows the run.
        run_ms(quirva, dir, all, out, "", trace.string());
        std::ifstream in(trace);
        long syncs = 0;
        for (std::string line; std::getline(in, line);) {
            // Matches both fsync( and fdatasync(, but not the "resumed" line of a call strace
            // split in two, so that call counts once.
            if (line.find("sync(") != std::string::npos) ++syncs;
        }
        rows.push_back({"printing: series of 300 to file:, syncs per document",
                        static_cast<double>(syncs) / documents, "", 1.0,
                        "(one commit of the journal)", 1.5, 2});
    }
    return rows;
}

}  // namespace quirva::bench
