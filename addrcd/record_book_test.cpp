/*
 * Exercises the record book mostly on byte strings in memory, comparing whole records byte for
 * byte, because padding with spaces or with zero bytes is part of what is promised. The helpers
 * build a record and its 127 stored bytes, so that a test can lay out a file by joining strings.
 * The tests of loading and saving work in a temporary directory and look at the file itself
 * afterwards.
 */
#include "addrcd/record_book.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include "addrcd/field_rules.hpp"
#include "platform/error.hpp"
#include "tests/test_support.hpp"

namespace quirva::addrcd {
namespace {

// The values stand in the order of the record's fields; the optional line is empty and the ZIP
// code already has its nine characters.
AddressRecord customer(const std::string& code, const std::string& name = "NAME") {
    return AddressRecord{code, name, "1 MAIN ST", "SPRINGFIELD, IL", "", "62701    "};
}

// The record as it lies in a file, with its fields padded, for comparing with bytes() or joining
// into a book.
std::string bytes_of(const AddressRecord& r) {
    RecordFile::Record raw = r.to_bytes();
    return std::string(reinterpret_cast<const char*>(raw.data()), raw.size());
}

const std::string empty_bytes(127, ' ');

TEST(AddrcdRecordBook, WritingPastTheEndPadsWithEmptyRecords) {
    RecordBook book;
    book.put(3, customer("ACME"));
    EXPECT_EQ(book.record_count(), 3);
    // Records 1 and 2 were not written by anyone: the gap before record 3 has to be spaces, not
    // zero bytes.
    EXPECT_EQ(book.bytes(), empty_bytes + empty_bytes + bytes_of(customer("ACME")));
    EXPECT_TRUE(book.record(1).is_empty());
    book.put(1, customer("BETA"));
    EXPECT_EQ(book.bytes().substr(0, 127), bytes_of(customer("BETA")));
    EXPECT_EQ(book.bytes().size(), 3u * 127);
}

TEST(AddrcdRecordBook, AShortLastRecordIsCompletedWithZerosAsItWasRead) {
    std::string old = bytes_of(customer("ACME")) + "BETA";  // record 2 cut short
    RecordBook book(old);
    EXPECT_EQ(book.record_count(), 2);
    EXPECT_EQ(book.record(2).code, std::string("BETA") + std::string(14, '\0'));
    book.put(3, customer("GAMMA"));
    EXPECT_EQ(book.bytes().size(), 3u * 127);
    // 127 - 4 = 123 zero bytes. Spaces here would mean that growing the book for record 3 had
    // altered record 2.
    EXPECT_EQ(book.bytes().substr(127, 127), "BETA" + std::string(123, '\0'));
    EXPECT_EQ(book.record(2).code, std::string("BETA") + std::string(14, '\0'));
}

TEST(AddrcdRecordBook, EmptyingKeepsTheFileLength) {
    RecordBook book(bytes_of(customer("ACME")) + bytes_of(customer("BETA")));
    book.empty(1);
    EXPECT_EQ(book.bytes(), empty_bytes + bytes_of(customer("BETA")));
    book.empty(5);  // past the end: empty already, the file does not grow
    EXPECT_EQ(book.record_count(), 2);
}

TEST(AddrcdRecordBook, TheFirstFreeNumberSkipsRecordsThatHoldAnything) {
    // Record 2 of this book: is_empty() would call it empty for its blank code, yet its name must
    // keep it from being handed out.
    AddressRecord name_only = empty_record();
    name_only.name = "NO CODE BUT A NAME";
    RecordBook book(bytes_of(customer("ACME")) + bytes_of(name_only) + empty_bytes);
    EXPECT_EQ(book.first_free(1000), 3);
    book.put(3, customer("GAMMA"));
    EXPECT_EQ(book.first_free(1000), 4);  // past the end
    // All three records are taken now, and the limit keeps the search from going on to number 4.
    EXPECT_EQ(book.first_free(3), std::nullopt);
}

TEST(AddrcdRecordBook, FindGoesOnAfterTheLastMatchAndWrapsRound) {
    RecordBook book;
    book.put(1, customer("SMITH", "JOHN SMITH"));
    book.put(2, customer("JONES", "MARY JONES"));
    // Record 3 is left as a gap of spaces, which the searches have to pass over.
    book.put(4, customer("SMYTHE", "ANNA SMYTHE"));
    EXPECT_EQ(book.find("sm", 0), 1);
    EXPECT_EQ(book.find("sm", 1), 4);
    // Record 4 is the last one, so the search starts again at record 1.
    EXPECT_EQ(book.find("sm", 4), 1);
    EXPECT_EQ(book.find("mary", 0), 2);  // by name
    EXPECT_EQ(book.find("anna s", 2), 4);
    EXPECT_EQ(book.find("x", 0), std::nullopt);
    EXPECT_EQ(RecordBook{}.find("sm", 0), std::nullopt);
}

TEST(AddrcdRecordBook, AMissingFileIsAnEmptyBookAndIsNotCreated) {
    testing::TempDir dir;
    DataDirectory data(dir.path());
    RecordBook book = RecordBook::load(data, "CUST3");
    EXPECT_EQ(book.record_count(), 0);
    // Loading alone must leave the directory as it was; the file appears with save().
    EXPECT_FALSE(dir.exists("CUST3"));
    book.put(1, customer("ACME"));
    book.save(data, "CUST3");
    EXPECT_EQ(dir.read("CUST3"), bytes_of(customer("ACME")));
}

TEST(AddrcdRecordBook, CodesAreComparedWithoutTheirPaddingAndBlankCodesNeverMatch) {
    AddressRecord blank_code = customer(std::string(18, ' '), "NO CODE");
    // The ten records are: 1 CAFE01, 2 and 3 spaces for a code, 4 BETA, 5 and 6 zero bytes, 7
    // CAFE01, 8 cafe01, 9 BETA, 10 CAFE01.
    RecordBook book(bytes_of(customer("CAFE01")) + bytes_of(blank_code) + bytes_of(blank_code) +
                    bytes_of(customer("BETA")) + std::string(127, '\0') + std::string(127, '\0') +
                    bytes_of(customer("CAFE01", "OTHER")) + bytes_of(customer("cafe01")) +
                    bytes_of(customer("BETA")) + bytes_of(customer("CAFE01")));
    EXPECT_EQ(book.numbers_with_code("CAFE01"), (std::vector<long>{1, 7, 10}));
    // The code is given here with its padding to 18 characters, which must not matter, and record
    // 7 is left out as the one being edited would be.
    EXPECT_EQ(book.numbers_with_code("CAFE01" + std::string(12, ' '), 7),
              (std::vector<long>{1, 10}));
    EXPECT_EQ(book.numbers_with_code(std::string(18, ' ')), std::vector<long>{});
    EXPECT_EQ(book.numbers_with_code(std::string(18, '\0')), std::vector<long>{});
    std::vector<RecordBook::SharedCode> shared = book.shared_codes();
    ASSERT_EQ(shared.size(), 2u);  // blank and zero codes are no one's; "cafe01" is another
    EXPECT_EQ(shared[0].code, "CAFE01");
    EXPECT_EQ(shared[0].numbers, (std::vector<long>{1, 7, 10}));
    // BETA follows CAFE01 although it sorts before it: the order is that of the first record
    // holding each code.
    EXPECT_EQ(shared[1].code, "BETA");
    EXPECT_EQ(shared[1].numbers, (std::vector<long>{4, 9}));
}

// A file far longer than any record file (a sparse gigabyte) is read only as far as
// record 1000, and never written back, which would drop the rest.
TEST(AddrcdRecordBook, AFileLongerThan1000RecordsIsReadInPartAndNeverSaved) {
    testing::TempDir dir;
    std::string first = bytes_of(customer("ACME"));
    dir.write("CUST1", first);
    // Lengthening keeps the first record and lets the rest read as zero bytes, mostly without
    // taking disk space.
    std::filesystem::resize_file(dir.path() / "CUST1", 1ull << 30);
    RecordBook book = RecordBook::load(DataDirectory(dir.path()), "CUST1");
    EXPECT_TRUE(book.cut_short());
    EXPECT_EQ(book.file_size(), 1ull << 30);
    EXPECT_EQ(book.record_count(), 1000);
    EXPECT_EQ(book.bytes().substr(0, 127), first);
    // Changing the book in memory is allowed; it is the save that must refuse, and the size
    // checked below shows that the file was left alone.
    book.put(2, customer("BETA"));
    EXPECT_THROW(book.save(DataDirectory(dir.path()), "CUST1"), BasicError);
    EXPECT_EQ(std::filesystem::file_size(dir.path() / "CUST1"), 1ull << 30);

    // The boundary: 127000 bytes are read and the file has 127000, so nothing was cut.
    dir.write("CUST2", std::string(1000 * 127, ' '));  // exactly full is whole
    EXPECT_FALSE(RecordBook::load(DataDirectory(dir.path()), "CUST2").cut_short());
}

TEST(AddrcdRecordBook, RecordFileNames) {
    EXPECT_EQ(record_file_number("CUST1"), 1);
    EXPECT_EQ(record_file_number("cust5"), 5);
    // Wrong digits, wrong lengths, a letter for the digit, a bare number and a wrong first letter.
    for (const char* bad : {"CUST0", "CUST6", "CUST", "CUST12", "CUSTA", "1", "DUST1"}) {
        EXPECT_EQ(record_file_number(bad), std::nullopt) << bad;
    }
    EXPECT_EQ(record_file_for(4), "CUST4");
}

}  // namespace
}  // namespace quirva::addrcd
