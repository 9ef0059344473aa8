#pragma once
// One address record file held whole in memory while it is changed: read from the data
// directory, changed record by record, and written back whole through a temporary file, so
// that a crash or a full disk leaves the old file as it was.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "addrcd/field_rules.hpp"
#include "core/address_record.hpp"
#include "platform/files.hpp"

namespace quirva::addrcd {

// "CUST1" to "CUST5" for 1 to 5.
std::string record_file_for(int number);
// The number 1 to 5 of a record file name (CUST1 ... CUST5, either case), nullopt for
// anything else.
std::optional<int> record_file_number(std::string_view name);

class RecordBook {
public:
    static constexpr std::size_t record_size = RecordFile::record_size;

    RecordBook() = default;
    explicit RecordBook(std::string bytes) : bytes_(std::move(bytes)) {}
    // The file as it is now, as far as record 1000 (the highest this program writes); a
    // missing file is an empty book (nothing is created). A file longer than that is read
    // only so far, and cut_short() tells.
    static RecordBook load(const DataDirectory& dir, std::string_view name);
    // Replaces the file whole (temporary file, then rename). A book read from a longer file
    // is never saved, since that would drop the records past 1000: raises 70.
    void save(const DataDirectory& dir, std::string_view name) const;
    // The length of the file it was read from, when that is more than was read.
    bool cut_short() const { return file_size_ > bytes_.size(); }
    std::uintmax_t file_size() const { return file_size_; }

    // Records in the file, a last record cut short counted as one.
    long record_count() const;
    // Record n from 1; past the end, and the missing bytes of a short last record, read as
    // zero bytes, as the billing program reads them.
    AddressRecord record(long number) const;
    // Whether record n holds nothing (a record past the end holds nothing).
    bool is_free(long number) const;
    // The first free record number from 1 to `highest`, nullopt when there is none.
    std::optional<long> first_free(long highest) const;

    // Writes record n (fields cut or padded to their widths). Past the end the file grows:
    // a short last record is completed with zero bytes, as it has always been read, and the
    // records between become empty records of spaces.
    void put(long number, const AddressRecord& record);
    // Record n becomes an empty record: a code of 18 spaces and spaces in every field. A
    // record past the end is left alone (it is empty already).
    void empty(long number);

    // The first record after `after` (wrapping round to 1) whose code or name starts with
    // `text`, case left aside; nullopt when none does.
    std::optional<long> find(std::string_view text, long after) const;

    // The records other than `except` whose code is `code`, padding left aside, in number
    // order. A blank code is no customer's, so it has none.
    std::vector<long> numbers_with_code(std::string_view code, long except = 0) const;
    // Each code that more than one record holds, with those records in number order.
    struct SharedCode {
        std::string code;  // without its padding
        std::vector<long> numbers;
    };
    std::vector<SharedCode> shared_codes() const;

    const std::string& bytes() const { return bytes_; }

private:
    std::string bytes_;
    std::uintmax_t file_size_ = 0;
};

}  // namespace quirva::addrcd
