/*
 * Builds temporary data directories, spoils something in them and compares the text of the check's
 * report. Most tests start from write_good_directory, which yields no finding, so whatever is
 * reported comes from the change the test made. The texts are compared word for word, in whole or
 * in part, so new wording in the check or in describe has to be followed here. The last test also
 * runs the repair, after a fault set to strike in the middle of a change of two files.
 */
#include "app/data_check.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

#include "platform/error.hpp"
#include "platform/files.hpp"
#include "tests/test_support.hpp"

namespace quirva {
namespace {

// Gives each check just enough to pass: 17 entries of one blank, 18 codes of 0 and three whole
// records of blanks, whose empty codes do not count as shared. CUST2 to CUST5 are left out, which
// is allowed.
void write_good_directory(const testing::TempDir& dir) {
    testing::write_standard_files(dir);
    std::string seventeen;
    for (int k = 0; k < 17; ++k) seventeen += " \r\n";
    dir.write("DESC.DAT", seventeen);
    dir.write("UNIT.DAT", seventeen);
    std::string codes;
    for (int k = 0; k < 18; ++k) codes += " 0 \r\n";
    dir.write("PRTC2.DAT", codes);
    dir.write("MANUAL2.DAT", "The manual.\r\n");
    dir.write("ORDER2", "Order form.\r\n");
    dir.write("CUST1", std::string(127 * 3, ' '));
}

// Notes are in this text too and are not marked as such, so an empty report means no remarks
// either.
std::string report(const testing::TempDir& dir) {
    std::string text;
    for (const auto& f : check_data_directory(dir.path())) text += describe(f) + "\n";
    return text;
}

TEST(DataCheck, AGoodDirectoryHasNoFindings) {
    testing::TempDir dir;
    write_good_directory(dir);
    EXPECT_EQ(report(dir), "");
}

TEST(DataCheck, EachBrokenFileIsReportedWithItsPlace) {
    std::string short_setup;
    for (int k = 0; k < 11; ++k) short_setup += "\"x\"\r\n";
    std::string home7 = testing::standard_setup_text();
    // Values 14, 15 and 16 of the standard text are "1", "2" and "6". Searching for the three
    // together finds the right place, as "1" alone could match an earlier value; the 3 characters
    // replaced are value 14 with its quotes.
    home7.replace(home7.find("\"1\"\r\n\"2\"\r\n\"6\""), 3, "\"7\"");
    std::string endless_feeds = testing::standard_setup_text();
    // Each value before value 16 takes 3 characters and a line end of 2, so 2 * 5 = 10 leads from
    // value 14 to value 16.
    endless_feeds.replace(endless_feeds.find("\"1\"\r\n\"2\"\r\n\"6\"") + 10, 3, "\"1000000000\"");
    std::string bad_codes;
    for (int k = 0; k < 18; ++k) bad_codes += k == 4 ? " 300 \r\n" : " 27 \r\n";
    std::string minus_one = " -1 \r\n";
    for (int k = 1; k < 18; ++k) minus_one += " 27 \r\n";
    struct Case {
        const char* file;
        std::string content;  // empty: the file is removed
        const char* finding;
    } cases[] = {
        {"SETUP2.DAT", "", "SETUP2.DAT: is missing"},
        {"SETUP2.DAT", short_setup,
         "SETUP2.DAT, line 12: holds only 11 of the 18 values; complete it with the defaults "
         "for the missing ones with: quirva --check --repair "},
        {"SETUP2.DAT", home7, "SETUP2.DAT, value 14: the home record file is \"7\""},
        {"SETUP2.DAT", endless_feeds,
         "SETUP2.DAT, value 16: asks for 1000000000 empty lines; printing gives at most 99"},
        {"INST.DAT", "14,7,15,4,15,15.6,11,1\r\n",
         "INST.DAT, line 1: the text background (number 6) is 15.6"},
        {"INST.DAT", "14,7,15\r\n4,40\r\n1,11,1\r\n",
         "INST.DAT, line 2: the text colour (number 5) is 40"},
        {"INST.DAT", "14,7\r\n", "INST.DAT, line 2: holds only 2 of the 8 colour numbers"},
        {"INST.DAT", "-1,7,15,4,15,1,11,1\r\n",
         "INST.DAT, line 1: the hint colour (number 1) is -1, outside 0 to 31"},
        {"DESC.DAT", " \r\n \r\n", "DESC.DAT, line 3: holds only 2 of the 17 entries"},
        {"UNIT.DAT", "", "UNIT.DAT: is missing"},
        {"PRTC2.DAT", bad_codes, "PRTC2.DAT, line 5: printer code 5 is 300, outside 0 to 255"},
        {"PRTC2.DAT", minus_one, "PRTC2.DAT, line 1: printer code 1 is -1, outside 0 to 255"},
        {"CUST2", std::string(127 * 2 + 5, ' '), "CUST2, record 3: the file is 259 bytes"},
        {"MANUAL2.DAT", "", "MANUAL2.DAT: is missing"},
    };
    for (const auto& c : cases) {
        testing::TempDir dir;
        write_good_directory(dir);
        if (c.content.empty()) {
            std::filesystem::remove(dir.path() / c.file);
        } else {
            dir.write(c.file, c.content);
        }
        std::string text = report(dir);
        EXPECT_NE(text.find(c.finding), std::string::npos) << c.finding << "\ngot:\n" << text;
        // Exactly one line: a spoiled file must not bring further findings about itself or about
        // the others.
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
    }
}

TEST(DataCheck, CodesSharedByRecordsAreNamedForEachFile) {
    testing::TempDir dir;
    write_good_directory(dir);
    // Makes one record of 127 bytes: the code filled up with blanks to 18, then 109 bytes of other
    // data.
    auto customer = [](const std::string& code) {
        std::string r = code;
        r.resize(18, ' ');
        return r + std::string(109, 'x');
    };
    std::string blank = std::string(18, ' ') + std::string(109, 'x');  // no code is no one's
    dir.write("CUST1", customer("CAFE01") + customer("ACME") + blank + blank + customer("CAFE01") +
                           customer("ACME") + customer("CAFE01"));
    // ACME stands once here and once in CUST4, and twice in CUST1, yet only CUST1 is named for it:
    // codes are compared within one file. Byte 9A is Ü in code page 437; the escape ends before
    // the L, which is no hex digit.
    dir.write("CUST3", customer("ACME") + customer("M\x9aLLER") + customer("M\x9aLLER"));
    // Two records filled with zero bytes are not reported as sharing a code.
    dir.write("CUST4", customer("ACME") + std::string(127 * 2, '\0'));
    EXPECT_EQ(report(dir),
              "CUST1, records 1, 5 and 7: share the code \"CAFE01\"\n"
              "CUST1, records 2 and 6: share the code \"ACME\"\n"
              "CUST3, records 2 and 3: share the code \"M\xC3\x9CLLER\"\n");
}

TEST(DataCheck, ARecordFileLongerThan1000RecordsIsReadOnlySoFar) {
    testing::TempDir dir;
    write_good_directory(dir);
    dir.write("CUST2", std::string(127, 'A'));
    // 127 * 8388608 = 1065353216 bytes, a whole number of records, so no odd size is reported
    // beside the length. The added part reads as zero bytes.
    std::filesystem::resize_file(dir.path() / "CUST2", 127ull << 23);  // sparse, a gigabyte
    EXPECT_EQ(report(dir),
              "CUST2: the file is 1065353216 bytes, more than 1000 records: the address-records "
              "program and --import change only files up to 127000 bytes; records past 1000 "
              "are not checked\n");
}

TEST(DataCheck, ChangesNothing) {
    testing::TempDir dir;
    testing::write_standard_files(dir);
    // The findings are ignored; what counts is that files reported missing or passed over are not
    // created by looking for them.
    check_data_directory(dir.path());
    EXPECT_FALSE(dir.exists("CUST1"));
    EXPECT_FALSE(dir.exists("DESC.DAT"));
}

// A FIFO or a directory where a data file should be is a named problem, found without
// waiting on the FIFO.
TEST(DataCheck, WhatIsNotARegularFileIsNamed) {
    for (const char* name : {"SETUP2.DAT", "INST.DAT", "DESC.DAT", "UNIT.DAT", "PRTC2.DAT",
                             "MANUAL2.DAT", "ORDER2", "CUST1"}) {
        for (bool fifo : {true, false}) {
            testing::TempDir dir;
            write_good_directory(dir);
            // The good file has to go first, since mkfifo fails on a name that exists.
            std::filesystem::remove(dir.path() / name);
            if (fifo) {
                // An ASSERT, because without the FIFO the rest of the test would say nothing about
                // one.
                ASSERT_EQ(::mkfifo((dir.path() / name).c_str(), 0644), 0);
            } else {
                std::filesystem::create_directory(dir.path() / name);
            }
            EXPECT_EQ(report(dir), std::string(name) + ": is " + (fifo ? "a FIFO" : "a directory") +
                                       ", not a data file (the program refuses it with error "
                                       "53)\n");
        }
    }
}

TEST(DataCheck, FilesFoundUnderAnotherCaseAreNotedNotFaulted) {
    testing::TempDir dir;
    write_good_directory(dir);
    for (const char* name : {"SETUP2.DAT", "CUST1", "MANUAL2.DAT"}) {
        std::string lower = name;
        for (char& c : lower) c = static_cast<char>(std::tolower(c));
        std::filesystem::rename(dir.path() / name, dir.path() / lower);
    }
    auto findings = check_data_directory(dir.path());
    // The order is that of the checks, not of the loop above: MANUAL2.DAT is looked at before the
    // record files.
    EXPECT_EQ(report(dir),
              "setup2.dat: read as SETUP2.DAT\nmanual2.dat: read as MANUAL2.DAT\n"
              "cust1: read as CUST1\n");
    EXPECT_TRUE(std::all_of(findings.begin(), findings.end(),
                            [](const CheckFinding& f) { return f.note; }));
}

TEST(DataCheck, AChangeLeftHalfDoneIsReported) {
    testing::TempDir dir;
    write_good_directory(dir);
    DataDirectory data(dir.path());
    // The fault belongs to this object alone. The check and the repair open the directory with
    // objects of their own, so the repair does not meet it.
    data.inject_fault({"UNIT.DAT", FileFault::Step::rename, EIO});
    EXPECT_THROW(data.replace_together({{"DESC.DAT", "a\r\n"}, {"UNIT.DAT", "b\r\n"}}), BasicError);
    // Searched and not compared whole, because the new one-line contents may bring findings of
    // their own.
    std::string text = report(dir);
    EXPECT_NE(text.find("QUIRVA.CMT: a change of DESC.DAT and UNIT.DAT was left half done"),
              std::string::npos)
        << text;
    std::vector<std::string> done = repair_data_directory(dir.path(), SystemClock());
    // One line only: no other repair found anything to do.
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0], "QUIRVA.CMT: finished the change of DESC.DAT, UNIT.DAT");
    // The change is carried forward, not undone: UNIT.DAT holds the new text that its failed
    // rename had kept back.
    EXPECT_EQ(dir.read("UNIT.DAT"), "b\r\n");
}

}  // namespace
}  // namespace quirva
