#include "addrcd/record_book.hpp"

#include <gtest/gtest.h>

#include "addrcd/field_rules.hpp"
#include "tests/test_support.hpp"

namespace quirva::addrcd {
namespace {

AddressRecord customer(const std::string& code, const std::string& name = "NAME") {
    return AddressRecord{code, name, "1 MAIN ST", "SPRINGFIELD, IL", "", "62701    "};
}

std::string bytes_of(const AddressRecord& r) {
    RecordFile::Record raw = r.to_bytes();
    return std::string(reinterpret_cast<const char*>(raw.data()), raw.size());
}

const std::string empty_bytes(127, ' ');

TEST(AddrcdRecordBook, WritingPastTheEndPadsWithEmptyRecords) {
    RecordBook book;
    book.put(3, customer("ACME"));
    EXPECT_EQ(book.record_count(), 3);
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
    AddressRecord name_only = empty_record();
    name_only.name = "NO CODE BUT A NAME";
    RecordBook book(bytes_of(customer("ACME")) + bytes_of(name_only) + empty_bytes);
    EXPECT_EQ(book.first_free(1000), 3);
    book.put(3, customer("GAMMA"));
    EXPECT_EQ(book.first_free(1000), 4);  // past the end
    EXPECT_EQ(book.first_free(3), std::nullopt);
}

TEST(AddrcdRecordBook, FindGoesOnAfterTheLastMatchAndWrapsRound) {
    RecordBook book;
    book.put(1, customer("SMITH", "JOHN SMITH"));
    book.put(2, customer("JONES", "MARY JONES"));
    book.put(4, customer("SMYTHE", "ANNA SMYTHE"));
    EXPECT_EQ(book.find("sm", 0), 1);
    EXPECT_EQ(book.find("sm", 1), 4);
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
    EXPECT_FALSE(dir.exists("CUST3"));
    book.put(1, customer("ACME"));
    book.save(data, "CUST3");
    EXPECT_EQ(dir.read("CUST3"), bytes_of(customer("ACME")));
}

TEST(AddrcdRecordBook, RecordFileNames) {
    EXPECT_EQ(record_file_number("CUST1"), 1);
    EXPECT_EQ(record_file_number("cust5"), 5);
    for (const char* bad : {"CUST0", "CUST6", "CUST", "CUST12", "CUSTA", "1", "DUST1"}) {
        EXPECT_EQ(record_file_number(bad), std::nullopt) << bad;
    }
    EXPECT_EQ(record_file_for(4), "CUST4");
}

}  // namespace
}  // namespace quirva::addrcd
