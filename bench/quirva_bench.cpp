// quirva_bench: measures quirva's figures, each beside a reference measured in the same run,
// and prints one table. See the Performance section of README.md for what each row means.
//
//   quirva_bench [--quirva PATH] [--minimal PATH] [--baseline FILE] [--update-baseline]
//                [--quick] [--only SECTION]
//
// Every figure comes from public tools and the kernel's own accounting: wait4's rusage of
// child processes, /proc/PID/stat and /proc/PID/status, clock_gettime, pseudo-terminals,
// valgrind's callgrind (instruction counts) and strace (system calls).
#include "bench/bench.hpp"
#include "bench/paired_rows.hpp"
#include "bench/series_commits.hpp"

using namespace bench;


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
                       // sort, journal, commits, money, and those of bench/paired_rows.hpp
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
    if (section("commits")) {
        for (const auto& r : quirva::bench::series_commit_rows(p.quirva, QUIRVA_BENCH_NO_SYNC,
                                                               p.work, quick ? 1 : 3)) {
            add_row(r.figure, r.value, r.unit, r.reference, r.reference_name, r.goal_ratio,
                    r.decimals);
        }
    }
    if (section("money")) bench_money_owed(p, runs);
    const quirva::bench::PairedTable paired{
        add_row, add_limit_row,
        [](const auto& c) { table.push_back({c[0], c[1], c[2], c[3], c[4], c[5]}); }};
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
