// The program's safety claims, each checked: what it starts, what it writes, what it takes.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <iterator>
#include <regex>
#include <set>

#include "platform/error.hpp"
#include "platform/program_launcher.hpp"
#include "tests/test_support.hpp"

namespace quirva {
namespace {

std::string slurp(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Every source file of the program itself (not its tests).
std::vector<std::filesystem::path> program_sources() {
    std::filesystem::path root(QUIRVA_SOURCE_DIR);
    std::vector<std::filesystem::path> files{root / "main.cpp"};
    for (const char* folder : {"app", "frame", "setup", "document", "printing", "records",
                               "catalogue", "utilities", "basic", "platform", "addrcd"}) {
        if (!std::filesystem::is_directory(root / folder)) continue;
        for (const auto& e : std::filesystem::recursive_directory_iterator(root / folder)) {
            std::string name = e.path().filename().string();
            bool source = name.ends_with(".cpp") || name.ends_with(".hpp");
            bool test =
                name.ends_with("_test.cpp") || name.find("test_support") != std::string::npos;
            if (e.is_regular_file() && source && !test) files.push_back(e.path());
        }
    }
    return files;
}

TEST(Security, NoShellAndNoPathSearchAnywhereInTheProgram) {
    // Calls that run a shell or search PATH for the program to start.
    const std::regex shell_or_path(
        R"(\b(system|popen|execvp|execvpe|execlp|posix_spawnp|wordexp)\s*\(|/bin/sh|"sh")");
    // The only places allowed to start a program at all.
    const std::regex exec_call(R"(\b(execv|execve|execl|execle|posix_spawn|fork)\s*\()");
    std::set<std::string> exec_allowed = {"program_launcher.cpp", "addrcd.cpp"};
    // Code is loaded only by the printer-module loader, from the program's own folder.
    const std::regex load_call(R"(\bdlopen\s*\()");
    auto files = program_sources();
    ASSERT_GT(files.size(), 20u);
    for (const auto& f : files) {
        std::string text = slurp(f);
        EXPECT_FALSE(std::regex_search(text, shell_or_path)) << f;
        if (f.filename() != "heavy_ports.cpp") {
            EXPECT_FALSE(std::regex_search(text, load_call)) << f << " loads code";
        }
        if (!exec_allowed.count(f.filename().string())) {
            EXPECT_FALSE(std::regex_search(text, exec_call)) << f << " starts a program";
        }
    }
}

TEST(Security, TheHandOverStartsOnlyTheDataDirectorysOwnFile) {
    testing::TempDir data;
    testing::TempDir decoy_dir;
    // A program of that name on PATH must never be the one started.
    decoy_dir.write("ADDRCD.XCH", "#!/bin/sh\ntouch \"$0.ran\"\n");
    ::chmod((decoy_dir.path() / "ADDRCD.XCH").c_str(), 0755);
    std::string old_path = std::getenv("PATH") ? std::getenv("PATH") : "";
    ::setenv("PATH", (decoy_dir.path().string() + ":" + old_path).c_str(), 1);
    ExecLauncher launcher;
    int number = 0;
    try {
        launcher.replace_with(data.path(), "ADDRCD.XCH");
    } catch (const BasicError& e) {
        number = e.number;
    }
    ::setenv("PATH", old_path.c_str(), 1);
    EXPECT_EQ(number, 53);
    EXPECT_FALSE(decoy_dir.exists("ADDRCD.XCH.ran"));
    // A file that is there but may not be run is refused without starting anything.
    data.write("ADDRCD.XCH", "not a program");
    ::chmod((data.path() / "ADDRCD.XCH").c_str(), 0644);
    RecordingLauncher recording;
    EXPECT_THROW(recording.replace_with(data.path(), "ADDRCD.XCH"), BasicError);
    EXPECT_TRUE(recording.started.empty());
}

TEST(Security, WritesOnlyItsOwnDataFilesAndThePrinterFile) {
    testing::Harness h;
    std::string keys;
    // An invoice printed, the setup saved, the catalogue entered, the printer codes
    // entered and sent, the manual read, records listed and searched.
    keys +=
        "<Enter><Enter><Right><Enter><Enter><Enter><Enter><Right><Right><Enter>"
        "3<Enter>W<Enter>1<Enter><Enter>M<Enter><Enter><Enter><Enter>"
        "<Enter>A<Enter>B<Enter>C<Enter><Enter><Enter><Enter><Enter><Enter>"
        "<Left><Enter>";
    keys += "<Down><Down><Down><Enter>";
    for (int i = 0; i < 11; ++i) keys += "<Enter>";
    keys += "1<Enter>";
    std::string seventeen;
    for (int k = 0; k < 17; ++k) seventeen += "X\r\n";
    h.dir.write("DESC.DAT", seventeen);
    h.dir.write("UNIT.DAT", seventeen);
    std::string codes;
    for (int k = 0; k < 18; ++k) codes += " 0 \r\n";
    h.dir.write("PRTC2.DAT", codes);
    keys += "<Up><Up><Up><Enter><Enter>";
    for (int i = 0; i < 34; ++i) keys += "<Enter>";
    keys += "<Right><Right><Enter><Up><Up><Up><Up><Enter><Right><Right><Enter>";
    for (int i = 0; i < 18; ++i) keys += "<Enter>";
    keys += "<Enter>";
    std::set<std::string> before;
    for (const auto& e : std::filesystem::directory_iterator(h.dir.path())) {
        before.insert(e.path().filename().string());
    }
    h.run(keys);
    const std::set<std::string> own = {"SETUP2.DAT",  "DESC.DAT", "UNIT.DAT", "PRTC2.DAT",
                                       "PRINTER.OUT", "CUST1",    "CUST2",    "CUST3",
                                       "JOURNAL.DB",  "CUST4",    "CUST5",
                                       // the journal's write-ahead log while it is open
                                       "JOURNAL.DB-wal", "JOURNAL.DB-shm"};
    for (const auto& e : std::filesystem::directory_iterator(h.dir.path())) {
        std::string name = e.path().filename().string();
        if (before.count(name)) continue;
        EXPECT_TRUE(own.count(name)) << "the program wrote " << name;
    }
}

}  // namespace
}  // namespace quirva
