/*
 * Checks how data files are read and saved, mostly against real files in temporary directories.
 * ValueReader splits text into values and numbers, RecordFile serves fixed records of 127 bytes,
 * and DataDirectory finds files by name and replaces them whole. Failures are compared by error
 * number through `error_of`, and by wording through `detail_of`. The later tests inject a disk
 * fault into one step of a save, then look at the directory's names and contents to see what was
 * left behind.
 */
#include "platform/files.hpp"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <set>
#include <vector>

#include "platform/error.hpp"
#include "tests/test_support.hpp"

namespace quirva {
namespace {

using testing::error_of;

// Stops after exactly `count` values, because one read past the last value raises error 62.
std::vector<std::string> values_of(const std::string& content, int count) {
    ValueReader reader(content);
    std::vector<std::string> values;
    for (int i = 0; i < count; ++i) values.push_back(reader.read_value());
    return values;
}

// Quotes keep commas and blanks; an unquoted value loses its leading blanks but keeps its trailing
// ones. Whatever stands between a closing quote and the next comma is skipped. A lone LF or CR
// ends a value as CR LF does, and `,,` before a line end makes three empty values, not two.
TEST(ValueReader, ReadsValuesByTheFileRules) {
    struct Case {
        const char* content;
        std::vector<std::string> values;
    } cases[] = {
        {"\"A, B\"\r\n\"\"\r\n\" \"\r\n", {"A, B", "", " "}},
        {"one,two\r\nthree\r\n", {"one", "two", "three"}},
        {"  lead\r\ntrail  \r\n", {"lead", "trail  "}},
        {" \r\n\r\nx\r\n", {"", "", "x"}},
        {"\"quoted\"  junk,next\r\n", {"quoted", "junk", "next"}},
        {"\"tab\"\t\t,x\r\n", {"tab", "x"}},
        {"a\nb\rc\r\n", {"a", "b", "c"}},
        {"last-without-line-end", {"last-without-line-end"}},
        {",,\r\n", {"", "", ""}},
        {"\"unterminated, quote", {"unterminated, quote"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(values_of(c.content, static_cast<int>(c.values.size())), c.values) << c.content;
    }
}

TEST(ValueReader, PastTheEndIs62) {
    // The line end after "b" closes that value and does not start an empty third one, so the third
    // read fails.
    ValueReader reader("\"a\"\r\n\"b\"\r\n");
    reader.read_value();
    reader.read_value();
    EXPECT_EQ(error_of([&] { reader.read_value(); }), 62);
    EXPECT_EQ(error_of([] { ValueReader("").read_value(); }), 62);
    // Ctrl-Z ends a DOS file.
    ValueReader dos("x\r\n\x1ay\r\n");
    // In `\x1ay` the escape stops at `y`, which is no hex digit, so byte 0x1A is followed by the
    // letter y. A letter from a to f there would join the escape.
    EXPECT_EQ(dos.read_value(), "x");
    EXPECT_EQ(error_of([&] { dos.read_value(); }), 62);
}

TEST(ValueReader, LongValuesAreCutWithoutShiftingTheNext) {
    // Of the 300 characters 255 are returned and the other 45 are consumed with them; otherwise
    // the second read would give those 45 instead of "next".
    std::string content = std::string(300, 'x') + "\r\nnext\r\n";
    ValueReader reader(content);
    EXPECT_EQ(reader.read_value(), std::string(255, 'x'));
    EXPECT_EQ(reader.read_value(), "next");
}

TEST(ValueReader, NumbersEndAtCommaSpaceOrLineEnd) {
    // The blank and the comma after ` 4` count as one separator, so 15 follows 4 with no zero
    // between them.
    ValueReader reader("14,7 15\r\n 4 , 15\r\n1\r\n-2.5\r\n");
    std::vector<double> got;
    for (int i = 0; i < 7; ++i) got.push_back(reader.read_number());
    EXPECT_EQ(got, (std::vector<double>{14, 7, 15, 4, 15, 1, -2.5}));
    EXPECT_EQ(error_of([&] { reader.read_number(); }), 62);
}

TEST(DataDirectory, ReplaceIsAtomicAndMissingFilesAre53) {
    testing::TempDir dir;
    DataDirectory data(dir.path());
    EXPECT_EQ(error_of([&] { data.read_all("NOPE.DAT"); }), 53);
    data.replace("A.DAT", "first");
    data.replace("A.DAT", "second");
    EXPECT_EQ(data.read_all("A.DAT"), "second");
    // No temporary file is left behind.
    int files = 0;
    for (auto& e : std::filesystem::directory_iterator(dir.path())) {
        (void)e;
        ++files;
    }
    // A count of one also shows that the failed read of NOPE.DAT created nothing.
    EXPECT_EQ(files, 1);
}

TEST(DataDirectory, ReadOnlyDirectoryIs70AndKeepsTheOldFile) {
    if (::geteuid() == 0) GTEST_SKIP() << "root may write to a read-only directory";
    testing::TempDir dir;
    DataDirectory data(dir.path());
    // A.DAT has to exist before the directory turns read-only. Write permission comes back after
    // the failed save, because removing entries from a directory needs it too.
    data.replace("A.DAT", "old");
    ::chmod(dir.path().c_str(), 0555);
    EXPECT_EQ(error_of([&] { data.replace("A.DAT", "new"); }), 70);
    ::chmod(dir.path().c_str(), 0755);
    EXPECT_EQ(data.read_all("A.DAT"), "old");
}

TEST(RecordFile, RecordsAre127BytesAndPastTheEndReadsZeros) {
    testing::TempDir dir;
    // Records count from 1, and only whole ones are counted: 127 + 127 + 2 = 256 bytes give a
    // count of 2. Record 3 is still readable, as its 2 bytes followed by 125 zeros.
    std::string content(127, 'a');
    content += std::string(127, 'b');
    content += "cc";  // a last record cut short
    dir.write("CUST1", content);
    RecordFile file(DataDirectory(dir.path()), "CUST1");
    EXPECT_EQ(file.record_count(), 2);
    auto r1 = file.read(1);
    auto r2 = file.read(2);
    auto r3 = file.read(3);
    auto r9 = file.read(9);
    EXPECT_EQ(std::string(r1.begin(), r1.end()), std::string(127, 'a'));
    EXPECT_EQ(std::string(r2.begin(), r2.end()), std::string(127, 'b'));
    EXPECT_EQ(std::string(r3.begin(), r3.end()), "cc" + std::string(125, '\0'));
    EXPECT_EQ(std::string(r9.begin(), r9.end()), std::string(127, '\0'));
    // Numbers below 1 raise 63, while 32768, the first value past a signed 16-bit integer, raises
    // 6. Record 9 lies past the end yet is no error.
    EXPECT_EQ(error_of([&] { file.read(0); }), 63);
    EXPECT_EQ(error_of([&] { file.read(-1); }), 63);
    EXPECT_EQ(error_of([&] { file.read(32768); }), 6);
}

TEST(RecordFile, MissingFileIsCreatedEmptyAndNeverWritten) {
    testing::TempDir dir;
    // Opening is what creates the file. Reading record 5 of it then gives zeros without extending
    // it, so the size stays 0.
    RecordFile file(DataDirectory(dir.path()), "CUST4");
    auto r = file.read(5);
    EXPECT_EQ(std::string(r.begin(), r.end()), std::string(127, '\0'));
    EXPECT_TRUE(dir.exists("CUST4"));
    EXPECT_EQ(std::filesystem::file_size(dir.path() / "CUST4"), 0u);
}

// Returns the error's detail text, or an empty string when `action` raises nothing, so a search
// for a word in the result fails in that case too. Exceptions of other types pass through.
std::string detail_of(auto&& action) {
    try {
        action();
    } catch (const BasicError& e) {
        return e.detail;
    }
    return {};
}

// A set, because directory iteration has no fixed order. Comparing whole sets catches a stray file
// as well as a missing one.
std::set<std::string> names_in(const std::filesystem::path& dir) {
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir)) {
        names.insert(e.path().filename().string());
    }
    return names;
}

// A DOS directory copied from a FAT disk often arrives in lower case.
TEST(DataDirectory, FindsFilesWhateverTheCaseOfTheirNames) {
    struct Case {
        std::vector<const char*> present;
        const char* found;  // nullptr: two match, an error naming both
    } cases[] = {
        {{"SETUP2.DAT"}, "SETUP2.DAT"},
        {{"setup2.dat"}, "setup2.dat"},
        {{"Setup2.Dat"}, "Setup2.Dat"},
        {{"setup2.dat", "SETUP2.DAT"}, "SETUP2.DAT"},  // the exact name first
        {{"setup2.dat", "Setup2.dat"}, nullptr},
        {{"SETUP2.DAT.BAK", "xsetup2.dat"}, "SETUP2.DAT"},  // nothing matches: the name itself
    };
    for (const Case& c : cases) {
        testing::TempDir dir;
        // Rows with two names that differ only in case need a file system that keeps them apart;
        // elsewhere the second write would land in the first file.
        for (const char* name : c.present) dir.write(name, "\"v\"\r\n");
        DataDirectory data(dir.path());
        if (c.found) {
            EXPECT_EQ(data.actual_name("SETUP2.DAT"), c.found);
        } else {
            EXPECT_EQ(error_of([&] { data.actual_name("SETUP2.DAT"); }), 64);
            std::string detail = detail_of([&] { data.actual_name("SETUP2.DAT"); });
            // Both candidates must be named, in either order, so that the operator can tell which
            // files clash.
            EXPECT_NE(detail.find("Setup2.dat"), std::string::npos) << detail;
            EXPECT_NE(detail.find("setup2.dat"), std::string::npos) << detail;
        }
    }
}

TEST(DataDirectory, AFileIsWrittenBackUnderTheNameItWasReadFrom) {
    testing::TempDir dir;
    dir.write("desc.dat", "old\r\n");
    dir.write("cust1", std::string(127, 'a'));
    DataDirectory data(dir.path());
    EXPECT_EQ(data.read_all("DESC.DAT"), "old\r\n");
    ValueReader reader = ValueReader::open(data, "DESC.DAT");
    EXPECT_EQ(reader.read_value(), "old");
    data.replace("DESC.DAT", "new\r\n");
    // The joint save comes after the plain one, so finding `both` in desc.dat at the end shows
    // that this path looks up the existing name as well.
    data.replace_together({{"DESC.DAT", "both\r\n"}, {"UNIT.DAT", "1\r\n"}});
    RecordFile records(data, "CUST1");
    // The count of 1 comes from the 127 bytes of cust1; an empty CUST1 created beside it would
    // give 0.
    EXPECT_EQ(records.record_count(), 1);
    // No second file beside the one found; a missing one is made under the program's name.
    EXPECT_EQ(names_in(dir.path()), (std::set<std::string>{"desc.dat", "cust1", "UNIT.DAT"}));
    EXPECT_EQ(dir.read("desc.dat"), "both\r\n");
}

// A FIFO or a directory where a data file should be is refused at once: opening never
// waits for a writer that will not come.
TEST(DataDirectory, WhatIsNotARegularFileIsRefusedWith53WithoutWaiting) {
    testing::TempDir dir;
    // A plain blocking open of a FIFO for reading waits until a writer appears, so a regression
    // here shows as a test that hangs, not as a failed check.
    ASSERT_EQ(::mkfifo((dir.path() / "SETUP2.DAT").c_str(), 0644), 0);
    std::filesystem::create_directory(dir.path() / "DESC.DAT");
    ASSERT_EQ(::mkfifo((dir.path() / "CUST1").c_str(), 0644), 0);
    DataDirectory data(dir.path());
    EXPECT_EQ(error_of([&] { data.read_all("SETUP2.DAT"); }), 53);
    EXPECT_EQ(error_of([&] { ValueReader::open(data, "SETUP2.DAT"); }), 53);
    // A missing file raises 53 as well, so the detail text is what tells the two apart.
    EXPECT_NE(detail_of([&] { ValueReader::open(data, "SETUP2.DAT"); }).find("a FIFO"),
              std::string::npos);
    EXPECT_EQ(error_of([&] { ValueReader::open(data, "DESC.DAT"); }), 53);
    EXPECT_NE(detail_of([&] { data.read_all("DESC.DAT"); }).find("a directory"), std::string::npos);
    EXPECT_EQ(error_of([&] { RecordFile(data, "CUST1"); }), 53);
    EXPECT_EQ(data.status("SETUP2.DAT").what, "a FIFO");
    // Nor is one written over.
    EXPECT_EQ(error_of([&] { data.replace("CUST1", "x"); }), 53);
    EXPECT_EQ(error_of([&] { data.replace("DESC.DAT", "x"); }), 53);
}

// The process's highest resident memory so far, which Linux gives in kilobytes. It never falls, so
// a difference between two calls shows only growth beyond the earlier peak.
long peak_memory_kb() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// A file is read only as far as its format reaches: a 1 GB file costs no more memory than a
// short one, and a value reader never holds more than a piece of it.
TEST(ValueReader, AFileFarLongerThanItsFormatCostsNoMemory) {
    testing::TempDir dir;
    std::string setup;
    // Eighteen quoted values, v0 to v17, stand at the front; the zeros added by the resize follow
    // them and are not asked for.
    for (int k = 0; k < 18; ++k) setup += "\"v" + std::to_string(k) + "\"\r\n";
    dir.write("SETUP2.DAT", setup);
    dir.write("MANUAL2.DAT", "");
    std::filesystem::resize_file(dir.path() / "SETUP2.DAT", 1LL << 30);  // sparse: zeros
    std::filesystem::resize_file(dir.path() / "MANUAL2.DAT", 40LL << 20);
    DataDirectory data(dir.path());
    // Taken after the files are made, so that the set-up does not count.
    long before = peak_memory_kb();
    ValueReader reader = ValueReader::open(data, "SETUP2.DAT");
    for (int k = 0; k < 18; ++k) EXPECT_EQ(reader.read_value(), "v" + std::to_string(k));
    ValueReader manual = ValueReader::open(data, "MANUAL2.DAT");
    // 40 MB without a line end: one line of it is kept, cut at 255 characters.
    EXPECT_EQ(manual.read_line(), std::string(255, '\0'));
    // Although only 255 characters are kept, the rest of the 40 MB line is consumed, which leaves
    // the reader at the end.
    EXPECT_TRUE(manual.at_end_of_bytes());
    // The allowance is 8 MB, well below the 40 MB that holding the single long line would take.
    EXPECT_LT(peak_memory_kb() - before, 8 * 1024);
    // `read_start` returns no more than the 100 bytes asked for but still reports the full size of
    // the file.
    EXPECT_EQ(data.read_start("SETUP2.DAT", 100).bytes.size(), 100u);
    EXPECT_EQ(data.read_start("SETUP2.DAT", 100).size, 1ULL << 30);
}

TEST(ValueReader, ReadsAFileAcrossItsPiecesAsAWhole) {
    // Values and line ends that straddle the pieces in which the file is read.
    testing::TempDir dir;
    std::string content;
    std::vector<std::string> expected;
    for (int k = 0; content.size() < 300 * 1024; ++k) {
        // Lengths grow with k and start over at every 250, so piece boundaries fall at varied
        // places within values. The number at the end makes a skipped or repeated value visible.
        std::string v = std::string(static_cast<std::size_t>(k % 250), 'x') + std::to_string(k);
        expected.push_back(v.substr(0, 255));
        // Every third value is quoted, and odd ones end a line: k = 0 gives `"0",` and k = 1 gives
        // `x1` with CR LF.
        content += (k % 3 == 0 ? "\"" + v + "\"" : v) + (k % 2 ? "\r\n" : ",");
    }
    dir.write("DESC.DAT", content);
    ValueReader file = ValueReader::open(DataDirectory(dir.path()), "DESC.DAT");
    ValueReader memory(content);
    for (std::size_t i = 0; i < expected.size(); ++i) {
        // The in-memory reader serves as the reference for line numbers, compared before each
        // read. ASSERT stops at the first difference, since every later value would be out of step
        // too.
        ASSERT_EQ(file.line_number(), memory.line_number()) << i;
        ASSERT_EQ(file.read_value(), expected[i]) << i;
        ASSERT_EQ(memory.read_value(), expected[i]) << i;
    }
    EXPECT_TRUE(file.at_end());
    EXPECT_EQ(error_of([&] { file.read_value(); }), 62);
}

// Records past the end of a record file read as zeros without a read each: a pass over
// 1000 record numbers of a 10-record file costs no more reads than one of a full file.
TEST(RecordFile, RecordsPastTheEndCostNoRead) {
    for (long records : {10L, 1000L}) {
        testing::TempDir dir;
        dir.write("CUST1", std::string(static_cast<std::size_t>(records) * 127, 'r'));
        RecordFile file(DataDirectory(dir.path()), "CUST1");
        for (long n = 1; n <= 1000; ++n) {
            auto r = file.read(n);
            EXPECT_EQ(r[0], n <= records ? 'r' : '\0') << n;
        }
        // Two reads fit windows of 512 records, the edge that the next test probes with 512 and
        // 513: 1000 records span two windows. With 10 records, the 990 numbers past the end must
        // add nothing beyond that limit.
        EXPECT_LE(file.reads(), 2) << records << " records";
    }
}

TEST(RecordFile, ViewHoldsTheBytesReadWouldCopy) {
    testing::TempDir dir;
    std::string content;
    // Neighbouring records differ in their letter, and so do records 512 apart, since 512 % 26 is
    // 18. Bytes from the wrong record or a window not reloaded would therefore show.
    for (int n = 1; n <= 1100; ++n) content += std::string(127, static_cast<char>('A' + n % 26));
    content += "zz";  // a last record cut short, in a window of its own
    dir.write("CUST1", content);
    RecordFile file(DataDirectory(dir.path()), "CUST1");
    // A second reader, so that the copying reads do not move the window `view` works from.
    RecordFile again(DataDirectory(dir.path()), "CUST1");
    // In the first window, across into the next, back, the short one, past the end.
    for (long n : {1L, 2L, 512L, 513L, 1100L, 3L, 1101L, 1102L, 5000L}) {
        auto copied = again.read(n);
        // The length is given because records may hold zero bytes, where a C string would stop.
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(file.view(n)), 127),
                  std::string(copied.begin(), copied.end()))
            << n;
    }
    EXPECT_EQ(error_of([&] { file.view(0); }), 63);
    EXPECT_EQ(error_of([&] { file.view(32768); }), 6);
}

