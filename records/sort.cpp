/*
 * Fills a sort table with the codes and numbers of a range of records, then puts both in code
 * order. Loading resets the table, fills slots from 1 and leaves next_slot at the first unfilled
 * slot. Sorting takes in slots 1 to next_slot, so that empty slot counts as an entry and moves to
 * slot 1, with the loaded entries after it. Sorting must therefore follow loading.
 */
#include <algorithm>
#include <utility>

#include "basic/numbers.hpp"
#include "core/current_record.hpp"
#include "core/program.hpp"
#include "core/sort_table.hpp"
#include "records/record_screens.hpp"

namespace quirva {

int compare_codes(std::string_view a, std::string_view b) {
    std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        // Plain char may be signed, which would put bytes above 127 before the letters.
        auto x = static_cast<unsigned char>(a[i]);
        auto y = static_cast<unsigned char>(b[i]);
        if (x != y) return x < y ? -1 : 1;
    }
    if (a.size() == b.size()) return 0;
    return a.size() < b.size() ? -1 : 1;
}

void reset_sort_table(SortTable& table) {
    for (auto& code : table.sort_codes) code.clear();
    table.sort_records.fill(0);
    table.next_slot = 0;
}

void sort_by_code(SortTable& table) {
    const int end = std::clamp(table.next_slot, 0, SortTable::last_slot);
    auto& codes = table.sort_codes;
    auto& records = table.sort_records;
    // Codes B, A, C give end 4. Gap 2 exchanges slots 2 and 4, then gap 1 moves the empty code
    // down to slot 1, leaving records 0, 2, 1, 3.
    int gap = end / 2;
    while (gap > 0) {
        // Each gap is passed over until a pass makes no exchange.
        bool in_order = false;
        while (!in_order) {
            in_order = true;
            const int last = end - gap;
            for (int i = 1; i <= last; ++i) {
                auto a = static_cast<std::size_t>(i);
                auto b = static_cast<std::size_t>(i + gap);
                if (compare_codes(codes[a], codes[b]) > 0) {
                    std::swap(codes[a], codes[b]);
                    std::swap(records[a], records[b]);
                    in_order = false;
                }
            }
        }
        gap /= 2;
    }
}

void load_sort_table(Program& program, long first, long last, int progress_row, int progress_col,
                     const CodeRange* range) {
    SortTable& table = program.sort_table;
    reset_sort_table(table);
    open_record_file(program);
    table.next_slot = 1;
    const std::string empty_code(AddressRecord::code_width, ' ');
    for (long r = first; r <= last; ++r) {
        read_address_record(program, static_cast<double>(r));
        program.write_at(progress_row, progress_col, number_print(static_cast<double>(r)));
        const std::string& code = program.record.code;
        if (range != nullptr && !range->contains(code)) continue;
        // Only a code of exactly code_width spaces is left out here; one of zero bytes is kept.
        if (code == empty_code) continue;
        // A range wider than the table cannot be held; the lists and the series print ask
        // for at most 1000 records.
        if (table.next_slot >= SortTable::last_slot) break;
        auto slot = static_cast<std::size_t>(table.next_slot);
        table.sort_records[slot] = r;
        table.sort_codes[slot] = code;
        ++table.next_slot;
    }
}

}  // namespace quirva
