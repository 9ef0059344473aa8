#pragma once
// One address record file held whole in memory while it is changed: read from the data
// directory, changed record by record, and written back whole through a temporary file, so
// that a crash or a full disk leaves the old file as it was.
#include <optional>
#include <string>
#include <string_view>

#include "platform/files.hpp"
#include "core/address_record.hpp"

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
    // The file as it is now; a missing file is an empty book (nothing is created).
    static RecordBook load(const DataDirectory& dir, std::string_view name);
    // Replaces the file whole (temporary file, then rename).
    void save(const DataDirectory& dir, std::string_view name) const;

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

    const std::string& bytes() const { return bytes_; }

private:
    std::string bytes_;
};

}  // namespace quirva::addrcd
