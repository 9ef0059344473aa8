// The journal under crashes: the program killed at random moments of a series print.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <map>
#include <random>
#include <regex>
#include <thread>

#include "basic/numbers.hpp"
#include "core/address_record.hpp"
#include "core/setup_record.hpp"
#include "journal/journal_store.hpp"
#include "tests/e2e/tmux.hpp"
#include "tests/test_support.hpp"

// Kills the program with SIGKILL at random moments of a fifty-record series and checks that the
// journal still agrees with the paper. One uninterrupted series in a directory of its own is timed
// first, and that time bounds the random waits. The killed runs then share a second directory, so
// each starts from the journal and printer file that the one before left. After a run the database
// is checked for damage, and at the end each number found in the printer file must have one entry.
extern char** environ;

namespace quirva {
namespace {

using namespace std::chrono_literals;

std::string customers(int count) {
    std::string file;
    for (int i = 1; i <= count; ++i) {
        char code[16];
        std::snprintf(code, sizeof code, "CUST%03d", i);
        AddressRecord r{
            code, std::string("CUSTOMER ") + code, "1 MAIN ST", "SPRINGFIELD, IL", "", "62701    "};
        auto bytes = r.to_bytes();
        file.append(bytes.begin(), bytes.end());
    }
    return file;
}

// An invoice of one line, then a series print over records 1 to 50 of CUST1.
const std::string series_of_50 =
    "<Enter><Enter><Right><Right><Enter>3<Enter>Widget<Enter>1.25<Enter>Y<Enter>M<Enter>"
    "<Enter><Enter><Enter>"
    "<Right><Right><Right><Right><Enter><Enter>"
    "<Enter>1<Enter>50<Enter><Enter><Enter><Enter><Enter>";

pid_t start_program(const testing::TempDir& dir) {
    std::string binary = e2e::quirva_binary();
    std::string data = dir.path().string();
    std::string printer = "sim:" + (dir.path() / "PRINTER.OUT").string();
    std::string keys = (dir.path() / "keys.txt").string();
    std::string screen = (dir.path() / "screen.txt").string();
    std::vector<std::string> argv{binary,   "--dir", data,           "--printer", printer,
                                  "--keys", keys,    "--screen-out", screen};
    std::vector<char*> args;
    // The pointers lead into the strings of argv, so argv must stay alive and unchanged until the
    // spawn; the null pointer added last ends the list.
    for (auto& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    posix_spawn(&pid, binary.c_str(), &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

bool journal_intact(const std::filesystem::path& file) {
    sqlite3* db = nullptr;
    // Opened for writing because SQLite may have to recover what a killed run left before it can
    // read; without the create flag a missing file fails here instead of passing as an empty
    // database.
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return false;
    }
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &s, nullptr);
    // A sound database gives a single row, "ok"; a damaged one gives descriptions of the damage.
    bool ok = sqlite3_step(s) == SQLITE_ROW &&
              std::string(reinterpret_cast<const char*>(sqlite3_column_text(s, 0))) == "ok";
    sqlite3_finalize(s);
    sqlite3_close(db);
    return ok;
}

TEST(JournalFaults, KilledAtRandomMomentsOfASeriesEveryPrintedNumberHasOneEntry) {
    testing::TempDir dir;
    testing::write_standard_files(dir);
    dir.write("CUST1", customers(50));
    dir.write("keys.txt", series_of_50);

    // How long a whole series takes here, to kill inside it.
    auto t0 = std::chrono::steady_clock::now();
    {
        testing::TempDir probe;
        testing::write_standard_files(probe);
        probe.write("CUST1", customers(50));
        probe.write("keys.txt", series_of_50);
        int status = 0;
        ::waitpid(start_program(probe), &status, 0);
        ASSERT_TRUE(WIFEXITED(status)) << "the program did not run";
        ASSERT_EQ(probe.read("PRINTER.OUT").find("No. 1050 ") == std::string::npos, false);
    }
    auto whole = std::chrono::duration_cast<std::chrono::microseconds>(
        std::chrono::steady_clock::now() - t0);

    // The fixed seed repeats the generator's sequence, but the waits also depend on the measured
    // time, so the kills need not fall at the same places each time.
    std::mt19937 random(20261220);
    std::uniform_int_distribution<long> moment(0, whole.count());
    const int runs = 20;
    int killed = 0;
    for (int run = 0; run < runs; ++run) {
        pid_t pid = start_program(dir);
        std::this_thread::sleep_for(std::chrono::microseconds(moment(random)));
        // The child has not been waited for yet, so its process id cannot have passed to another
        // process, even if it has already ended.
        if (::kill(pid, SIGKILL) == 0) ++killed;
        int status = 0;
        ::waitpid(pid, &status, 0);
        // A kill before the journal was created leaves nothing to check.
        if (!dir.exists("JOURNAL.DB")) continue;
        ASSERT_TRUE(journal_intact(dir.path() / "JOURNAL.DB")) << "after run " << run;
    }
    // Every number that reached the printer, even in part of its document (its line whole: a
    // kill may cut a number short, and the next run's bytes follow the cut).
    std::string printed = dir.read("PRINTER.OUT");
    std::map<long, int> on_paper;
    // The space and line end must follow the digits: a line cut after "No. 10" and followed by
    // other print does not match, so no false number 10 is counted.
    std::regex number_line("No\\. (\\d+) \r\n");
    for (auto it = std::sregex_iterator(printed.begin(), printed.end(), number_line);
         it != std::sregex_iterator(); ++it) {
        on_paper[std::stol((*it)[1])] += 1;
    }
    ASSERT_FALSE(on_paper.empty());
    JournalStore store(dir.path());
    int twice_on_paper = 0;
    for (auto [number, times] : on_paper) {
        // A number printed twice must still have exactly one entry: none would mean paper without
        // a record, two a repeat recorded as new.
        EXPECT_EQ(store.find_number(number).size(), 1u) << "number " << number;
        if (times > 1) ++twice_on_paper;
    }
    std::cout << "[ figures  ] " << runs << " runs, " << killed << " killed, " << on_paper.size()
              << " numbers on paper (" << twice_on_paper << " printed again after a kill), "
              << store.count() << " current entries\n";
}

// A backup or a long report holding the journal while a slow network printer takes the
// document: the print is a print. The program shows the after-print line, never an error,
// and the entry ends "printed" (at once, or at the next start when the journal could not
// be written before the program ended).
TEST(JournalFaults, AReaderHoldingTheJournalWhileASlowPrinterFinishes) {
    testing::TempDir dir;
    testing::write_standard_files(dir);
    // Sixty copies of an invoice: more than the sockets hold, so the printer sets the pace.
    dir.write("keys.txt",
              "<Enter><Enter><Right><Right><Enter>3<Enter>SLOW<Enter>1.25<Enter>Y<Enter>M<Enter>"
              "<Enter><Enter><Enter><Enter>JOHN SMITH<Enter>12 OAK LANE<Enter>SPRINGFIELD IL"
              "<Enter><Enter><Enter>60<Enter><Enter><Enter>");
    // The printer on 127.0.0.1: 1 KiB every 5 ms once the first bytes came.
    int server = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int small = 4096;
    ::setsockopt(server, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(server, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ASSERT_EQ(::listen(server, 1), 0);
    socklen_t len = sizeof a;
    ::getsockname(server, reinterpret_cast<sockaddr*>(&a), &len);
    std::atomic<bool> first_bytes{false};
    std::atomic<long> received{0};
    std::thread printer([&] {
        int c = ::accept4(server, nullptr, nullptr, SOCK_CLOEXEC);
        if (c < 0) return;
        char buffer[1024];
        for (ssize_t n; (n = ::recv(c, buffer, sizeof buffer, 0)) > 0;) {
            received += n;
            first_bytes = true;
            std::this_thread::sleep_for(5ms);
        }
        ::close(c);
    });
    std::string binary = e2e::quirva_binary();
    std::string data = dir.path().string();
    std::string address = "socket:127.0.0.1:" + std::to_string(ntohs(a.sin_port));
    std::string keys = (dir.path() / "keys.txt").string();
    std::string screen = (dir.path() / "screen.txt").string();
    std::vector<std::string> argv{binary,   "--dir", data,           "--printer", address,
                                  "--keys", keys,    "--screen-out", screen};
    std::vector<char*> args;
    for (auto& arg : argv) args.push_back(arg.data());
    args.push_back(nullptr);
    pid_t program = -1;
    ASSERT_EQ(posix_spawn(&program, binary.c_str(), nullptr, nullptr, args.data(), environ), 0);
    while (!first_bytes) std::this_thread::sleep_for(1ms);
    // The reader: a read transaction on JOURNAL.DB held for four seconds, twice SQLite's
    // wait for a lock.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    pid_t reader = ::fork();
    ASSERT_GE(reader, 0);
    if (reader == 0) {
        sqlite3* db = nullptr;
        sqlite3_open_v2((dir.path() / "JOURNAL.DB").c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
        sqlite3_exec(db, "BEGIN; SELECT count(*) FROM entries;", nullptr, nullptr, nullptr);
        char one = 1;
        (void)!::write(ready[1], &one, 1);
        ::sleep(4);
        ::_exit(0);
    }
    char one = 0;
    ASSERT_EQ(::read(ready[0], &one, 1), 1);
    int status = 0;
    ::waitpid(program, &status, 0);
    ::waitpid(reader, nullptr, 0);
    printer.join();
    ::close(server);
    ::close(ready[0]);
    ::close(ready[1]);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    std::string shown = dir.read("screen.txt");
    EXPECT_NE(shown.find("Printed INVOICE-1001"), std::string::npos) << shown;
    EXPECT_EQ(shown.find("ERROR"), std::string::npos) << shown;
    SetupRecord setup;
    load_setup(setup, DataDirectory(dir.path()));
    EXPECT_EQ(numeric_value(setup.document_number), 1002);
    JournalStore store(dir.path());
    store.note_outcomes_of_last_run();  // what the next start does
    auto found = store.find_number(1001);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].outcome, PrintOutcome::printed);
    // All sixty copies reached the printer (the later ones lack the first one's set-up).
    EXPECT_GT(received.load(), 59 * static_cast<long>(store.entry(found[0].id)->bytes.size()));
}

}  // namespace
}  // namespace quirva
