// quirva_bench: The journal.
#include "bench/bench.hpp"

namespace bench {

// A journal of `count` documents (see tests/journal_fill.hpp).
bool fill_journal(const fs::path& dir, long count) {
    std::string failure = quirva::testing::fill_journal(dir, count);
    if (!failure.empty()) std::cerr << "quirva_bench: filling the journal: " << failure << "\n";
    return failure.empty();
}

// Wall time of writing `bytes` to a new file, as one run would: open, write, close.
double write_once_ms(const fs::path& file, const std::string& bytes) {
    fs::remove(file);
    double start = now_ms();
    int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return -1;
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    ::close(fd);
    return now_ms() - start;
}

// Each query opens the journal as a fresh run of the program does: a page of the Documents
// screen (20 documents, newest first), the find of a number, and `quirva --reprint N` to a
// file: printer (with the directory's lock, and the journal's note of the reprint, a durable
// commit). The reference is
// the same query on a journal of one document, the one that is found and reprinted.
void bench_journal(const Paths& p, int runs) {
    const long count = 100000, wanted = 77777;
    const fs::path big = p.work / "journal-100000";
    const fs::path one = p.work / "journal-1";
    double t = now_ms();
    if (!fill_journal(big, count) || !fill_journal(one, 1)) {
        table.push_back({"journal: 100,000 documents", "failed to fill", "", "", "", "NO"});
        return;
    }
    std::cout << "  filled in " << fixed(now_ms() - t, 0) << " ms" << std::endl;
    {
        // The reference journal's one document has the number that is asked for.
        sqlite3* db = nullptr;
        if (sqlite3_open((one / quirva::journal_file_name).c_str(), &db) == SQLITE_OK) {
            sqlite3_exec(db, ("UPDATE entries SET number = " + std::to_string(wanted)).c_str(),
                         nullptr, nullptr, nullptr);
        }
        sqlite3_close(db);
    }
    const int tries = std::max(runs * 3, 9);
    auto timed = [&](const std::function<bool(const fs::path&)>& query, const fs::path& dir,
                     bool& ok) {
        std::vector<double> ms;
        for (int i = 0; i < tries; ++i) {
            double start = now_ms();
            ok = query(dir) && ok;
            ms.push_back(now_ms() - start);
        }
        return median(ms);
    };
    auto row = [&](const std::string& name, const std::function<bool(const fs::path&)>& query) {
        bool ok = true;
        // Alternated, so that drift hits both alike.
        double ref = timed(query, one, ok);
        double value = timed(query, big, ok);
        ref = std::min(ref, timed(query, one, ok));
        if (!ok) {
            table.push_back({"journal: " + name, "failed", "", "", "", "NO"});
            return;
        }
        add_limit_row("journal: " + name + ", 100,000 documents", value, "ms", ref,
                      "(a journal of one)", 5.0, 3);
    };
    row("a page of 20, newest first", [](const fs::path& dir) {
        quirva::JournalStore store(dir);
        return !store.list({}, 0, 20).empty();
    });
    row("find a number", [&](const fs::path& dir) {
        quirva::JournalStore store(dir);
        return store.find_number(wanted).size() == 1;
    });
    const fs::path printed = p.work / "reprint.out";
    row("reprint of a number", [&](const fs::path& dir) {
        // As `quirva --reprint N` does: the directory's lock, for the journal's note of it.
        auto lock = quirva::lock_for_writing(quirva::DataDirectory(dir));
        std::ostringstream out, err;
        quirva::JournalOptions o;
        o.reprint = std::to_string(wanted);
        fs::remove(printed);
        return quirva::journal_command(dir, o, "file:" + printed.string(), out, err) == 0 &&
               fs::exists(printed);
    });

    // The CSV of every document (`quirva --journal --csv`) into a file, beside writing the
    // same bytes to a file.
    const fs::path csv = p.work / "journal.csv";
    std::vector<double> export_ms, write_ms;
    std::string bytes;
    for (int i = 0; i < std::max(1, runs / 2); ++i) {
        fs::remove(csv);
        double start = now_ms();
        {
            std::ofstream file(csv, std::ios::binary);
            std::ostringstream err;
            quirva::JournalOptions o;
            o.journal = o.csv = true;
            if (quirva::journal_command(big, o, "file:/dev/null", file, err) != 0) {
                table.push_back({"journal: CSV of 100,000 documents", "failed", "", "", "", "NO"});
                return;
            }
        }
        export_ms.push_back(now_ms() - start);
        if (bytes.empty()) bytes = read_file(csv);
        write_ms.push_back(write_once_ms(p.work / "journal-copy.csv", bytes));
    }
    add_limit_row("journal: CSV of 100,000 documents (" + std::to_string(bytes.size() / 1024) +
                      " KiB) into a file",
                  median(export_ms), "ms", median(write_ms), "(the same bytes written)", 5000.0, 1);
}

}  // namespace bench
