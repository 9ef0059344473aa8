#pragma once
#include <array>
#include <string>

namespace quirva {

// The two program-wide tables of the code sort, slots 0 to 1000 (and one more slot, so that
// a range of 1000 filled records still leaves the empty first row and the end mark).
struct SortTable {
    static constexpr int slot_count = 1002;
    std::array<std::string, slot_count> sort_codes{};
    std::array<long, slot_count> sort_records{};
    int next_slot = 1;
};

}  // namespace quirva
