// The catalogue's two files killed at random moments of a save: after the next start they
// are always a pair, the old one or the new one, never new descriptions with old prices.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <iostream>
#include <random>

#include "platform/files.hpp"
#include "tests/program_run.hpp"

namespace quirva {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

std::string column(const std::string& mark, int generation) {
    std::string text;
    for (int k = 1; k <= 17; ++k)
        text += mark + std::to_string(generation) + "-" + std::to_string(k) + "\r\n";
    return text;
}

// " ENTER Description " with every entry of generation `generation`.
std::string save_keys(int generation) {
    std::string keys = "<Enter><Up><Up><Up><Enter><Enter>";
    for (int k = 1; k <= 17; ++k) {
        std::string g = std::to_string(generation) + "-" + std::to_string(k);
        keys += "D" + g + "<Enter>P" + g + "<Enter>";
    }
    return keys;
}

// The generation every entry of a file holds, or -1 when they differ (a file cut short or
// mixed).
int generation_of(const std::string& text, char mark) {
    int found = -2;
    std::size_t at = 0;
    for (int k = 1; k <= 17; ++k) {
        std::size_t end = text.find("\r\n", at);
        if (end == std::string::npos || text[at] != mark) return -1;
        std::string entry = text.substr(at + 1, end - at - 1);
        int g = std::stoi(entry.substr(0, entry.find('-')));
        if (entry != std::to_string(g) + "-" + std::to_string(k)) return -1;
        if (found != -2 && g != found) return -1;
        found = g;
        at = end + 2;
    }
    return at == text.size() ? found : -1;
}

TEST(CatalogueCrash, KilledAtRandomMomentsOfASaveTheTwoFilesStayAPair) {
    TempDir dir;
    ASSERT_EQ(testing::run_within({"--demo", dir.path().string()}).status, 0);
    dir.write("DESC.DAT", column("D", 0));
    dir.write("UNIT.DAT", column("P", 0));
    TempDir io;
    io.write("keys", save_keys(0));

    // How long a whole run with its save takes: the kills fall anywhere in it.
    auto run_with = [&](int generation) {
        io.write("keys", save_keys(generation));
        return testing::start_quirva(
            {"--dir", dir.path().string(), "--keys", (io.path() / "keys").string()}, io);
    };
    // The shortest of a few runs: the first of them pays for a cold start.
    auto whole_run = std::chrono::microseconds::max();
    for (int i = 0; i < 5; ++i) {
        auto begin = std::chrono::steady_clock::now();
        int status = 0;
        ::waitpid(run_with(0), &status, 0);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        whole_run = std::min(whole_run, std::chrono::duration_cast<std::chrono::microseconds>(
                                            std::chrono::steady_clock::now() - begin));
    }
    ASSERT_EQ(generation_of(dir.read("DESC.DAT"), 'D'), 0);

    std::mt19937 random(20261220);
    std::uniform_int_distribution<long> moment(0, whole_run.count() * 11 / 10);
    int kills = 0, finished = 0, old_pair = 0, new_pair = 0, torn = 0;
    int commit_left = 0, temporaries_left = 0, completed_at_start = 0;
    int previous = 0;
    for (int generation = 1; kills < 250 && generation < 1000; ++generation) {
        pid_t pid = run_with(generation);
        std::this_thread::sleep_for(std::chrono::microseconds(moment(random)));
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
        if (WIFSIGNALED(status)) {
            ++kills;
        } else {
            ++finished;
        }
        DataDirectory data(dir.path());
        bool pending = !data.pending_commit().empty();
        commit_left += pending ? 1 : 0;
        temporaries_left += data.stale_temporaries().empty() ? 0 : 1;
        // The next start finishes or forgets what the kill cut short.
        testing::ProgramRun next = testing::run_keys(dir.path(), "");
        ASSERT_EQ(next.status, 0) << next.err;
        completed_at_start += pending && data.pending_commit().empty() ? 1 : 0;
        EXPECT_TRUE(data.stale_temporaries().empty());
        EXPECT_FALSE(fs::exists(dir.path() / commit_file_name));

        int descriptions = generation_of(dir.read("DESC.DAT"), 'D');
        int prices = generation_of(dir.read("UNIT.DAT"), 'P');
        if (descriptions != prices || descriptions < 0) {
            ++torn;
            ADD_FAILURE() << "torn after generation " << generation << ": descriptions "
                          << descriptions << ", prices " << prices;
            dir.write("DESC.DAT", column("D", generation));
            dir.write("UNIT.DAT", column("P", generation));
            previous = generation;
            continue;
        }
        if (descriptions == generation) {
            ++new_pair;
        } else if (descriptions == previous) {
            ++old_pair;
        } else {
            ADD_FAILURE() << "generation " << descriptions << " after " << generation;
        }
        previous = descriptions;
    }
    std::cout << "[ counts   ] whole run " << whole_run.count() << " us; " << kills << " kills, "
              << finished << " runs that ended first; after the next start: " << new_pair
              << " new pairs, " << old_pair << " old pairs, " << torn
              << " torn; a commit file after " << commit_left << " kills (" << completed_at_start
              << " finished at the next start), temporary files after " << temporaries_left << "\n";
    ::testing::Test::RecordProperty("kills", kills);
    ::testing::Test::RecordProperty("torn", torn);
    ::testing::Test::RecordProperty("commit_left", commit_left);
    EXPECT_GE(kills, 200);
    EXPECT_EQ(torn, 0);
    // The kills fell on every side of the save.
    EXPECT_GT(new_pair, 0);
    EXPECT_GT(old_pair, 0);
}

}  // namespace
}  // namespace quirva
