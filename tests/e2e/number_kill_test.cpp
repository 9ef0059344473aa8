// The program killed at random moments while it prints, again and again on one data
// directory: no document number is ever on two different documents, every number that
// reached the printer has its entry in the journal, and a kill skips at most one number.
// Single invoices and series of documents (whose entries carry the outcome of the one
// before, with SETUP2.DAT following the journal) alike.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <thread>

#include "journal/journal_store.hpp"
#include "tests/test_support.hpp"

namespace quirva {
namespace {

std::string read_all(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// An invoice of one line whose description names the run, two copies; the keys end at the
// after-print menu or go on to the main menu.
std::string invoice_keys(int run, bool leave_to_main_menu) {
    return "<Enter><Enter><Right><Right><Enter>3<Enter>RUN" + std::to_string(run) +
           "<Enter>1.25<Enter>Y<Enter>M<Enter><Enter><Enter><Enter>"
           "<Enter>JOHN SMITH<Enter>12 OAK LANE<Enter>SPRINGFIELD IL<Enter><Enter>"
           "<Enter>2<Enter><Enter><Enter>" +
           std::string(leave_to_main_menu ? "<Right><Right><Right><Right><Enter>" : "");
}

// A series of the documents of records 1 to 6 of CUST1, one copy each.
const std::string series_keys =
    "<Enter><Enter><Right><Right><Enter>3<Enter>SERIES<Enter>1.25<Enter>Y<Enter>M<Enter>"
    "<Enter><Enter><Enter>"
    "<Right><Right><Right><Right><Enter><Enter>"
    "<Enter>1<Enter>6<Enter><Enter><Enter><Enter><Enter>";

std::string six_customers() {
    std::string file;
    for (int i = 1; i <= 6; ++i) {
        std::string code = "SER" + std::to_string(i);
        AddressRecord r{code, "SERIES CUSTOMER " + std::to_string(i), "1 MAIN ST",
                        "SPRINGFIELD, IL", "", "62701    "};
        auto bytes = r.to_bytes();
        file.append(bytes.begin(), bytes.end());
    }
    return file;
}

long saved_number(const std::filesystem::path& dir) {
    SetupRecord setup;
    load_setup(setup, DataDirectory(dir));
    return std::stol(setup.document_number);
}

// The numbers printed in `bytes` ("No. 1001 ").
std::set<std::string> numbers_in(const std::string& bytes) {
    std::set<std::string> numbers;
    for (std::size_t at = bytes.find("No. "); at != std::string::npos;
         at = bytes.find("No. ", at + 1)) {
        std::size_t end = bytes.find(' ', at + 4);
        if (end != std::string::npos) numbers.insert(bytes.substr(at + 4, end - at - 4));
    }
    return numbers;
}

TEST(NumberKillLoop, NoNumberIsOnTwoDocuments) {
    testing::TempDir dir;
    testing::write_standard_files(dir);
    std::filesystem::path out = dir.path() / "PRINTS";
    std::filesystem::path status = dir.path() / "PRINTS.status";
    std::mt19937 random(20261220);
    std::map<std::string, std::set<int>> runs_of_number;
    dir.write("CUST1", six_customers());
    int kills = 0, kills_while_printing = 0, failing_runs = 0, runs = 0, whole_runs = 0;
    int skipped = 0;
    // How long a run of each kind takes, lately.
    int run_length[5] = {1, 1, 1, 1, 1};
    // Under load more runs end before their kill; the loop goes on until it has its kills.
    for (int run = 0; kills < 220 && run < 2400; ++run) {
        ++runs;
        // Four kinds of run: a printer that takes each byte at once (sim), one that takes the
        // job when the program next waits (file), a printer that fails at a random moment,
        // and keys that end at the after-print menu (the program ends there by itself).
        // And a fifth: a series of six documents.
        int kind = run % 5;
        bool buffered = kind == 1;
        bool fails = kind == 2;
        std::filesystem::path keys = dir.path() / "KEYS";
        {
            std::ofstream k(keys, std::ios::binary);
            k << (kind == 4 ? series_keys : invoice_keys(run, kind != 3));
        }
        long number_before = saved_number(dir.path());
        std::string printer = (buffered ? "file:" : "sim:") + out.string();
        std::size_t before = std::filesystem::exists(out) ? std::filesystem::file_size(out) : 0;
        pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            std::string d = dir.path().string(), k = keys.string(),
                        s = (dir.path() / "SCREEN").string();
            ::execl(QUIRVA_BINARY, QUIRVA_BINARY, "--dir", d.c_str(), "--keys", k.c_str(),
                    "--screen-out", s.c_str(), "--printer", printer.c_str(),
                    static_cast<char*>(nullptr));
            ::_exit(127);
        }
        // Kills spread over the whole of a run (microseconds).
        auto started = std::chrono::steady_clock::now();
        int kill_after = static_cast<int>(random() % run_length[kind]);
        if (fails) {
            ++failing_runs;
            int fail_after = static_cast<int>(random() % run_length[kind]);
            std::this_thread::sleep_for(std::chrono::microseconds(fail_after));
            std::ofstream(status) << "27";
            kill_after = std::max(0, kill_after - fail_after);
        }
        // The first run of each kind goes to its end: it measures how long such a run takes.
        if (run >= 5) {
            std::this_thread::sleep_for(std::chrono::microseconds(kill_after));
            ::kill(pid, SIGKILL);
        }
        int wait_status = 0;
        ::waitpid(pid, &wait_status, 0);
        std::filesystem::remove(status);
        bool killed = WIFSIGNALED(wait_status) && WTERMSIG(wait_status) == SIGKILL;
        // The runs that end by themselves set the span of the kills, a little longer than
        // such a run takes lately (the machine may be busier now than at the start).
        if (!killed) {
            auto took = std::chrono::duration_cast<std::chrono::microseconds>(
                            std::chrono::steady_clock::now() - started)
                            .count();
            int span = static_cast<int>(took) * 6 / 5;
            run_length[kind] = run < 5 ? span : (run_length[kind] * 3 + span) / 4;
        }
        std::size_t after = std::filesystem::exists(out) ? std::filesystem::file_size(out) : 0;
        std::string printed = read_all(out).substr(before);
        if (killed) {
            ++kills;
            if (after > before) ++kills_while_printing;
        } else {
            ++whole_runs;
            ASSERT_TRUE(WIFEXITED(wait_status)) << "run " << run;
        }
        for (const std::string& number : numbers_in(printed)) runs_of_number[number].insert(run);
        // SETUP2.DAT is whole after every kill.
        SetupRecord setup;
        ASSERT_NO_THROW(load_setup(setup, DataDirectory(dir.path()))) << "run " << run;
        // The numbers this run used up and the ones it put on paper: a kill (or a printer
        // that failed part way) may leave one number unprinted, a whole run none.
        long number_after = saved_number(dir.path());
        long on_paper = 0;
        for (const std::string& number : numbers_in(printed)) {
            long n = std::stol(number);
            if (n >= number_before && n < number_after) ++on_paper;
        }
        long lost = (number_after - number_before) - on_paper;
        EXPECT_LE(lost, killed || fails ? 1 : 0)
            << "run " << run << " (kind " << kind << ") used " << number_before << " to "
            << number_after - 1 << " and printed " << on_paper << " of them";
        skipped += static_cast<int>(std::max(0L, lost));
    }
    // Every number that reached the printer has its entry in the journal.
    JournalStore store(dir.path());
    for (const auto& [number, by] : runs_of_number) {
        EXPECT_FALSE(store.find_number(std::stol(number)).empty())
            << "No. " << number << " was printed without its entry";
    }
    int documents = 0;
    for (const auto& [number, by] : runs_of_number) {
        documents += static_cast<int>(by.size());
        EXPECT_EQ(by.size(), 1u) << "No. " << number << " was printed by " << by.size()
                                 << " different documents";
    }
    std::printf(
        "kill loop: %d runs, %d SIGKILLs (%d after printing had begun), %d runs ran to their end, "
        "%d runs "
        "with a failing printer, %d numbers on paper, %d documents, %d numbers skipped\n",
        runs, kills, kills_while_printing, whole_runs, failing_runs,
        static_cast<int>(runs_of_number.size()), documents, skipped);
    EXPECT_GE(kills, 200);
}

}  // namespace
}  // namespace quirva
