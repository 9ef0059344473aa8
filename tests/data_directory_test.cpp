// A data directory as users bring it and share it: copied from a DOS machine in lower case,
// opened by two programs at once, with a FIFO or a short file where a data file should be.
// The real binary, run as a user runs it.
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <set>

#include "platform/directory_lock.hpp"
#include "tests/program_run.hpp"

namespace quirva {
namespace {

namespace fs = std::filesystem;
using testing::ProgramRun;
using testing::run_keys;
using testing::run_within;
using testing::TempDir;

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

std::string user_name() {
    passwd* pw = ::getpwuid(::geteuid());
    return pw ? pw->pw_name : "";
}

// A demonstration directory made by --init --demo.
void make_demo(const fs::path& dir) {
    ProgramRun init = run_within({"--demo", dir.string()});
    ASSERT_EQ(init.status, 0) << init.err;
    fs::remove(dir / "ADDRCD.XCH");
}

// Every file name in lower case, as a copy from a FAT disk brings them.
void lower_case_names(const fs::path& dir) {
    for (const auto& e : fs::directory_iterator(dir)) {
        std::string name = e.path().filename().string();
        std::string lower = name;
        for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (lower != name) fs::rename(e.path(), dir / lower);
    }
}

std::set<std::string> names_in(const fs::path& dir) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
    return names;
}

// From the opening screen: an invoice of one line for record 1 of CUST1, one copy, printed.
const std::string invoice_keys =
    "<Enter><Enter><Right><Right><Enter>1<Enter>Bolts<Enter>2.50<Enter>Y<Enter>M<Enter>"
    "<Enter><Enter><Enter><Enter>1<Enter><Enter><Enter><Enter><Enter><Enter><Enter>";

TEST(LowerCaseDirectory, IsCheckedCleanlyAndPrintsAnInvoiceWithItsAddresses) {
    TempDir dir;
    make_demo(dir.path());
    lower_case_names(dir.path());
    // A DOS program file of that name, as a DOS copy carries it.
    dir.write("addrcd.xch", std::string("MZ\x90\0\3\0\0\0", 8));
    std::set<std::string> before = names_in(dir.path());

    ProgramRun check = run_within({"--check", dir.path().string()});
    EXPECT_EQ(check.status, 0) << check.out;
    for (const char* line : {"setup2.dat: read as SETUP2.DAT", "cust1: read as CUST1",
                             "desc.dat: read as DESC.DAT", "inst.dat: read as INST.DAT"}) {
        EXPECT_TRUE(contains(check.out, line)) << line << "\n" << check.out;
    }
    EXPECT_TRUE(contains(check.out, "all data files read correctly")) << check.out;

    ProgramRun run = run_keys(dir.path(), invoice_keys);
    EXPECT_EQ(run.status, 0) << run.err;
    std::string printed = dir.read("PRINTER.OUT");
    EXPECT_TRUE(contains(printed, "INVOICE")) << printed;
    EXPECT_TRUE(contains(printed, "JOHN SMITH")) << printed;  // the customer of record 1
    std::string setup = dir.read("setup2.dat");
    EXPECT_TRUE(contains(printed, setup.substr(1, setup.find('"', 1) - 1))) << printed;
    EXPECT_TRUE(contains(printed, "Bolts")) << printed;
    // Nothing was written under an upper-case twin of a file.
    std::set<std::string> after = names_in(dir.path());
    for (const char* made : {"PRINTER.OUT", lock_file_name, "JOURNAL.DB"}) after.erase(made);
    EXPECT_EQ(after, before);

    // --init leaves a lower-case directory as it is.
    ProgramRun init = run_within({"--init", dir.path().string()});
    EXPECT_EQ(init.status, 0) << init.err;
    EXPECT_TRUE(contains(init.out, "kept setup2.dat as SETUP2.DAT")) << init.out;
    for (const char* upper : {"SETUP2.DAT", "INST.DAT", "DESC.DAT", "MANUAL2.DAT", "ORDER2"}) {
        EXPECT_FALSE(names_in(dir.path()).count(upper)) << upper;
    }
}

TEST(LowerCaseDirectory, TwoNamesOfOneFileAreAClearError) {
    TempDir dir;
    make_demo(dir.path());
    fs::copy_file(dir.path() / "DESC.DAT", dir.path() / "desc.dat");
    fs::rename(dir.path() / "DESC.DAT", dir.path() / "Desc.Dat");
    ProgramRun check = run_within({"--check", dir.path().string()});
    EXPECT_EQ(check.status, 1);
    EXPECT_TRUE(contains(check.out, "Desc.Dat and desc.dat are both DESC.DAT")) << check.out;
}

// Keys that reach each data file from the opening screen.
struct Reach {
    const char* file;
    std::string keys;
};

std::vector<Reach> reaches() {
    std::string catalogue = "<Enter><Up><Up><Up><Enter><Right><Enter>";
    return {
        {"SETUP2.DAT", "<Enter><Enter>"},
        {"INST.DAT", ""},
        {"DESC.DAT", catalogue},
        {"UNIT.DAT", catalogue},
        {"MANUAL2.DAT", "<Right><Enter>"},
        // An address by its record number on an invoice.
        {"CUST1", "<Enter><Enter><Enter><Enter><Enter><Enter>1<Enter><Enter>"},
    };
}

// Nothing blocks on a FIFO where a data file should be: the program reports error 53 (before
// the colours, a start-up report), and --check names the FIFO.
TEST(SpecialFiles, AFifoInPlaceOfADataFileIsRefusedAtOnce) {
    for (const Reach& r : reaches()) {
        SCOPED_TRACE(r.file);
        TempDir dir;
        make_demo(dir.path());
        fs::remove(dir.path() / r.file);
        ASSERT_EQ(::mkfifo((dir.path() / r.file).c_str(), 0644), 0);
        ProgramRun run = run_keys(dir.path(), r.keys, std::chrono::seconds(10));
        ASSERT_FALSE(run.timed_out);
        if (std::string(r.file) == "INST.DAT") {
            EXPECT_EQ(run.status, 1);
            EXPECT_TRUE(contains(run.err, "error 53 reading INST.DAT")) << run.err;
            EXPECT_TRUE(contains(run.err, "is a FIFO")) << run.err;
        } else if (std::string(r.file) == "SETUP2.DAT") {
            // The main menu cannot be drawn without it: the run ends with the reason.
            EXPECT_EQ(run.status, 1);
            EXPECT_TRUE(contains(run.err, "SETUP2.DAT in")) << run.err;
            EXPECT_TRUE(contains(run.err, "a FIFO")) << run.err;
        } else {
            EXPECT_TRUE(
                contains(run.out, "ERROR  53  Press Any Key To Continue. " + std::string(r.file)))
                << run.out;
        }
        ProgramRun check = run_within({"--check", dir.path().string()}, std::chrono::seconds(10));
        ASSERT_FALSE(check.timed_out);
        EXPECT_EQ(check.status, 1);
        EXPECT_TRUE(contains(check.out, std::string(r.file) + ": is a FIFO, not a data file"))
            << check.out;
    }
}

// Waits until the process `pid` holds the data directory's lock. (Trying the lock to see
// would take it for a moment, and the program starting then would find it in use.)
bool wait_until_held_by(const fs::path& dir, pid_t pid) {
    for (int i = 0; i < 2000; ++i) {
        auto holder = read_lock_holder(dir);
        if (holder && holder->pid == pid) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    try {
        DirectoryLock probe(dir);
    } catch (const DirectoryInUse& e) {
        return e.holder.pid == pid;
    }
    return false;
}

// A billing program that holds the directory: its keys come through a FIFO that nothing
// writes to, so it waits holding the lock until it is killed.
struct WaitingProgram {
    TempDir io;
    pid_t pid = -1;
    explicit WaitingProgram(const fs::path& dir) {
        ::mkfifo((io.path() / "keys").c_str(), 0644);
        pid = testing::start_quirva(
            {"--dir", dir.string(), "--keys", (io.path() / "keys").string()}, io);
    }
    ~WaitingProgram() {
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    }
    void kill() {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        pid = -1;
    }
};

TEST(TwoPrograms, TheSecondOnADirectoryInUseSaysWhoHoldsItAndDoesNotStart) {
    TempDir dir;
    make_demo(dir.path());
    WaitingProgram first(dir.path());
    ASSERT_TRUE(wait_until_held_by(dir.path(), first.pid));

    ProgramRun second = run_keys(dir.path(), "<Enter>");
    EXPECT_EQ(second.status, 1);
    EXPECT_TRUE(contains(
        second.err, "is in use by user " + user_name() + " (process " + std::to_string(first.pid)))
        << second.err;
    EXPECT_EQ(second.out, "");  // it did not start: no screen
    // Every other writer refuses too; the readers go on.
    dir.write("rows.csv", "number,code,name,addr,city,opt,zip\r\n13,NEW,NEW NAME,,,,\r\n");
    ProgramRun import = run_within({"--dir", dir.path().string(), "--import",
                                    (dir.path() / "rows.csv").string(), "--into", "CUST1"});
    EXPECT_EQ(import.status, 1);
    EXPECT_TRUE(contains(import.err, "is in use by user")) << import.err;
    ProgramRun repair = run_within({"--check", dir.path().string(), "--repair"});
    EXPECT_EQ(repair.status, 1);
    EXPECT_TRUE(contains(repair.err, "is in use by user")) << repair.err;
    ProgramRun reprint = run_within({"--dir", dir.path().string(), "--reprint", "1001"});
    EXPECT_EQ(reprint.status, 1);
    EXPECT_TRUE(contains(reprint.err, "is in use by user")) << reprint.err;
    ProgramRun journal = run_within({"--dir", dir.path().string(), "--journal"});
    EXPECT_FALSE(contains(journal.err, "is in use")) << journal.err;
    ProgramRun check = run_within({"--check", dir.path().string()});
    EXPECT_EQ(check.status, 0) << check.out;
    ProgramRun exported = run_within({"--dir", dir.path().string(), "--export", "CUST1"});
    EXPECT_EQ(exported.status, 0) << exported.err;
    EXPECT_TRUE(contains(exported.out, "JOHN SMITH"));

    // A program killed outright leaves nothing in the way.
    first.kill();
    ProgramRun next = run_keys(dir.path(), "<Enter>");
    EXPECT_EQ(next.status, 0) << next.err;
    EXPECT_TRUE(contains(next.out, "THE QUIRVA PROGRAM")) << next.out;
}

// A lock handed on across exec: the program started in this one's place takes it over, with
// no moment at which the directory is free.
TEST(TwoPrograms, TheLockGoesAlongWithTheProgramStartedInItsPlace) {
    TempDir dir;
    make_demo(dir.path());
    TempDir io;
    ::mkfifo((io.path() / "keys").c_str(), 0644);
    pid_t pid = ::fork();
    if (pid == 0) {
        // As the billing program hands over to the address-records program.
        DirectoryLock lock(dir.path());
        DirectoryLock::pass_on_to_next_program();
        std::string binary = testing::quirva_binary();
        std::string d = dir.path().string();
        std::string keys = (io.path() / "keys").string();
        int null_fd = ::open("/dev/null", O_WRONLY);
        ::dup2(null_fd, 1);
        ::dup2(null_fd, 2);
        char* argv[] = {const_cast<char*>("quirva"),
                        const_cast<char*>("--dir"),
                        d.data(),
                        const_cast<char*>("--keys"),
                        keys.data(),
                        nullptr};
        ::execv(binary.c_str(), argv);
        ::_exit(127);
    }
    // Held all along by that process: first under this program, then under quirva.
    ASSERT_TRUE(wait_until_held_by(dir.path(), pid));
    // The keys: none. The program started in its place ends normally, which it could not
    // have done had it found the directory locked by the lock it inherited.
    int keys_fd = ::open((io.path() / "keys").c_str(), O_WRONLY);
    ::close(keys_fd);
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_NO_THROW(DirectoryLock again(dir.path()));
}

TEST(ShortSetupFile, IsNamedWithItsCountAndMendedByRepair) {
    TempDir dir;
    make_demo(dir.path());
    std::string setup = dir.read("SETUP2.DAT");
    std::string first_twelve;
    std::size_t at = 0;
    for (int k = 0; k < 12; ++k) at = setup.find("\r\n", at) + 2;
    first_twelve = setup.substr(0, at);
    // Values of the operator's own, which a repair must keep.
    first_twelve.replace(1, first_twelve.find('"', 1) - 1, "BAKER & SONS");
    dir.write("setup2.dat", first_twelve);
    fs::remove(dir.path() / "SETUP2.DAT");

    ProgramRun run = run_keys(dir.path(), "<Enter><Enter>");
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(contains(
        run.err, "setup2.dat in " + dir.path().string() + " holds only 12 of the 18 values"))
        << run.err;
    EXPECT_TRUE(contains(run.err, "quirva --check --repair " + dir.path().string())) << run.err;

    ProgramRun check = run_within({"--check", dir.path().string()});
    EXPECT_EQ(check.status, 1);
    EXPECT_TRUE(contains(check.out, "SETUP2.DAT, line 13: holds only 12 of the 18 values"))
        << check.out;
    EXPECT_TRUE(contains(check.out, "quirva --check --repair")) << check.out;

    ProgramRun repair = run_within({"--check", dir.path().string(), "--repair"});
    EXPECT_EQ(repair.status, 0) << repair.out << repair.err;
    EXPECT_TRUE(contains(repair.out, "repaired setup2.dat: held 12 of the 18 values"))
        << repair.out;
    EXPECT_EQ(dir.read("setup2.dat.BAK"), first_twelve);
    std::string mended = dir.read("setup2.dat");
    EXPECT_EQ(mended.substr(0, first_twelve.size()), first_twelve);
    EXPECT_EQ(mended.substr(first_twelve.size()), setup.substr(at));  // the --init defaults
    EXPECT_FALSE(fs::exists(dir.path() / "SETUP2.DAT"));
    EXPECT_EQ(run_keys(dir.path(), "<Enter>").status, 0);
}

TEST(UnreadableSetupFile, EndsTheRunWithTheFileAndTheReason) {
    TempDir dir;
    make_demo(dir.path());
    fs::remove(dir.path() / "SETUP2.DAT");
    fs::create_directory(dir.path() / "SETUP2.DAT");
    ProgramRun run = run_keys(dir.path(), "<Enter><Enter><Enter><Enter>");
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(contains(run.err, "SETUP2.DAT in " + dir.path().string() +
                                      " cannot be read: a directory stands in its place"))
        << run.err;
}

TEST(StaleTemporaries, FilesLeftByAKilledSaveAreRemovedAtTheNextStart) {
    TempDir dir;
    make_demo(dir.path());
    dir.write("SETUP2.DAT.tmpQ1w2E3", "half a setup");
    dir.write("CUST1.tmpabcdef", "half a record file");
    dir.write("MYNOTES.TXT", "kept");
    // A reader leaves them: it is not the directory's writer.
    EXPECT_EQ(run_within({"--check", dir.path().string()}).status, 0);
    EXPECT_TRUE(fs::exists(dir.path() / "SETUP2.DAT.tmpQ1w2E3"));
    EXPECT_EQ(run_keys(dir.path(), "").status, 0);
    EXPECT_FALSE(fs::exists(dir.path() / "SETUP2.DAT.tmpQ1w2E3"));
    EXPECT_FALSE(fs::exists(dir.path() / "CUST1.tmpabcdef"));
    EXPECT_TRUE(fs::exists(dir.path() / "MYNOTES.TXT"));
}

// Each data file is read only as far as its format reaches: a 1 GB SETUP2.DAT (sparse, its
// 18 values first) or a 40 MB manual costs the program no more memory than the files of a
// new directory.
TEST(BoundedMemory, AHugeDataFileCostsNoMoreMemoryThanASmallOne) {
    struct Case {
        const char* file;
        std::uintmax_t size;
        std::string keys;
    } cases[] = {
        {"SETUP2.DAT", 1ULL << 30, "<Enter><Down><Down><Down><Enter>"},  // main menu, setup
        {"MANUAL2.DAT", 40ULL << 20, "<Right><Enter>x"},                 // two pages of it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        TempDir dir;
        make_demo(dir.path());
        ProgramRun small = run_keys(dir.path(), c.keys);
        ASSERT_EQ(small.status, 0) << small.err;
        if (std::string(c.file) == "MANUAL2.DAT") {
            std::string line = "A LINE OF THE MANUAL THAT GOES ON AND ON\r\n";
            std::string block;
            while (block.size() < (1 << 20)) block += line;
            // Written a block at a time: the test itself stays small, and the program it
            // starts inherits its high-water mark of memory.
            std::ofstream manual(dir.path() / "MANUAL2.DAT", std::ios::binary);
            for (std::uintmax_t written = 0; written < c.size; written += block.size()) {
                manual.write(block.data(), static_cast<std::streamsize>(block.size()));
            }
        } else {
            fs::resize_file(dir.path() / c.file, c.size);
        }
        ProgramRun large = run_keys(dir.path(), c.keys);
        ASSERT_EQ(large.status, 0) << large.err;
        if (std::string(c.file) == "SETUP2.DAT") {
            EXPECT_EQ(large.out, small.out);  // the same 18 values
        } else {
            EXPECT_TRUE(contains(large.out, "Press any key to continue. ESC to Quit."))
                << large.out;
        }
        std::cout << "[ memory   ] " << c.file << ": " << small.peak_memory_kb << " KB small, "
                  << large.peak_memory_kb << " KB with " << (c.size >> 20) << " MB\n";
        EXPECT_LT(large.peak_memory_kb, small.peak_memory_kb + 4 * 1024)
            << small.peak_memory_kb << " KB with the small file";
    }
}

}  // namespace
}  // namespace quirva
