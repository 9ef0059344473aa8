#include "platform/files.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <vector>

#include "platform/error.hpp"
#include "tests/test_support.hpp"

namespace quirva {
namespace {

std::vector<std::string> values_of(const std::string& content, int count) {
    ValueReader reader(content);
    std::vector<std::string> values;
    for (int i = 0; i < count; ++i) values.push_back(reader.read_value());
    return values;
}

int error_of(auto&& action) {
    try {
        action();
    } catch (const BasicError& e) {
        return e.number;
    }
    return 0;
}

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
    ValueReader reader("\"a\"\r\n\"b\"\r\n");
    reader.read_value();
    reader.read_value();
    EXPECT_EQ(error_of([&] { reader.read_value(); }), 62);
    EXPECT_EQ(error_of([] { ValueReader("").read_value(); }), 62);
    // Ctrl-Z ends a DOS file.
    ValueReader dos("x\r\n\x1ay\r\n");
    EXPECT_EQ(dos.read_value(), "x");
    EXPECT_EQ(error_of([&] { dos.read_value(); }), 62);
}

TEST(ValueReader, LongValuesAreCutWithoutShiftingTheNext) {
    std::string content = std::string(300, 'x') + "\r\nnext\r\n";
    ValueReader reader(content);
    EXPECT_EQ(reader.read_value(), std::string(255, 'x'));
    EXPECT_EQ(reader.read_value(), "next");
}

TEST(ValueReader, NumbersEndAtCommaSpaceOrLineEnd) {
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
    EXPECT_EQ(files, 1);
}

TEST(DataDirectory, ReadOnlyDirectoryIs70AndKeepsTheOldFile) {
    if (::geteuid() == 0) GTEST_SKIP() << "root may write to a read-only directory";
    testing::TempDir dir;
    DataDirectory data(dir.path());
    data.replace("A.DAT", "old");
    ::chmod(dir.path().c_str(), 0555);
    EXPECT_EQ(error_of([&] { data.replace("A.DAT", "new"); }), 70);
    ::chmod(dir.path().c_str(), 0755);
    EXPECT_EQ(data.read_all("A.DAT"), "old");
}

TEST(RecordFile, RecordsAre127BytesAndPastTheEndReadsZeros) {
    testing::TempDir dir;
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
    EXPECT_EQ(error_of([&] { file.read(0); }), 63);
    EXPECT_EQ(error_of([&] { file.read(-1); }), 63);
    EXPECT_EQ(error_of([&] { file.read(32768); }), 6);
}

TEST(RecordFile, MissingFileIsCreatedEmptyAndNeverWritten) {
    testing::TempDir dir;
    RecordFile file(DataDirectory(dir.path()), "CUST4");
    auto r = file.read(5);
    EXPECT_EQ(std::string(r.begin(), r.end()), std::string(127, '\0'));
    EXPECT_TRUE(dir.exists("CUST4"));
    EXPECT_EQ(std::filesystem::file_size(dir.path() / "CUST4"), 0u);
}

}  // namespace
}  // namespace quirva
