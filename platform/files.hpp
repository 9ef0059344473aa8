#pragma once
// The data files of one data directory: names found whatever their case, the value reader
// for sequential files, atomic replacement of files the program writes (one file, or several
// that change together), and the random-access record files.
#include <array>
#include <cstdint>
#include "platform/path.hpp"
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quirva {

// The whole of a file outside the data directory (a CSV file, a key script): 53 when it is
// missing, other failures their own numbers.
std::string read_file(const std::filesystem::path& file);
// Writes a file outside the data directory whole (a screen dump); false when it failed.
bool write_file(const std::filesystem::path& file, std::string_view content);

// Copies what `from` holds into the existing directory `to`: each file's bytes as they are
// (written to disk before this returns), subdirectories with what they hold. Names of
// `from` itself listed in `leave_out` are left out; links and anything else that is no file
// or directory are neither followed nor copied, and their names (relative to `from`) are
// returned. Failures raise BasicError naming the file.
std::vector<std::string> copy_directory_contents(const Path& from, const Path& to,
                                                 const std::vector<std::string>& leave_out);
// What stands at a place a copy is to go to; a link counts as taken, whatever it leads to.
enum class PlaceState { missing, empty_directory, taken };
PlaceState place_state(const Path& place);
// Whether `inner` is `outer` or lies inside it, links followed as far as they exist.
bool lies_inside(const Path& inner, const Path& outer);
// Takes away what `dir` holds and, with `itself`, `dir` too, as far as it can.
void remove_contents(const Path& dir, bool itself);
// The files under `dir`, those of its subdirectories included.
long count_files(const Path& dir);
// Whether `dir` is a directory (a link to one too).
bool directory_exists(const Path& dir);
// Creates `dir` and the directories above it that are missing; a failure raises its error
// number, naming the path.
void make_directories(const Path& dir);

// The lines of a small file of the program's own (the lock file, the commit file), each cut
// at its first `separator` into a name and a value; lines without one are left out.
std::vector<std::pair<std::string, std::string>> named_lines(std::string_view text, char separator);

// Run before every durable write of the program's files (a replacement, a journal commit):
// the directory lock sets it while it is held, to stop a write when its lock file is gone
// (a BasicError is raised, nothing is written). None by default.
void set_durable_write_check(void (*check)());
void check_before_durable_write();

// What a name of the data directory is.
struct FileStatus {
    enum class Kind { missing, regular, other };
    Kind kind = Kind::missing;
    std::uintmax_t size = 0;  // bytes, for a regular file
    std::string what;         // for another kind: "a directory", "a FIFO", ...
};

// A failure that tests make a data directory raise, to show how the program meets a disk
// that fails: the first `step` on the file `name` fails with the errno value `err`.
struct FileFault {
    enum class Step { read, write, sync, rename };
    std::string name;  // as the program names the file (SETUP2.DAT)
    Step step = Step::write;
    int err = 0;
};

// The file that makes several replacements one: while it exists, a change of several files
// was started and not finished, and the next start finishes it.
inline constexpr const char* commit_file_name = "QUIRVA.CMT";

class DataDirectory {
public:
    explicit DataDirectory(std::filesystem::path dir) : dir_(std::move(dir)) {}
    const std::filesystem::path& dir() const { return dir_; }

    // The name under which the file `name` is found: the name itself when anything has it,
    // else the one name of the directory that is the same ignoring case (a DOS copy often
    // arrives in lower case), else `name` (a file still to be created). Two names that match
    // raise 64, naming both.
    std::string actual_name(std::string_view name) const;
    std::filesystem::path path(std::string_view name) const { return dir_ / actual_name(name); }
    bool exists(std::string_view name) const;
    FileStatus status(std::string_view name) const;

    // The whole file; a missing file raises 53, anything but a regular file 53 too (read
    // without waiting, so that a FIFO by that name never blocks), other failures their own
    // numbers. At most `max_bytes` are read.
    std::string read_all(std::string_view name, std::size_t max_bytes = SIZE_MAX) const;
    // As status, but a symbolic link is not followed: it is `other`, "a symbolic link".
    FileStatus link_status(std::string_view name) const;
    // The file `from` of the directory under the name `to` (a link moves as a link);
    // failures raise their error numbers, naming the file.
    void rename(std::string_view from, std::string_view to) const;
    // A copy of the regular file `from` as `to`, replacing any file `to`.
    void copy(std::string_view from, std::string_view to) const;
    // Removes `name` when anything but a directory stands there; nothing when nothing does.
    void remove(std::string_view name) const;
    // The start of a file that may be far longer than its format reaches: at most
    // `max_bytes` of it, and its whole length.
    struct Start {
        std::string bytes;
        std::uintmax_t size = 0;
    };
    Start read_start(std::string_view name, std::size_t max_bytes) const;
    // An open descriptor of the regular file `name` for reading, refused as above. The
    // caller closes it.
    int open_for_reading(std::string_view name, std::uintmax_t* size = nullptr) const;

    // Replace the file whole: written to a temporary file beside it, flushed to disk and
    // renamed over the old one, so a failure leaves the old file as it was. A file found
    // under another case is written back under that name; a file that is a symbolic link
    // is replaced at the link's target, the link staying a link. The file keeps its
    // permissions, never the set-user-ID and set-group-ID bits.
    void replace(std::string_view name, std::string_view content) const;
    // As replace, but nothing is synced: a program killed at any moment leaves the old file
    // or the new one whole, and the system writes it out in its own time. For a change that
    // is kept durably elsewhere first, and made durable here later (the document number of
    // a series: the journal's entry keeps it; the series' end saves SETUP2.DAT durably).
    void replace_following(std::string_view name, std::string_view content) const;
    // Several files that belong together, replaced all or none: each is written to its
    // temporary file first, then the commit file names them all, then they are renamed, then
    // the commit file goes. A crash after the commit file was written is finished by
    // complete_pending_commit at the next start.
    void replace_together(const std::vector<std::pair<std::string, std::string>>& files) const;

    // Start-up work, done with the directory lock held. Finishes a change of several files
    // that a crash interrupted; true when there was one.
    bool complete_pending_commit() const;
    // Removes the temporary files that a crash left behind; the names removed.
    std::vector<std::string> remove_stale_temporaries() const;
    // The files of a change left half done, for a report; empty when there is none.
    std::vector<std::string> pending_commit() const;
    // The temporary files that a crash left behind, for a report.
    std::vector<std::string> stale_temporaries() const;

    // For tests: the next operation matching `fault` fails. Copies of this directory share
    // the faults.
    void inject_fault(FileFault fault) const;
    // The errno value an injected fault gives for this step of `name`, or 0; the fault is
    // then used up.
    int injected(std::string_view name, FileFault::Step step) const;

private:
    void replace_one(std::string_view name, std::string_view content, bool sync) const;
    std::filesystem::path dir_;
    std::shared_ptr<std::vector<FileFault>> faults_ = std::make_shared<std::vector<FileFault>>();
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

// Reads one value at a time from a sequential data file.
//
// Values: leading spaces are skipped; a value that starts with a double quote is the text up
// to the next double quote (spaces and tabs after it are passed over, and anything else there
// starts the next value);
// otherwise the value ends at a comma or a line end (CR LF, CR or LF), trailing spaces kept.
// The comma or line end that ends a value is consumed. At most 255 characters are kept of a
// value; the rest of it up to its end is passed over. A Ctrl-Z byte ends the file, as on DOS.
//
// A file is read piece by piece as the values are taken, so a reader never holds more than
// a piece of it: a file far longer than its format reaches costs no memory, and nothing past
// the last value asked for is read.
class ValueReader {
public:
    static constexpr std::size_t max_value_length = 255;
    explicit ValueReader(std::string content, std::string name = {});
    static ValueReader open(const DataDirectory& dir, std::string_view name);
    ValueReader(ValueReader&& other) noexcept;
    ValueReader& operator=(ValueReader&&) = delete;
    ValueReader(const ValueReader&) = delete;
    ~ValueReader();

    // The next text value; raises 62 when the file has no more.
    std::string read_value();
    // The next number: like a value but it also ends at a space; its numeric value.
    double read_number();
    // The next whole line, commas and quotes included; raises 62 at the end.
    std::string read_line();
    // No value left (only spaces and line ends remain, or nothing).
    bool at_end();
    // True when nothing at all is left to read, not even an empty line.
    bool at_end_of_bytes() { return peek() < 0; }
    const std::string& name() const { return name_; }
    // The line (from 1) where the next value starts.
    std::size_t line_number() const { return line_; }

private:
    // The byte `ahead` places from the reading position, or -1 past the end of the file.
    int peek(std::size_t ahead = 0);
    void advance();
    bool at_line_end();
    void skip_line_end();
    [[noreturn]] void past_end() const;
    // Reads the next piece of the file; false at its end.
    bool fill();

    std::string buffer_;
    std::size_t pos_ = 0;
    std::string name_;
    std::size_t line_ = 1;
    int fd_ = -1;
    bool ended_ = false;     // nothing more comes into the buffer
    std::string file_;       // the name in the directory, for errors
    std::size_t piece_ = 0;  // bytes a read asks for: a small file's size and one more
};

// An address record file: fixed records of 127 bytes, opened for reading only. A missing
// file is created empty. Records past the end read as zero bytes, without reading.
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
    // The same record's 127 bytes where they are held, without a copy: valid until the next
    // read or view of this file (a pass over a thousand records reads them in place).
    const std::uint8_t* view(long number) const;
    // How many whole records the file holds now.
    long record_count() const;
    const std::string& name() const { return name_; }
    // How many times the file has been read from (for the tests of what a pass costs).
    long reads() const { return reads_; }

private:
    // Records are read ahead in windows of whole records, so that a pass over a file costs a
    // few reads, not one a record. A window lives as long as this opening of the file.
    static constexpr std::size_t window_records = 512;
    int fd_ = -1;
    std::string name_;
    std::string file_;         // the name in the directory, for errors
    std::uintmax_t size_ = 0;  // bytes, when opened: nothing of this opening lies past it
    mutable std::vector<std::uint8_t> window_;
    mutable long window_first_ = 0;  // record number of the window's first record; 0: none
    mutable Record short_record_{};  // a record past the end, or cut short, as zero bytes
    mutable long reads_ = 0;
};

}  // namespace quirva
