// quirva_bench: Sort and search.
#include "bench/bench.hpp"

namespace bench {

// The 18-character codes of a record file, in record order.
std::vector<std::string> codes_of(const fs::path& file) {
    std::string bytes = read_file(file);
    std::vector<std::string> codes;
    for (std::size_t at = 0; at + 127 <= bytes.size(); at += 127)
        codes.push_back(bytes.substr(at, 18));
    return codes;
}

void bench_sort_and_search(const Paths& p, int runs) {
    const int few = 1, many = 11;
    // Sorting: the same 1000 codes sorted in memory with std::sort, for records in code order
    // and in a random order.
    struct Data {
        std::string name;
        fs::path dir;
    };
    const Data data[] = {{"stored in code order", p.ordered}, {"stored in random order", p.random}};
    for (const Data& d : data) {
        std::vector<std::string> codes = codes_of(d.dir / "CUST1");
        std::vector<std::string> work;
        double sorted_us = median_us([&] {
            work = codes;
            std::sort(work.begin(), work.end());
        });
        double copy_us = median_us([&] { work = codes; });
        fs::path a =
            write_script(p, "few", script::to_address_menu + repeat(script::sorted_list, few));
        fs::path b =
            write_script(p, "many", script::to_address_menu + repeat(script::sorted_list, many));
        auto [cpu_a, cpu_b] = paired_cpu(p, d.dir, a, b, runs);
        add_row("sort: list of 1000 in code order, " + d.name + ": CPU",
                (cpu_b - cpu_a) / (many - few) * 1000, "us", std::max(sorted_us - copy_us, 0.01),
                "(std::sort in memory)", 2.0, 0);
    }
    // Searching: a scan of the same 1000 code fields in memory for the text no record has.
    std::string bytes = read_file(p.records / "CUST1");
    int found = 0;
    double scan_us = median_us([&] {
        for (std::size_t at = 0; at + 127 <= bytes.size(); at += 127) {
            if (std::memcmp(bytes.data() + at, "ZZZZ", 4) == 0) ++found;
        }
    });
    fs::path a = write_script(p, "few", script::to_address_menu + repeat(script::full_search, few));
    fs::path b =
        write_script(p, "many", script::to_address_menu + repeat(script::full_search, many));
    auto [cpu_a, cpu_b] = paired_cpu(p, p.records, a, b, runs);
    add_row("search: all 1000 records, no match: CPU", (cpu_b - cpu_a) / (many - few) * 1000, "us",
            std::max(scan_us, 0.01) + (found < 0 ? 1 : 0), "(scan in memory)", 2.0, 1);
}

}  // namespace bench
