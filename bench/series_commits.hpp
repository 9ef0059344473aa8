#pragma once
// The journal's commit rule in figures: a series of 300 documents to file:, per document,
// beside the same series with every sync made free (fsync and fdatasync replaced by no-ops
// through LD_PRELOAD), and the syncs a document costs.
#include <filesystem>
#include <string>
#include <vector>

namespace quirva::bench {

struct SeriesCommitRow {
    std::string figure;
    double value = 0;
    std::string unit;
    double reference = 0;
    std::string reference_name;
    double goal_ratio = 0;  // 0: no goal
    int decimals = 2;
};

// `quirva` the program, `no_sync` the library that makes syncs free, `work` a directory to
// make data directories in; `runs` runs of each series (the median is taken).
std::vector<SeriesCommitRow> series_commit_rows(const std::string& quirva,
                                                const std::string& no_sync,
                                                const std::filesystem::path& work, int runs);

}  // namespace quirva::bench
