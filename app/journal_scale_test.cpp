// The journal of a busy shop over years: 100,000 documents. Listing a page, finding a number
// and a reprint stay within a few milliseconds; the CSV of all of them within seconds.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>

#include "app/journal_commands.hpp"
#include "journal/journal_store.hpp"
#include "platform/printer.hpp"
#include "tests/journal_fill.hpp"
#include "tests/test_support.hpp"

namespace quirva {
namespace {

using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The fastest of a few tries, in milliseconds.
template <typename Body>
double best_of(int tries, Body body) {
    double best = 1e9;
    for (int i = 0; i < tries; ++i) {
        auto t = Clock::now();
        body();
        best = std::min(best, ms_since(t));
    }
    return best;
}

TEST(JournalScale, AHundredThousandDocuments) {
    testing::TempDir dir;
    const long count = 100000;
    ASSERT_EQ(testing::fill_journal(dir.path(), count, 3200), "");
    // Each measurement opens the journal as a fresh run of the program would.
    double list = best_of(5, [&] {
        JournalStore store(dir.path());
        EXPECT_EQ(store.list({}, 0, 20).size(), 20u);
    });
    double list_filtered = best_of(5, [&] {
        JournalStore store(dir.path());
        EXPECT_EQ(store.list({"2025-06-01", "2025-06-30", JournalKind::invoice, ""}, 0, 20).size(),
                  20u);
    });
    double customer = best_of(5, [&] {
        JournalStore store(dir.path());
        EXPECT_EQ(store.find_customer("C0777", 0, 20).size(), 20u);
    });
    double find = best_of(5, [&] {
        JournalStore store(dir.path());
        EXPECT_EQ(store.find_number(77777).size(), 1u);
    });
    double reprint = best_of(5, [&] {
        std::ostringstream out, err;
        JournalOptions o;
        o.reprint = "77777";
        EXPECT_EQ(journal_command(dir.path(), o, "file:" + (dir.path() / "OUT").string(), out, err),
                  0)
            << err.str();
    });
    double csv = best_of(1, [&] {
        std::ofstream file(dir.path() / "all.csv", std::ios::binary);
        JournalOptions o;
        o.journal = o.csv = true;
        std::ostringstream err;
        EXPECT_EQ(journal_command(dir.path(), o, "file:/dev/null", file, err), 0);
    });
    double listing = best_of(1, [&] {
        std::ostringstream out, err;
        JournalOptions o;
        o.journal = true;
        EXPECT_EQ(journal_command(dir.path(), o, "file:/dev/null", out, err), 0);
    });
    double lines_csv = best_of(1, [&] {
        std::ofstream file(dir.path() / "lines.csv", std::ios::binary);
        JournalOptions o;
        o.journal = o.csv = o.lines = true;
        std::ostringstream err;
        EXPECT_EQ(journal_command(dir.path(), o, "file:/dev/null", file, err), 0);
    });
    // A month's tax summary goes by the index on kind and document date.
    double month_summary = best_of(5, [&] {
        JournalStore store(dir.path());
        JournalFilter f;
        f.from = "2025-06-01";
        f.to = "2025-06-30";
        f.by_document_date = true;
        EXPECT_TRUE(store.tax_summary(f).empty());  // every document is dated 12-20-2026
    });
    double whole_summary = best_of(1, [&] {
        JournalStore store(dir.path());
        EXPECT_EQ(store.tax_summary({}).size(), 1u);
    });
    std::cout << "[ figures  ] " << count << " documents: month's tax summary " << month_summary
              << " ms, whole tax summary " << whole_summary << " ms\n";
    std::cout << "[ figures  ] " << count << " documents: list page " << list
              << " ms, filtered page " << list_filtered << " ms, customer page " << customer
              << " ms, find number " << find << " ms, reprint " << reprint << " ms, whole listing "
              << listing << " ms, CSV " << csv << " ms, lines CSV " << lines_csv
              << " ms, JOURNAL.DB "
              << std::filesystem::file_size(dir.path() / "JOURNAL.DB") / 1000000 << " MB\n";
    // Generous bounds (a loaded machine, a sanitizer build): an index that is not used takes
    // a whole pass over the file, some hundred times longer.
    EXPECT_LT(list, 50);
    EXPECT_LT(find, 50);
    EXPECT_LT(customer, 50);
    EXPECT_LT(reprint, 100);
    EXPECT_LT(month_summary, 50);
}

}  // namespace
}  // namespace quirva
