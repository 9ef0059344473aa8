#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <tuple>
#include <utility>
#include <vector>

#include "basic/numbers.hpp"
#include "core/current_record.hpp"
#include "core/program.hpp"
#include "core/sort_table.hpp"
#include "records/record_screens.hpp"

namespace quirva {

int compare_codes(std::string_view a, std::string_view b) {
    std::size_t n = std::min(a.size(), b.size());
    // memcmp compares the bytes as unsigned char.
    if (int order = n == 0 ? 0 : std::memcmp(a.data(), b.data(), n); order != 0) {
        return order < 0 ? -1 : 1;
    }
    if (a.size() == b.size()) return 0;
    return a.size() < b.size() ? -1 : 1;
}

void reset_sort_table(SortTable& table) {
    for (auto& code : table.sort_codes) code.clear();
    table.sort_records.fill(0);
    table.next_slot = 0;
}

namespace {

// When no two codes of slots 1 to `end` are equal, the order the exchange sort leaves is the
// one order by code, which a comparison sort finds in far fewer steps. False (and the table
// untouched) when two codes are equal: their order is then the exchange sort's own.
bool sort_distinct_codes(SortTable& table, int end) {
    auto& codes = table.sort_codes;
    auto& records = table.sort_records;
    // Each code as a key of whole numbers: its bytes, zero-padded, read big-endian, then its
    // length. Keys compare as the codes do (a code that begins another is the smaller: the
    // padding ties and the length decides), in a few integer comparisons each.
    struct Key {
        std::uint64_t high = 0, middle = 0;
        std::uint32_t low = 0, length = 0;
        std::size_t slot = 0;
        auto rank() const { return std::tie(high, middle, low, length); }
    };
    std::vector<Key> keys;
    keys.reserve(static_cast<std::size_t>(std::max(end, 0)));
    for (int i = 1; i <= end; ++i) {
        const std::string& code = codes[static_cast<std::size_t>(i)];
        if (code.size() > AddressRecord::code_width) return false;  // not a stored code
        std::array<unsigned char, 20> bytes{};
        std::memcpy(bytes.data(), code.data(), code.size());
        Key k;
        for (std::size_t b = 0; b < 8; ++b) k.high = k.high << 8 | bytes[b];
        for (std::size_t b = 8; b < 16; ++b) k.middle = k.middle << 8 | bytes[b];
        for (std::size_t b = 16; b < 20; ++b) k.low = k.low << 8 | bytes[b];
        k.length = static_cast<std::uint32_t>(code.size());
        k.slot = static_cast<std::size_t>(i);
        keys.push_back(k);
    }
    std::sort(keys.begin(), keys.end(),
              [](const Key& a, const Key& b) { return a.rank() < b.rank(); });
    for (std::size_t i = 1; i < keys.size(); ++i) {
        if (keys[i - 1].rank() == keys[i].rank()) return false;
    }
    std::vector<std::size_t> order;
    order.reserve(keys.size());
    for (const Key& k : keys) order.push_back(k.slot);
    std::vector<std::string> sorted_codes;
    std::vector<long> sorted_records;
    sorted_codes.reserve(order.size());
    sorted_records.reserve(order.size());
    for (std::size_t from : order) {
        sorted_codes.push_back(std::move(codes[from]));
        sorted_records.push_back(records[from]);
    }
    for (std::size_t i = 0; i < order.size(); ++i) {
        codes[i + 1] = std::move(sorted_codes[i]);
        records[i + 1] = sorted_records[i];
    }
    return true;
}

}  // namespace

void sort_by_code(SortTable& table) {
    const int end = std::clamp(table.next_slot, 0, SortTable::last_slot);
    if (sort_distinct_codes(table, end)) return;
    auto& codes = table.sort_codes;
    auto& records = table.sort_records;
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
    // Only the code of each record is taken from its stored bytes; the last record read
    // becomes the current record, as a record-by-record read leaves it.
    const std::uint8_t* stored = nullptr;
    long stored_number = 0;
    for (long r = first; r <= last; ++r) {
        stored = program.record_file->view(r);
        stored_number = r;
        program.screen.count_at(progress_row, progress_col, r);
        std::string_view code(reinterpret_cast<const char*>(stored), AddressRecord::code_width);
        if (range != nullptr && !range->contains(code)) continue;
        if (code == empty_code) continue;
        // A range wider than the table cannot be held; the lists and the series print ask
        // for at most 1000 records.
        if (table.next_slot >= SortTable::last_slot) break;
        auto slot = static_cast<std::size_t>(table.next_slot);
        table.sort_records[slot] = r;
        table.sort_codes[slot] = code;
        ++table.next_slot;
    }
    if (stored != nullptr) {
        RecordFile::Record record;
        std::copy_n(stored, RecordFile::record_size, record.begin());
        program.record = AddressRecord::from_bytes(record);
        program.record_number = stored_number;
    }
}

}  // namespace quirva