// A data file that is a link is saved at its target; the link stays a link.
TEST(DataDirectory, ASaveThroughALinkWritesItsTargetAndDropsSetUserIdBits) {
    testing::TempDir dir;
    testing::TempDir elsewhere;
    elsewhere.write("setup.real", "old");
    ::chmod((elsewhere.path() / "setup.real").c_str(), 06755);
    std::filesystem::create_symlink(elsewhere.path() / "setup.real", dir.path() / "SETUP2.DAT");
    DataDirectory data(dir.path());
    data.replace("SETUP2.DAT", "new");
    EXPECT_TRUE(std::filesystem::is_symlink(dir.path() / "SETUP2.DAT"));
    EXPECT_EQ(elsewhere.read("setup.real"), "new");
    struct stat st {};
    ASSERT_EQ(::stat((elsewhere.path() / "setup.real").c_str(), &st), 0);
    // The mask 07777 takes in the set-ID bits along with the permissions: 06755 has lost its 6,
    // and 0755 is kept.
    EXPECT_EQ(st.st_mode & 07777, 0755u);
    // A plain file with the bits loses them too.
    dir.write("UNIT.DAT", "old");
    ::chmod((dir.path() / "UNIT.DAT").c_str(), 02640);
    // 02640 has only the set-group-ID bit; the result 0640 shows that the file's own permissions
    // carry over instead of a default.
    data.replace("UNIT.DAT", "new");
    ASSERT_EQ(::stat((dir.path() / "UNIT.DAT").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    // The target's directory is checked too, so no temporary file stays beside the target either.
    EXPECT_EQ(names_in(elsewhere.path()), (std::set<std::string>{"setup.real"}));
}

// Files that belong together change together or not at all.
class Together : public ::testing::Test {
protected:
    // Must stay above `data`, whose initializer uses it: members are built in the order they are
    // declared.
    testing::TempDir dir;
    DataDirectory data{dir.path()};
    void SetUp() override {
        dir.write("DESC.DAT", "old d");
        dir.write("UNIT.DAT", "old u");
    }
    void save() { data.replace_together({{"DESC.DAT", "new d"}, {"UNIT.DAT", "new u"}}); }
    // Reads the disk directly and not through `data`, giving for example "old d/old u".
    std::string pair() const { return dir.read("DESC.DAT") + "/" + dir.read("UNIT.DAT"); }
};

// The rows fail ever later steps: writing the first temporary file, syncing the second, writing
// the commit file, and the first rename. Up to that point both old files are intact, so the save
// can still be dropped whole.
TEST_F(Together, AFailureBeforeTheFirstRenameChangesNeither) {
    struct Case {
        const char* name;
        FileFault::Step step;
        int err;
        int number;
    } cases[] = {
        {"DESC.DAT", FileFault::Step::write, ENOSPC, 61},
        {"UNIT.DAT", FileFault::Step::sync, EIO, 57},
        {commit_file_name, FileFault::Step::write, ENOSPC, 61},
        {"DESC.DAT", FileFault::Step::rename, EIO, 57},
    };
    for (const Case& c : cases) {
        data.inject_fault({c.name, c.step, c.err});
        EXPECT_EQ(error_of([&] { save(); }), c.number) << c.name;
        EXPECT_EQ(pair(), "old d/old u") << c.name;
        EXPECT_EQ(names_in(dir.path()), (std::set<std::string>{"DESC.DAT", "UNIT.DAT"})) << c.name;
    }
    // Nothing clears the last row's fault, so this save succeeds only because an injected fault
    // strikes once.
    save();
    EXPECT_EQ(pair(), "new d/new u");
    EXPECT_EQ(names_in(dir.path()), (std::set<std::string>{"DESC.DAT", "UNIT.DAT"}));
}

TEST_F(Together, AChangeCutShortAfterItsFirstRenameIsFinishedAtTheNextStart) {
    data.inject_fault({"UNIT.DAT", FileFault::Step::rename, EIO});
    EXPECT_EQ(error_of([&] { save(); }), 57);
    EXPECT_EQ(pair(), "new d/old u");  // as a crash at that moment leaves it
    // Both names are still listed although DESC.DAT has been renamed already, so finishing has to
    // cope with a rename that is done.
    EXPECT_EQ(data.pending_commit(), (std::vector<std::string>{"DESC.DAT", "UNIT.DAT"}));
    // The temporary file the change still needs is not taken for a stale one.
    EXPECT_TRUE(data.remove_stale_temporaries().empty());
    EXPECT_TRUE(data.complete_pending_commit());
    EXPECT_EQ(pair(), "new d/new u");
    EXPECT_TRUE(data.pending_commit().empty());
    // The first call returned true because there was a change to finish; with the commit file
    // gone, a second call has nothing to do and returns false.
    EXPECT_FALSE(data.complete_pending_commit());
    EXPECT_EQ(names_in(dir.path()), (std::set<std::string>{"DESC.DAT", "UNIT.DAT"}));
}

TEST_F(Together, ACommitFileNamingOtherFilesIsNotFollowed) {
    dir.write("DESC.DAT.tmpAAAAAA", "planted");
    dir.write("OTHER", "keep");
    dir.write("OTHER.tmpBBBBBB", "planted");
    // Each line pairs a target with its temporary file, split by a tab. The first target leaves
    // the directory, the second line gives OTHER a temporary file of DESC.DAT, and the third takes
    // its temporary file from outside.
    dir.write(commit_file_name,
              "../DESC.DAT\tDESC.DAT.tmpAAAAAA\nOTHER\tDESC.DAT.tmpAAAAAA\n"
              "UNIT.DAT\t../x.tmpCCCCCC\n");
    // True although no file changes: the result does not promise that a rename took place.
    EXPECT_TRUE(data.complete_pending_commit());
    EXPECT_EQ(pair(), "old d/old u");
    EXPECT_EQ(dir.read("OTHER"), "keep");
}

TEST(DataDirectory, TemporaryFilesOfSavesThatNeverEndedAreRemoved) {
    testing::TempDir dir;
    dir.write("SETUP2.DAT", "x");
    dir.write("SETUP2.DAT.tmpa1B2c3", "half");
    dir.write("cust1.tmpZZZZZZ", "half");  // of a file not there yet
    dir.write("NOTES.tmpabcdef", "a user's own");
    dir.write("SETUP2.DAT.tmp12", "not ours");
    DataDirectory data(dir.path());
    // A match needs a data file's name in either case, then `.tmp` and six characters. NOTES is no
    // such name, and `.tmp12` has only two characters.
    EXPECT_EQ(data.stale_temporaries(),
              (std::vector<std::string>{"SETUP2.DAT.tmpa1B2c3", "cust1.tmpZZZZZZ"}));
    data.remove_stale_temporaries();
    EXPECT_EQ(names_in(dir.path()),
              (std::set<std::string>{"SETUP2.DAT", "NOTES.tmpabcdef", "SETUP2.DAT.tmp12"}));
}

// A failing disk is reported with the file's name and its own number; the old file stays.
TEST(DataDirectory, InjectedFaultsFailTheSaveWithTheFilesNumberAndName) {
    // A full disk and an exhausted quota share number 61, and a read-only file system gives 70,
    // like a read-only directory.
    struct Case {
        FileFault::Step step;
        int err;
        int number;
    } cases[] = {
        {FileFault::Step::sync, EIO, 57},
        {FileFault::Step::write, ENOSPC, 61},
        {FileFault::Step::write, EDQUOT, 61},
        {FileFault::Step::rename, EROFS, 70},
    };
    for (const Case& c : cases) {
        testing::TempDir dir;
        dir.write("setup2.dat", "old");
        DataDirectory data(dir.path());
        // The fault is set under the program's name, while the error must carry the name found on
        // disk, setup2.dat.
        data.inject_fault({"SETUP2.DAT", c.step, c.err});
        BasicError error;
        try {
            data.replace("SETUP2.DAT", "new");
        } catch (const BasicError& e) {
            error = e;
        }
        EXPECT_EQ(error.number, c.number);
        EXPECT_EQ(error.file, "setup2.dat");
        EXPECT_EQ(dir.read("setup2.dat"), "old");
        EXPECT_EQ(names_in(dir.path()), (std::set<std::string>{"setup2.dat"}));
    }
}

}  // namespace
}  // namespace quirva
