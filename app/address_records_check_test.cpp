/*
 * Runs address_records_note over a table of small directories, with the built-in and the external
 * choice. Each case prepares a fresh temporary directory, then the returned text is searched for
 * two expected parts and the problem flag is compared. The cases cover a missing file, DOS,
 * script, native and plain text files, a lost run permission and a name in lower case.
 */
#include "app/address_records_check.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>

#include "tests/test_support.hpp"

namespace quirva {
namespace {

using testing::TempDir;

TEST(AddressRecordsNote, NamesTheFileAndWhatItemFiveStarts) {
    const std::string built_in = "main-menu item 5 starts the address-records program built into";
    const std::string external_starts = "with --external-addrcd main-menu item 5 starts this file";
    // Shared beginnings of the expected sentences; the search is for a part, so the advice that
    // follows in the real text is not pinned down.
    const std::string external_fails =
        "with --external-addrcd main-menu item 5 fails with ERROR 53";
    // The file has to exist before its mode can be changed. The case without run permission calls
    // write directly, which is the one difference from the external script that succeeds.
    auto runnable = [](const TempDir& d, const std::string& content) {
        d.write("ADDRCD.XCH", content);
        ::chmod((d.path() / "ADDRCD.XCH").c_str(), 0755);
    };
    struct Case {
        const char* what;
        // A std::function holds both the lambdas that capture nothing and those that capture
        // runnable by reference; runnable outlives the table's use.
        std::function<void(const TempDir&)> prepare;
        bool external;
        std::string names;   // what the file is said to be
        std::string starts;  // what item 5 is said to start
        bool problem;
    } cases[] = {
        {"none", [](const TempDir&) {}, false, "not in this directory", built_in, false},
        {"DOS program", [](const TempDir& d) { d.write("ADDRCD.XCH", std::string("MZ\x90\0", 4)); },
         false, "a DOS program (MZ header)", built_in, false},
        {"script", [&](const TempDir& d) { runnable(d, "#!/bin/sh\n"); }, false, "a script (#!)",
         built_in, false},
        {"native program",
         [&](const TempDir& d) {
             // The literal is split because a hex escape takes in all hex digits that follow, so
             // the E of ELF would become part of it. The length 6 counts the bytes of both pieces.
             runnable(d, std::string("\x7f"
                                     "ELF\2\1",
                                     6));
         },
         false, "a native program (ELF)", built_in, false},
        {"text", [](const TempDir& d) { d.write("ADDRCD.XCH", "hello\n"); }, false,
         "not a program this system can run", built_in, false},
        {"external script", [&](const TempDir& d) { runnable(d, "#!/bin/sh\n"); }, true,
         "a script (#!)", external_starts, false},
        {"external DOS program",
         [](const TempDir& d) { d.write("ADDRCD.XCH", std::string("MZ\x90\0", 4)); }, true,
         "a DOS program", external_fails, true},
        {"external script without run permission",
         [](const TempDir& d) { d.write("ADDRCD.XCH", "#!/bin/sh\n"); }, true, "no run permission",
         external_fails, true},
        {"external, none", [](const TempDir&) {}, true, "not in this directory", external_fails,
         true},
        {"lower-case DOS program",
         [](const TempDir& d) { d.write("addrcd.xch", std::string("MZ\x90\0", 4)); }, false,
         "ADDRCD.XCH (addrcd.xch): a DOS program", built_in, false},
    };
    for (const Case& c : cases) {
        // A new directory per case keeps one case's file from being found by the next.
        TempDir dir;
        c.prepare(dir);
        AddressRecordsNote note = address_records_note(dir.path(), c.external);
        // rfind with position 0 can match only at the start, so this asks for a prefix, also when
        // the file on disk has a lower-case name.
        EXPECT_EQ(note.text.rfind("ADDRCD.XCH", 0), 0u) << c.what << ": " << note.text;
        EXPECT_NE(note.text.find(c.names), std::string::npos) << c.what << ": " << note.text;
        EXPECT_NE(note.text.find(c.starts), std::string::npos) << c.what << ": " << note.text;
        EXPECT_EQ(note.problem, c.problem) << c.what;
    }
}

}  // namespace
}  // namespace quirva
