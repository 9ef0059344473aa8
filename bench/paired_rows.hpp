#pragma once
// Rows of quirva_bench that set a figure beside the fairest reference there is for it: a
// program that does the same work on the same file (search, sort), the same journal of one
// document (lists, the tax summary), the sqlite3 shell's CSV of the same rows, the file:
// printer for the pdf: one, the bytes of a key replayed on a bare pty.
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace quirva::bench {

struct PairedPaths {
    std::string quirva;
    std::string minimal;  // the smallest ncurses program (bench/minimal_curses.cpp)
    std::filesystem::path work;
    std::filesystem::path demo;     // `quirva --demo`
    std::filesystem::path records;  // the demo with a CUST1 of 1000 records
    std::filesystem::path ordered;  // ... in code order
    std::filesystem::path random;   // ... in a random order
};

// How the rows reach quirva_bench's table.
struct PairedTable {
    // A row whose goal is a ratio to its reference (0: no goal).
    std::function<void(const std::string& figure, double value, const std::string& unit,
                       double reference, const std::string& ref_name, double goal_ratio,
                       int decimals)>
        ratio_row;
    // A row whose goal is a limit on the value itself.
    std::function<void(const std::string& figure, double value, const std::string& unit,
                       double reference, const std::string& ref_name, double limit, int decimals)>
        limit_row;
    // A row of words: figure, value, reference, ratio, goal, met.
    std::function<void(const std::vector<std::string>& cells)> text_row;
};

// The sections: "fair" (search and sort beside a peer), "lists" (the journal at 100,000
// documents beside one), "loading" (what the printers cost before and at the first
// print), "pty" (a key to the screen on a bare pty), "typing" (instructions per typed
// character, within the field and in a long answer).
const std::vector<std::string>& paired_sections();
void run_paired_section(const std::string& section, const PairedPaths& paths, int runs,
                        const PairedTable& table);

}  // namespace quirva::bench
