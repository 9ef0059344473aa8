#pragma once
// The bench of money owed: --aging and a customer's --open-items on a journal of 100,000
// documents and 50,000 payments, each beside the same on a journal of one invoice.
#include <filesystem>
#include <string>
#include <vector>

namespace quirva::bench {

struct RatioFigure {
    std::string figure;
    double value_ms = 0;  // -1 when the run failed
    double reference_ms = 0;
    std::string reference;  // what the reference is
    double goal_ratio = 0;
};

// Fills its journals under `work` and measures; `runs` is the bench's run count, `program`
// the quirva binary.
std::vector<RatioFigure> bench_money(const std::filesystem::path& work, int runs,
                                     const std::string& program);

}  // namespace quirva::bench
