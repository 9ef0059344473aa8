#pragma once
// The data files of one data directory: the value reader for sequential files, atomic
// replacement of files the program writes, and the random-access record files.
#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace quirva {

// The whole of a file outside the data directory (a CSV file, a key script): 53 when it is
// missing, other failures their own numbers.
std::string read_file(const std::filesystem::path& file);
// Writes a file outside the data directory whole (a screen dump); false when it failed.
bool write_file(const std::filesystem::path& file, std::string_view content);

// What a name of the data directory is.
struct FileStatus {
    enum class Kind { missing, regular, other };
    Kind kind = Kind::missing;
    std::uintmax_t size = 0;  // bytes, for a regular file
};

class DataDirectory {
public:
    explicit DataDirectory(std::filesystem::path dir) : dir_(std::move(dir)) {}
    const std::filesystem::path& dir() const { return dir_; }
    std::filesystem::path path(std::string_view name) const { return dir_ / std::string(name); }
    bool exists(std::string_view name) const;
    FileStatus status(std::string_view name) const;
    // The whole file; a missing file raises 53, other failures their own numbers.
    std::string read_all(std::string_view name) const;
    // Replace the file whole: written to a temporary file in the same directory, flushed to
    // disk and renamed over the old one, so a failure leaves the old file as it was.
    void replace(std::string_view name, std::string_view content) const;

    // The start of a file that may be far longer than its format reaches: at most
    // `max_bytes` of it, and its whole length. Only a regular file is read; anything else
    // by that name (a directory, a FIFO, a device) is refused with 57 at once, without
    // waiting on it. A missing file raises 53.
    struct Start {
        std::string bytes;
        std::uintmax_t size = 0;
    };
    Start read_start(std::string_view name, std::size_t max_bytes) const;

private:
    std::filesystem::path dir_;
};

// A file named on the command line (a CSV to import), read piece by piece so that its size
// costs no memory. A regular file or a pipe is read; a directory or a device is refused
// when opened, with 57 and the reason in the detail.
class InputFile {
public:
    explicit InputFile(const std::filesystem::path& path);
    ~InputFile();
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    // Up to `size` bytes into `buffer`; 0 at the end of the file.
    std::size_t read(char* buffer, std::size_t size);

private:
    int fd_ = -1;
    std::string name_;
};

// Reads one value at a time from a sequential data file's bytes.
//
// Values: leading spaces are skipped; a value that starts with a double quote is the text up
// to the next double quote (spaces and tabs after it are passed over, and anything else there
// starts the next value);
// otherwise the value ends at a comma or a line end (CR LF, CR or LF), trailing spaces kept.
// The comma or line end that ends a value is consumed. At most 255 characters are kept of a
// value; the rest of it up to its end is passed over. A Ctrl-Z byte ends the file, as on DOS.
class ValueReader {
public:
    static constexpr std::size_t max_value_length = 255;
    explicit ValueReader(std::string content, std::string name = {});
    static ValueReader open(const DataDirectory& dir, std::string_view name);

    // The next text value; raises 62 when the file has no more.
    std::string read_value();
    // The next number: like a value but it also ends at a space; its numeric value.
    double read_number();
    // The next whole line, commas and quotes included; raises 62 at the end.
    std::string read_line();
    // No value left (only spaces and line ends remain, or nothing).
    bool at_end() const;
    // True when nothing at all is left to read, not even an empty line.
    bool at_end_of_bytes() const { return pos_ >= end_; }
    const std::string& name() const { return name_; }
    // The line (from 1) where the next value starts.
    std::size_t line_number() const;

private:
    void skip_line_end();
    bool at_line_end() const;
    std::string content_;
    std::string name_;
    std::size_t pos_ = 0;
    std::size_t end_ = 0;
};

// An address record file: fixed records of 127 bytes, opened for reading only. A missing
// file is created empty. Records past the end read as zero bytes.
class RecordFile {
public:
    static constexpr std::size_t record_size = 127;
    static constexpr long highest_record_number = 32767;
    using Record = std::array<std::uint8_t, record_size>;

    RecordFile(const DataDirectory& dir, std::string_view name);
    ~RecordFile();
    RecordFile(const RecordFile&) = delete;
    RecordFile& operator=(const RecordFile&) = delete;

    // Record n from 1; below 1 raises 63, above 32767 raises 6 (overflow).
    Record read(long number) const;
    // How many whole records the file holds now.
    long record_count() const;
    const std::string& name() const { return name_; }

private:
    // Records are read ahead in windows of whole records, so that a pass over a file costs a
    // few reads, not one a record. A window lives as long as this opening of the file.
    static constexpr std::size_t window_records = 512;
    int fd_ = -1;
    std::string name_;
    mutable std::vector<std::uint8_t> window_;
    mutable long window_first_ = 0;  // record number of the window's first record; 0: none
};

}  // namespace quirva
