/*
 * Checks that sorting keeps codes and record numbers paired in byte order with the one unfilled
 * slot moved to the front, and that loading fills slots from 1 and leaves next_slot on that
 * unfilled slot. The SortByCode tests mostly build a table by hand: reset, set next_slot to 1,
 * fill, sort. The LoadSortTable tests write a record file first and let load_sort_table fill the
 * table. In the randomised test exchange_sort supplies the expected order, because equal codes end
 * where the exact sequence of exchanges puts them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "core/program.hpp"
#include "core/sort_table.hpp"
#include "records/record_test_files.hpp"
#include "tests/golden_screen.hpp"
#include "tests/test_support.hpp"

namespace quirva {
namespace {

using testing::Colours;
using testing::expect_screen;

using testing::Harness;
using testing::record_file_bytes;
using testing::stored_code;
using testing::test_record;

// Loads codes into slots 1 to n as the loading does (record numbers 1 to n), sorts, and
// returns the record numbers of slots 1 to n + 1.
std::vector<long> sorted_records(const std::vector<std::string>& codes) {
    SortTable table;
    reset_sort_table(table);
    // The reset leaves next_slot at 0, so filling from slot 1 needs this step.
    table.next_slot = 1;
    for (const auto& code : codes) {
        auto slot = static_cast<std::size_t>(table.next_slot);
        table.sort_codes[slot] = code;
        table.sort_records[slot] = table.next_slot;
        ++table.next_slot;
    }
    sort_by_code(table);
    std::vector<long> order;
    // The bound is inclusive because the sort covers slot next_slot as well. Its empty code is
    // smaller than any filled one, so its record number 0 comes first: B, A, C gives 0, 2, 1, 3.
    for (int i = 1; i <= table.next_slot; ++i) {
        order.push_back(table.sort_records[static_cast<std::size_t>(i)]);
    }
    return order;
}

TEST(SortByCode, OrdersByUnsignedBytesWithTheEmptySlotFirst) {
    struct Case {
        const char* what;
        std::vector<std::string> codes;
        std::vector<long> order;
    } cases[] = {
        {"B A C", {stored_code("B"), stored_code("A"), stored_code("C")}, {0, 2, 1, 3}},
        {"capitals before small letters", {stored_code("b"), stored_code("C")}, {0, 2, 1}},
        {"10 before 9", {stored_code("9"), stored_code("10")}, {0, 2, 1}},
        {"space before digits", {stored_code("1A"), stored_code("1")}, {0, 2, 1}},
        {"bytes above 127 after letters",
         {"\x82" + stored_code("").substr(1), stored_code("z")},
         {0, 2, 1}},
        {"zero bytes before spaces", {stored_code("A"), std::string(18, '\0')}, {0, 2, 1}},
        {"shorter first when it begins the other", {"AB", "A"}, {0, 2, 1}},
        {"nothing loaded", {}, {0}},
        {"one entry", {stored_code("X")}, {0, 1}},
        // Equal codes end where this exchange sort leaves them, not in loading order.
        {"three equal codes", {stored_code("A"), stored_code("A"), stored_code("A")}, {0, 1, 3, 2}},
        {"four equal codes",
         {stored_code("A"), stored_code("A"), stored_code("A"), stored_code("A")},
         {0, 2, 1, 4, 3}},
    };
    for (const auto& c : cases) EXPECT_EQ(sorted_records(c.codes), c.order) << c.what;
}

TEST(SortByCode, CompareCodes) {
    EXPECT_LT(compare_codes("", "A"), 0);
    EXPECT_EQ(compare_codes("AB", "AB"), 0);
    // 0xff must count as 255; read as a signed char it would be negative and come before "A".
    EXPECT_GT(compare_codes("\xff", "A"), 0);
    EXPECT_LT(compare_codes("A", "a"), 0);
}

// The gap-halving exchange sort step by step, as the table has always been sorted: the
// order every sort of the table must leave, equal codes included.
void exchange_sort(SortTable& table) {
    const int end = std::clamp(table.next_slot, 0, SortTable::last_slot);
    // An end of 0 or 1 gives a gap of 0 and no pass at all. Otherwise the last gap is 1, and its
    // final pass without an exchange proves that all neighbours are in order.
    for (int gap = end / 2; gap > 0; gap /= 2) {
        for (bool in_order = false; !in_order;) {
            in_order = true;
            for (int i = 1; i <= end - gap; ++i) {
                auto a = static_cast<std::size_t>(i), b = static_cast<std::size_t>(i + gap);
                // The string comparison also orders by unsigned bytes, shorter first on a tie, so
                // the expected order does not rest on compare_codes. Equal codes must not be
                // exchanged, or the inner loop would never end.
                if (table.sort_codes[a] > table.sort_codes[b]) {
                    std::swap(table.sort_codes[a], table.sort_codes[b]);
                    std::swap(table.sort_records[a], table.sort_records[b]);
                    in_order = false;
                }
            }
        }
    }
}

TEST(SortByCode, LeavesTheExchangeSortsOrderWithAndWithoutEqualCodes) {
    std::mt19937 random(20270102);
    for (int alphabet : {100000, 400, 30, 2}) {  // from all codes different to many equal
        // Both ways through sort_by_code are reached: 0 or 1 codes cannot repeat, while 7 codes
        // drawn from C0, C1 and C2 must.
        for (int count : {0, 1, 2, 7, 250, 1000}) {
            SortTable table;
            reset_sort_table(table);
            table.next_slot = 1;
            for (int r = 1; r <= count; ++r) {
                auto slot = static_cast<std::size_t>(table.next_slot++);
                table.sort_codes[slot] = stored_code(
                    "C" + std::to_string(std::uniform_int_distribution<>(0, alphabet)(random)));
                table.sort_records[slot] = r;
            }
            // Copied before either sort runs, since the place of equal codes depends on the order
            // they start in.
            SortTable expected = table;
            exchange_sort(expected);
            sort_by_code(table);
            // Only the record numbers tell equal codes apart; comparing the codes alone would miss
            // a different order among them.
            EXPECT_EQ(table.sort_records, expected.sort_records)
                << count << " codes of " << alphabet;
            EXPECT_EQ(table.sort_codes, expected.sort_codes) << count << " codes of " << alphabet;
        }
    }
}

TEST(SortByCode, AThousandFilledSlotsKeepTheEmptyFirstRowAndTheEndMark) {
    SortTable table;
    reset_sort_table(table);
    table.next_slot = 1;
    for (long r = 1; r <= 1000; ++r) {
        // 18 characters of code and the terminating zero.
        char code[19];
        std::snprintf(code, sizeof code, "%-18ld", 2000 - r);  // descending
        table.sort_codes[static_cast<std::size_t>(r)] = code;
        table.sort_records[static_cast<std::size_t>(r)] = r;
        ++table.next_slot;
    }
    ASSERT_EQ(table.next_slot, 1001);
    sort_by_code(table);
    EXPECT_EQ(table.sort_records[1], 0);
    EXPECT_EQ(table.sort_codes[1], "");
    for (std::size_t i = 2; i <= 1001; ++i) {
        // Record r has code 2000 - r, so record 1000 with "1000" lands in slot 2 and record 1 with
        // "1999" in slot 1001.
        ASSERT_EQ(table.sort_records[i], 1002 - static_cast<long>(i)) << "slot " << i;
    }
}

TEST(SortByCode, ResetEmptiesEverySlot) {
    SortTable table;
    for (std::size_t i = 0; i < SortTable::slot_count; ++i) {
        table.sort_codes[i] = "X";
        table.sort_records[i] = 7;
    }
    table.next_slot = 12;
    reset_sort_table(table);
    EXPECT_EQ(table.next_slot, 0);
    for (std::size_t i = 0; i < SortTable::slot_count; ++i) {
        ASSERT_EQ(table.sort_codes[i], "");
        ASSERT_EQ(table.sort_records[i], 0);
    }
}

class LoadSortTable : public ::testing::Test {
protected:
    Program& start(const std::vector<AddressRecord>& records) {
        h.dir.write("CUST2", record_file_bytes(records));
        Program& p = h.start("");
        p.record_file_name = "CUST2";
        return p;
    }
    // Meant for a table not yet sorted: it stops before slot next_slot, which after sorting holds
    // the last record, while slot 1 holds the empty row.
    std::vector<long> loaded(const Program& p) const {
        std::vector<long> numbers;
        for (int i = 1; i < p.sort_table.next_slot; ++i) {
            numbers.push_back(p.sort_table.sort_records[static_cast<std::size_t>(i)]);
        }
        return numbers;
    }
    Harness h;
};

TEST_F(LoadSortTable, LeavesOutEmptyRecords) {
    Program& p = start(
        {test_record("E"), test_record(""), test_record("C"), test_record(""), test_record("A")});
    load_sort_table(p, 1, 5, 23, 40);
    EXPECT_EQ(p.sort_table.next_slot, 4);
    // Slots are filled without gaps, so a slot number is not a record number: record 3 stands in
    // slot 2.
    EXPECT_EQ(loaded(p), (std::vector<long>{1, 3, 5}));
    EXPECT_EQ(p.sort_table.sort_codes[2], stored_code("C"));
    EXPECT_EQ(p.sort_table.sort_codes[4], "");  // the unfilled slot n + 1
    p.screen.settle();  // as the screen's next update does
    expect_screen(h.screen, "load_sort_table_leaves_out_empty_records");
    sort_by_code(p.sort_table);
    EXPECT_EQ(p.sort_table.sort_records[1], 0);
    EXPECT_EQ(p.sort_table.sort_records[2], 5);
    EXPECT_EQ(p.sort_table.sort_records[4], 1);
}

TEST_F(LoadSortTable, LoadsRecordsPastTheEndOfTheFile) {
    Program& p = start({test_record("B"), test_record("A")});
    load_sort_table(p, 1, 4, 20, 60);
    EXPECT_EQ(loaded(p), (std::vector<long>{1, 2, 3, 4}));
    // Records past the end read as zero bytes, not spaces, so they do not count as empty and take
    // slots.
    EXPECT_EQ(p.sort_table.sort_codes[3], std::string(18, '\0'));
    sort_by_code(p.sort_table);
    // The two codes are equal, so only the sum is checked and either order passes.
    EXPECT_EQ(p.sort_table.sort_records[2] + p.sort_table.sort_records[3], 7);  // 3 and 4
    EXPECT_EQ(p.sort_table.sort_records[4], 2);
    EXPECT_EQ(p.sort_table.sort_records[5], 1);
}

TEST_F(LoadSortTable, KeepsOnlyTheCodeRange) {
    Program& p = start({test_record("300"), test_record("150"), test_record("100"),
                        test_record("1000"), test_record("199"), test_record("2")});
    CodeRange range{stored_code("100"), stored_code("199")};
    load_sort_table(p, 1, 6, 20, 60, &range);
    // Both ends of the range belong to it, and the numbers stay in file order. Codes compare as
    // text: "1000" follows "100" because 0 is above a space, and "2" is beyond "199".
    EXPECT_EQ(loaded(p), (std::vector<long>{2, 3, 4, 5}));  // "1000" lies between them
}

TEST_F(LoadSortTable, StartsFromAnUnfilledTable) {
    Program& p = start({test_record("A")});
    for (std::size_t i = 0; i < SortTable::slot_count; ++i) {
        p.sort_table.sort_codes[i] = "LEFT OVER";
        p.sort_table.sort_records[i] = 99;
    }
    load_sort_table(p, 1, 1, 23, 40);
    EXPECT_EQ(p.sort_table.next_slot, 2);
    // The sort includes this slot, so an old code left here would be sorted in as if it were a
    // record.
    EXPECT_EQ(p.sort_table.sort_codes[2], "");
    EXPECT_EQ(p.sort_table.sort_records[2], 0);
    EXPECT_EQ(p.sort_table.sort_records[0], 0);
}

TEST_F(LoadSortTable, AllThousandRecordsFilled) {
    std::vector<AddressRecord> records;
    for (int r = 1; r <= 1000; ++r) records.push_back(test_record(std::to_string(5000 - r)));
    Program& p = start(records);
    load_sort_table(p, 1, 1000, 23, 40);
    ASSERT_EQ(p.sort_table.next_slot, 1001);
    sort_by_code(p.sort_table);
    EXPECT_EQ(p.sort_table.sort_records[1], 0);
    // The codes run down from "4999" to "4000", so sorting reverses the records behind the empty
    // row.
    EXPECT_EQ(p.sort_table.sort_records[2], 1000);
    EXPECT_EQ(p.sort_table.sort_records[1001], 1);
}

}  // namespace
}  // namespace quirva
