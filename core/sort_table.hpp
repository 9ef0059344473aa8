#pragma once
// The code sort shared by the code-ordered record list and the sorted series print.
#include <array>
#include <string>
#include <string_view>

namespace quirva {

struct Program;

// The two program-wide tables of the code sort, slots 0 to 1000 (and one more slot, so that
// a range of 1000 filled records still leaves the empty first row and the end mark). Slot 0
// is never used. An unfilled slot has the empty code and record number 0.
struct SortTable {
    static constexpr int slot_count = 1002;
    static constexpr int last_slot = slot_count - 1;
    std::array<std::string, slot_count> sort_codes{};
    std::array<long, slot_count> sort_records{};
    // The slot the next loaded entry takes; after n entries it is n + 1, and the walks and
    // the sort run from slot 1 to this slot. 0 when the table is not in use.
    int next_slot = 0;
};

// Byte order of two codes: the bytes compared as unsigned values, the first difference
// deciding, a text that begins the other being the smaller. Negative, zero or positive.
int compare_codes(std::string_view a, std::string_view b);

// Every slot unfilled, next_slot 0.
void reset_sort_table(SortTable& table);

// Reorders slots 1 to next_slot by ascending code with the gap-halving exchange sort,
// moving the record numbers with their codes. Equal codes end in the order this procedure
// leaves them in.
void sort_by_code(SortTable& table);

// The codes a series print keeps: both 18 characters, low not above high.
struct CodeRange {
    std::string low;
    std::string high;
    bool contains(std::string_view code) const {
        return compare_codes(code, low) >= 0 && compare_codes(code, high) <= 0;
    }
};

// Fills slots 1 to n of program.sort_table with the non-empty records first to last of the
// current record file, in record-number order (only those inside `range` when one is
// given), and sets next_slot to n + 1. Each record number is shown at (row, col) as it is
// read. The table is emptied first, so a loading never sees what an abandoned use left.
// The record file stays open.
void load_sort_table(Program& program, long first, long last, int progress_row, int progress_col,
                     const CodeRange* range = nullptr);

}  // namespace quirva
