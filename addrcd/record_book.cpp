/*
 * Keeps a record file as one string of fixed-size records, addressed by number from 1. load fills
 * the string, put and empty change it in place, and save hands the whole of it to the data
 * directory. The searches and is_free read through record, so a short last record and one past the
 * end look alike to them. The file length noted by load stays with the book, because save decides
 * by it whether writing back would lose records.
 */
#include "addrcd/record_book.hpp"

#include <algorithm>
#include <cstring>
#include <map>

#include "addrcd/field_rules.hpp"
#include "platform/error.hpp"

namespace quirva::addrcd {

std::string record_file_for(int number) {
    return "CUST" + std::to_string(number);
}

std::optional<int> record_file_number(std::string_view name) {
    if (name.size() != 5) return std::nullopt;
    for (std::size_t i = 0; i < 4; ++i) {
        char c = name[i];
        // Folds a to z by their distance of 32 in ASCII, so "cust3" gives 3 just as "CUST3" does.
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
        if (c != "CUST"[i]) return std::nullopt;
    }
    if (name[4] < '1' || name[4] > '5') return std::nullopt;
    return name[4] - '0';
}

RecordBook RecordBook::load(const DataDirectory& dir, std::string_view name) {
    // Anything by that name that is not a readable file (a directory, say) is reported by
    // the read, so that it is never taken for an empty file and replaced.
    if (dir.status(name).kind == FileStatus::Kind::missing) return RecordBook{};
    DataDirectory::Start start =
        dir.read_start(name, static_cast<std::size_t>(highest_record_number) * record_size);
    RecordBook book(std::move(start.bytes));
    book.file_size_ = start.size;
    return book;
}

void RecordBook::save(const DataDirectory& dir, std::string_view name) const {
    if (cut_short()) {
        throw BasicError{error_number::permission_denied,
                         dir.path(name).string() + " holds more than " +
                             std::to_string(highest_record_number) + " records"};
    }
    dir.replace(name, bytes_);
}

long RecordBook::record_count() const {
    // Rounds up: with records of 127 bytes, 130 bytes give (130 + 126) / 127 = 2 records, and an
    // empty book gives 0.
    return static_cast<long>((bytes_.size() + record_size - 1) / record_size);
}

AddressRecord RecordBook::record(long number) const {
    // Starts as zero bytes, and the copy below overwrites only what the book holds: of a 130-byte
    // book, record 2 gets 3 bytes and keeps 124 zeros.
    RecordFile::Record raw{};
    if (number >= 1) {
        std::size_t offset = static_cast<std::size_t>(number - 1) * record_size;
        if (offset < bytes_.size()) {
            std::size_t n = std::min(record_size, bytes_.size() - offset);
            std::memcpy(raw.data(), bytes_.data() + offset, n);
        }
    }
    return AddressRecord::from_bytes(raw);
}

bool RecordBook::is_free(long number) const {
    // The namespace must be named, since this member hides the free function of the same name.
    return addrcd::is_free(record(number));
}

std::optional<long> RecordBook::first_free(long highest) const {
    for (long n = 1; n <= highest; ++n) {
        if (n > record_count() || is_free(n)) return n;
    }
    return std::nullopt;
}

void RecordBook::put(long number, const AddressRecord& record) {
    if (number < 1) return;
    // Has to come before the growth with spaces, or the tail of a short last record would turn
    // from zero bytes into spaces. Putting record 4 into 130 bytes fills up to 254 with zeros,
    // then up to 508 with spaces.
    if (bytes_.size() % record_size != 0) {
        bytes_.resize(static_cast<std::size_t>(record_count()) * record_size, '\0');
    }
    std::size_t offset = static_cast<std::size_t>(number - 1) * record_size;
    if (bytes_.size() < offset + record_size) bytes_.resize(offset + record_size, ' ');
    RecordFile::Record raw = record.to_bytes();
    std::memcpy(bytes_.data() + offset, raw.data(), record_size);
}

void RecordBook::empty(long number) {
    if (number < 1 || number > record_count()) return;
    put(number, empty_record());
}

std::optional<long> RecordBook::find(std::string_view text, long after) const {
    long count = record_count();
    if (count == 0) return std::nullopt;
    if (after < 0 || after > count) after = 0;
    for (long step = 1; step <= count; ++step) {
        // Goes round once and tries `after` itself last: with 5 records and `after` 3 the order is
        // 4, 5, 1, 2, 3.
        long n = (after + step - 1) % count + 1;
        AddressRecord r = record(n);
        if (starts_with_folded(r.code, text) || starts_with_folded(r.name, text)) return n;
    }
    return std::nullopt;
}

std::vector<long> RecordBook::numbers_with_code(std::string_view code, long except) const {
    std::vector<long> numbers;
    if (is_blank(code)) return numbers;
    std::string key = trim_padding(code);
    for (long n = 1; n <= record_count(); ++n) {
        if (n != except && trim_padding(record(n).code) == key) numbers.push_back(n);
    }
    return numbers;
}

std::vector<RecordBook::SharedCode> RecordBook::shared_codes() const {
    std::map<std::string, std::vector<long>> by_code;
    // The map sorts by code, so the order of first appearance has to be kept beside it.
    std::vector<std::string> order;  // codes in the order of their first record
    for (long n = 1; n <= record_count(); ++n) {
        std::string code = record(n).code;
        if (is_blank(code)) continue;
        std::vector<long>& numbers = by_code[trim_padding(code)];
        if (numbers.empty()) order.push_back(trim_padding(code));
        numbers.push_back(n);
    }
    std::vector<SharedCode> shared;
    for (const std::string& code : order) {
        if (by_code[code].size() > 1) shared.push_back({code, by_code[code]});
    }
    return shared;
}

}  // namespace quirva::addrcd
