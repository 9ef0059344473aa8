// quirva_bench: Work per key (callgrind).
#include "bench/bench.hpp"

namespace bench {

// Runs the whole key script without a terminal and takes the total from callgrind's log. Gives
// nothing if the run ends with a non-zero status or the log has no total. The figure includes
// start-up, so it means something only as a difference between two runs.
std::optional<double> callgrind_instructions(const Paths& p, const fs::path& keys) {
    fs::path log = p.work / "callgrind.log";
    Finished f = run_process({"valgrind", "--tool=callgrind", "--callgrind-out-file=/dev/null",
                              "--log-file=" + log.string(), p.quirva, "--dir", p.demo.string(),
                              "--keys", keys.string(), "--printer", "file:/dev/null"});
    if (f.status != 0) return std::nullopt;
    std::istringstream in(read_file(log));
    for (std::string line; std::getline(in, line);) {
        auto at = line.find("Collected :");
        // "Collected :" is 11 characters long; atof skips the spaces after it. A line ending in
        // "Collected : 4500000" gives 4500000.
        if (at != std::string::npos) return std::atof(line.c_str() + at + 11);
    }
    return std::nullopt;
}

std::map<std::string, double> read_baseline(const fs::path& file) {
    std::map<std::string, double> values;
    std::istringstream in(read_file(file));
    for (std::string line; std::getline(in, line);) {
        // Blank lines and # comments are skipped, and a line without a name and a number is
        // ignored. If a name comes twice, the later value counts.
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
    // Every terminal run uses the same log name, so the old log goes first: otherwise a run that
    // wrote none would return the previous run's total.
    fs::remove(log);
    PtyChild c = exec_in_pty({"valgrind", "--tool=callgrind", "--callgrind-out-file=/dev/null",
                              "--log-file=" + log.string(), p.quirva, "--dir", p.demo.string(),
                              "--printer", "file:/dev/null"});
    std::string got;
    double start = now_ms();
    // The opening screen can arrive in several pieces, so the text is searched for in all output
    // so far. Up to 60 seconds are allowed, as the program runs slowly under callgrind.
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
    // The program has to be ended before the log is read, because callgrind writes its total at
    // the end of the run.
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
    // Two runs differ only in how often the key is pressed, so start-up and the way to the
    // measured place cancel out. With 5,000,000 instructions for 10 keys and 9,000,000 for 110,
    // one key costs 4,000,000 / 100 = 40,000.
    const int few = 10, many = 110;
    struct Case {
        // key_name is the name in the baseline file and must be a single word, since read_baseline
        // splits at spaces; name is the text shown in the table.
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
        // A failed case is left out of `measured` and skips its terminal runs, which need the
        // headless figure as their reference.
        if (!a || !m) {
            table.push_back({"instructions per " + c.name + ", headless", "callgrind failed", "",
                             "", "", "NO"});
            continue;
        }
        double per_key = (*m - *a) / (many - few);
        measured[c.key_name] = per_key;
        auto old = baseline.find(c.key_name);
        Row r{"instructions per " + c.name + ", headless", fixed(per_key, 0), "", "", "", ""};
        // A baseline of 0 counts as none, which keeps the divisions below valid.
        if (old != baseline.end() && old->second > 0) {
            r.reference = fixed(old->second, 0) + " (baseline)";
            r.ratio = ratio_text(per_key, old->second);
            // From 40,000 to 41,000 is shown as +2.5%. Only the plus sign is added by hand; a
            // negative number brings its own.
            double change = (per_key - old->second) / old->second * 100;
            r.goal = (change >= 0 ? "+" : "") + fixed(change, 1) + "% vs baseline";
        } else {
            r.reference = "(no baseline)";
        }
        table.push_back(r);

        // The same keys in the terminal front end: the presenter's work and curses' input.
        std::vector<std::string> prefix = terminal_keys(c.prefix);
        // Only the first terminal key is used, so a case's key must be a single one: "<Right>"
        // becomes one escape sequence, sent whole.
        std::string key = terminal_keys(c.key).front();
        auto ta = terminal_instructions(p, prefix, key, few);
        auto tm = terminal_instructions(p, prefix, key, many);
        if (!ta || !tm) {
            table.push_back({"instructions per " + c.name + ", terminal", "callgrind failed", "",
                             "", "", "NO"});
            continue;
        }
        // The same difference of two runs as above, set against the headless cost of the same key.
        add_row("instructions per " + c.name + ", terminal", (*tm - *ta) / (many - few), "",
                per_key, "(headless)", 10.0, 0);
    }
    if (update && !measured.empty()) {
        // The file is written anew from this run's figures alone, after the old baseline has
        // served for the comparison. A case that failed gets no line.
        std::ostringstream out;
        out << "# Instructions per key counted by callgrind (make bench; update with\n"
            << "# make bench BENCH_FLAGS=--update-baseline). One figure a line: name value.\n";
        for (const auto& [name, value] : measured) out << name << " " << fixed(value, 0) << "\n";
        write_file(baseline_file, out.str());
        std::cout << "baseline written to " << baseline_file.string() << "\n";
    }
}

}  // namespace bench
