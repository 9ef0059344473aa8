/*
 * Does the file work of a data directory on POSIX calls: names are found whatever their case, and
 * a file is replaced by renaming a finished temporary over it. A change of several files is
 * recorded in a commit file, from which an interrupted change is finished later; temporaries that
 * no commit file lists can then be cleared away. Replacing first runs one process-wide check,
 * which can stop it by throwing. The value reader and the record reader both get their descriptors
 * from open_for_reading and keep their own buffers. Most failed system calls end in fail(), which
 * turns errno into a BasicError.
 */
#include "platform/files.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <vector>

#include "basic/numbers.hpp"
#include "platform/error.hpp"

namespace quirva {

// Several causes share one number: ENOSPC, a quota reached and a file grown too big all give 61.
// An errno not listed, such as EIO or ELOOP, comes out as 57.
int error_number_for_errno(int err) {
    switch (err) {
        case ENOENT:
        case ENOTDIR:
            return error_number::file_not_found;
        case ENOSPC:
        case EDQUOT:
        case EFBIG:
            return error_number::disk_full;
        case EACCES:
        case EPERM:
        case EROFS:
        case ETXTBSY:
            return error_number::permission_denied;
        case ENXIO:
        case ENODEV:
        case ENOMEDIUM:
            return error_number::disk_not_ready;
        default:
            return error_number::device_io_error;
    }
}

namespace {

namespace fs = std::filesystem;

// Takes the errno value as an argument, because a close or unlink done on the way out may
// overwrite errno; callers that clean up first copy it beforehand.
[[noreturn]] void fail(int err, const std::string& what, const std::string& file = {}) {
    throw BasicError{error_number_for_errno(err), what + ": " + std::strerror(err), file};
}

// One write may take fewer bytes than offered, so it goes on from where the last one stopped.
// After false, errno is still that of the failed write, and part of the data may be in the file.
bool write_all(int fd, std::string_view data) {
    std::size_t done = 0;
    while (done < data.size()) {
        ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Folds the ASCII letters alone, whatever the locale; bytes above 127 stay as they are and must
// match exactly.
char upper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

bool same_ignoring_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (upper(a[i]) != upper(b[i])) return false;
    }
    return true;
}

// A directory that cannot be opened gives an empty list, not an error. The names are sorted
// because readdir returns them in no fixed order, and results and messages built from them should
// not vary.
std::vector<std::string> directory_entries(const fs::path& dir) {
    std::vector<std::string> names;
    DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
    if (d == nullptr) return names;
    while (dirent* entry = ::readdir(d)) {
        std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(std::move(name));
    }
    ::closedir(d);
    std::sort(names.begin(), names.end());
    return names;
}

// Looks at the name itself, not through a link, so a link whose target is gone still counts as
// there.
bool lexists(const fs::path& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

// Completes messages such as "it is a directory, not a data file". It is meant for modes already
// known not to be regular, since a regular one would fall through to the last text.
const char* kind_of(mode_t mode) {
    if (S_ISDIR(mode)) return "a directory";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISSOCK(mode)) return "a socket";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    return "not a regular file";
}

// The file that a save of `link` writes: the link's final target when it is a symbolic
// link (followed through further links), else `link` itself.
fs::path save_target(const fs::path& link) {
    // Saving through the link's final target keeps the link itself: a rename onto the link's own
    // name would put a plain file in its place.
    fs::path target = link;
    // Links that lead in a circle would never end; after 40 of them the save fails with ELOOP.
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st {};
        // A name with nothing behind it is returned as well, so a save can create the file there.
        if (::lstat(target.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return target;
        std::error_code ec;
        fs::path next = fs::read_symlink(target, ec);
        if (ec) fail(ec.value(), target.string());
        // A relative link counts from the directory it stands in: /data/UNIT.DAT leading to
        // ../shared/UNIT.DAT becomes /data/../shared/UNIT.DAT.
        target = next.is_absolute() ? next : target.parent_path() / next;
    }
    fail(ELOOP, link.string());
}

// A rename or removal survives a system crash for certain once the directory holding the name is
// flushed too. Failures are passed over, since by then the change itself is done.
void sync_directory(const fs::path& dir) {
    int dir_fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir_fd >= 0) {
        ::fsync(dir_fd);
        ::close(dir_fd);
    }
}

// A temporary file of the program: the name of the file it replaces, ".tmp" and six letters
// or digits.
constexpr std::string_view temp_mark = ".tmp";
constexpr std::size_t temp_letters = 6;

// Gives the name of the file a temporary stands for. "DESC.DAT.tmpa1B2c3" has 18 characters, so
// the mark is looked for at 18 - 6 - 4 = 8 and the result is "DESC.DAT".
std::optional<std::string> replaced_by_temporary(std::string_view name) {
    // Exactly ten characters would leave no file name before the mark, so such a name is no
    // temporary either.
    if (name.size() <= temp_mark.size() + temp_letters) return std::nullopt;
    std::size_t mark = name.size() - temp_letters - temp_mark.size();
    if (name.substr(mark, temp_mark.size()) != temp_mark) return std::nullopt;
    for (char c : name.substr(mark + temp_mark.size())) {
        bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (!letter) return std::nullopt;
    }
    return std::string(name.substr(0, mark));
}

// The files this program replaces, whose temporaries a crash may leave.
constexpr std::array<const char*, 12> written_file_names = {
    "SETUP2.DAT", "DESC.DAT", "UNIT.DAT", "PRTC2.DAT", "INST.DAT", "CUST1",
    "CUST2",      "CUST3",    "CUST4",    "CUST5",     "ORDER2",   commit_file_name};

// A temporary file written in full and flushed, still under its temporary name.
struct Written {
    // Both names are kept because they can differ in case: injected faults are looked up by the
    // first, messages and the commit file use the second.
    std::string name;  // as the program names the file
    std::string file;  // the name in the directory
    fs::path target;   // where it goes (a link's target)
    fs::path temp;
};

}  // namespace

// Finds the name under which a file stands in the directory. The exact spelling wins, even beside
// others that differ in case, and the directory is searched only without it. With no match the
// name comes back as given, so a new file gets that spelling.
std::string DataDirectory::actual_name(std::string_view name) const {
    std::string exact(name);
    if (exact.empty() || lexists(dir_ / exact)) return exact;
    std::vector<std::string> matches;
    for (std::string& entry : directory_entries(dir_)) {
        if (same_ignoring_case(entry, name)) matches.push_back(std::move(entry));
    }
    if (matches.size() == 1) return matches.front();
    // Choosing one of two candidates could read or overwrite the wrong file, so the user has to
    // decide.
    if (matches.size() > 1) {
        throw BasicError{error_number::bad_file_name,
                         (dir_ / matches[0]).string() + " and " + matches[1] + " are both " +
                             exact + " (the same name in another case); " +
                             "rename or remove one of them",
                         exact};
    }
    return exact;
}

bool DataDirectory::exists(std::string_view name) const {
    return status(name).kind == FileStatus::Kind::regular;
}

// Looks through links, so a link to a regular file counts as regular, with the target's size. The
// name is first matched whatever its case, which can raise the error for two matching names.
FileStatus DataDirectory::status(std::string_view name) const {
    fs::path where = path(name);
    struct stat st {};
    if (::stat(where.c_str(), &st) != 0) {
        // A dangling link is something by that name all the same.
        if (lexists(where)) return {FileStatus::Kind::other, 0, "a link to nothing"};
        // Neither the target nor the name itself is there.
        return {};
    }
    if (!S_ISREG(st.st_mode)) return {FileStatus::Kind::other, 0, kind_of(st.st_mode)};
    return {FileStatus::Kind::regular, static_cast<std::uintmax_t>(st.st_size), {}};
}

// Unlike status(), takes the name exactly as spelled and does not follow a link, so it tells what
// stands at that very name.
FileStatus DataDirectory::link_status(std::string_view name) const {
    fs::path where = dir_ / std::string(name);
    struct stat st {};
    if (::lstat(where.c_str(), &st) != 0) return {};
    if (S_ISLNK(st.st_mode)) return {FileStatus::Kind::other, 0, "a symbolic link"};
    if (!S_ISREG(st.st_mode)) return {FileStatus::Kind::other, 0, kind_of(st.st_mode)};
    return {FileStatus::Kind::regular, static_cast<std::uintmax_t>(st.st_size), {}};
}

// Both names are used exactly as given, without the search for another case. A file already at the
// new name is replaced in the same step.
void DataDirectory::rename(std::string_view from, std::string_view to) const {
    fs::path a = dir_ / std::string(from), b = dir_ / std::string(to);
    if (::rename(a.c_str(), b.c_str()) != 0) fail(errno, a.string(), std::string(from));
    sync_directory(dir_);
}

// Writes straight into the destination, with no temporary and no flush, unlike the replace
// functions. Names are used as spelled.
void DataDirectory::copy(std::string_view from, std::string_view to) const {
    std::error_code ec;
    fs::copy_file(dir_ / std::string(from), dir_ / std::string(to),
                  fs::copy_options::overwrite_existing, ec);
    if (ec) fail(ec.value(), (dir_ / std::string(from)).string(), std::string(from));
}

// A file that is not there counts as removed. A directory is left standing without an error, and
// of a link the link goes, not its target.
void DataDirectory::remove(std::string_view name) const {
    fs::path where = dir_ / std::string(name);
    if (::unlink(where.c_str()) != 0 && errno != ENOENT && errno != EISDIR) {
        fail(errno, where.string(), std::string(name));
    }
}

// Queues a failure for injected() to hand out at the named step, so that error paths can be run
// without a failing disk.
void DataDirectory::inject_fault(FileFault fault) const {
    faults_->push_back(std::move(fault));
}

// Hands out the first queued failure for this file and step, or 0 for none. Each is used up by one
// call: two equal entries fail two attempts, and the third goes through.
int DataDirectory::injected(std::string_view name, FileFault::Step step) const {
    for (auto it = faults_->begin(); it != faults_->end(); ++it) {
        if (it->step == step && same_ignoring_case(it->name, name)) {
            // Copied out first, because erase() ends the life of the entry the iterator points at.
            int err = it->err;
            faults_->erase(it);
            return err;
        }
    }
    return 0;
}

// The caller owns the descriptor returned and must close it. The kind and size come from the open
// descriptor, not from the name, so they belong to the very file that will be read even if the
// name is replaced meanwhile. The size pointer may be null.
int DataDirectory::open_for_reading(std::string_view name, std::uintmax_t* size) const {
    std::string file = actual_name(name);
    std::string where = (dir_ / file).string();
    // Without waiting: a FIFO by that name is seen for what it is instead of blocking until
    // something writes to it.
    int fd = ::open(where.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) fail(errno, where, file);
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        int err = errno;
        ::close(fd);
        fail(err, where, file);
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        throw BasicError{error_number::file_not_found,
                         where + ": it is " + kind_of(st.st_mode) + ", not a data file", file};
    }
    // O_NONBLOCK was wanted for the opening alone; whoever gets the descriptor reads in the
    // ordinary way.
    int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    if (size != nullptr) *size = static_cast<std::uintmax_t>(st.st_size);
    return fd;
}

// Returns the first bytes together with the size of the whole file, so a caller can tell that
// there is more: from a file of 100000 bytes with a limit of 65536, size is 100000 and bytes holds
// 65536.
DataDirectory::Start DataDirectory::read_start(std::string_view name, std::size_t max_bytes) const {
    Start start;
    int fd = open_for_reading(name, &start.size);
    std::string file = actual_name(name);
    start.bytes.resize(static_cast<std::size_t>(
        std::min<std::uintmax_t>(start.size, static_cast<std::uintmax_t>(max_bytes))));
    std::size_t got = 0;
    while (got < start.bytes.size()) {
        // Asked before each pread, so several queued read failures take effect one after another.
        int err = injected(name, FileFault::Step::read);
        ssize_t n = err != 0 ? -1
                             : ::pread(fd, start.bytes.data() + got, start.bytes.size() - got,
                                       static_cast<off_t>(got));
        // An injected failure is put into errno and then goes the way of a real one; an injected
        // EINTR is thus retried, and the retry no longer finds it.
        if (err != 0) errno = err;
        if (n < 0) {
            if (errno == EINTR) continue;
            err = errno;
            ::close(fd);
            fail(err, (dir_ / file).string(), file);
        }
        if (n == 0) break;  // shortened since it was opened
        got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    // Cuts off the zero bytes that resize put where the file turned out shorter than its size at
    // opening.
    start.bytes.resize(got);
    return start;
}

// A longer file is cut at the limit without a sign of it; read_start also gives the full size.
std::string DataDirectory::read_all(std::string_view name, std::size_t max_bytes) const {
    return read_start(name, max_bytes).bytes;
}

// A link to a directory counts, and a path that cannot be examined is reported as no directory.
bool directory_exists(const Path& dir) {
    std::error_code ec;
    return fs::is_directory(dir, ec);
}

// Makes missing parents too; a directory already there is no error. The error's file field stays
// empty, as the path is no file of the data directory.
void make_directories(const Path& dir) {
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec) throw BasicError{error_number_for_errno(ec.value()), dir.string() + ": " + ec.message()};
}

// Reports failure by its result, without an exception. It empties the file and writes in place, so
// after false the file may be empty or cut short; content that must survive a failed write goes
// through DataDirectory::replace instead.
bool write_file(const std::filesystem::path& file, std::string_view content) {
    int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    bool ok = true;
    while (!content.empty() && ok) {
        ssize_t n = ::write(fd, content.data(), content.size());
        if (n < 0 && errno == EINTR) continue;
        // A write that takes nothing counts as failed too, or the loop could go on for ever.
        ok = n > 0;
        if (ok) content.remove_prefix(static_cast<std::size_t>(n));
    }
    // The close stands first so that it is done in either case; some file systems report a failed
    // write only there.
    return ::close(fd) == 0 && ok;
}

namespace {

// One file's bytes to a new file, synced; its permissions and modification time go along.
void copy_one_file(const std::filesystem::path& from, const std::filesystem::path& to) {
    // The caller saw a regular file here; with O_NOFOLLOW a link put in its place since then makes
    // the opening fail instead of being followed.
    int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (in < 0) fail(errno, from.string(), from.filename().string());
    struct stat st {};
    ::fstat(in, &st);
    // O_EXCL makes the copy fail when the name is taken, so nothing in the destination is
    // overwritten. The mode given here is still reduced by the process's umask.
    int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW,
                     st.st_mode & 07777);
    if (out < 0) {
        int err = errno;
        ::close(in);
        fail(err, to.string(), to.filename().string());
    }
    // Ends by throwing through fail(), so the code after a call is not reached. The errno value is
    // passed by value and so is read before the closes can change it.
    auto give_up = [&](int err, const std::filesystem::path& which) {
        ::close(in);
        ::close(out);
        fail(err, which.string(), which.filename().string());
    };
    char buffer[65536];
    for (;;) {
        ssize_t n = ::read(in, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) give_up(errno, from);
        if (n == 0) break;
        const char* p = buffer;
        auto left = static_cast<std::size_t>(n);
        // A single write may take part of the buffer; the rest has to go out before the next read
        // overwrites it.
        while (left > 0) {
            ssize_t w = ::write(out, p, left);
            if (w < 0 && errno == EINTR) continue;
            if (w < 0) give_up(errno, to);
            p += w;
            left -= static_cast<std::size_t>(w);
        }
    }
    // Set after the last write, which would move the modification time again, and before the
    // fsync, which then covers the times as well.
    struct timespec times[2] = {st.st_atim, st.st_mtim};
    ::futimens(out, times);
    if (::fsync(out) != 0) give_up(errno, to);
    ::close(in);
    // The input is closed by now and the output counts as closed even on failure, so give_up,
    // which closes both, must not be used here.
    if (::close(out) != 0) fail(errno, to.string(), to.filename().string());
}

// Copies one level and calls itself for each subdirectory. The prefix is the path from the top,
// empty at the top and "old/" one level down; it names what was skipped and tells where leave_out
// applies.
void copy_contents(const std::filesystem::path& from, const std::filesystem::path& to,
                   const std::vector<std::string>& leave_out, const std::string& prefix,
                   std::vector<std::string>& not_copied) {
    DIR* d = ::opendir(from.c_str());
    if (!d) fail(errno, from.string());
    // The names are collected and the directory closed before anything is copied, so deep trees do
    // not hold one open directory per level.
    std::vector<std::string> names;
    while (dirent* e = ::readdir(d)) {
        std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        if (prefix.empty() &&
            std::find(leave_out.begin(), leave_out.end(), name) != leave_out.end()) {
            continue;
        }
        names.push_back(name);
    }
    ::closedir(d);
    std::sort(names.begin(), names.end());
    for (const auto& name : names) {
        struct stat st {};
        // Looks at the entry itself, so a link falls to the last branch and is listed, not
        // followed out of the tree.
        if (::lstat((from / name).c_str(), &st) != 0) fail(errno, (from / name).string(), name);
        if (S_ISREG(st.st_mode)) {
            copy_one_file(from / name, to / name);
        } else if (S_ISDIR(st.st_mode)) {
            // A directory already at that name is an error, as with files: the copy does not merge
            // into what is there.
            if (::mkdir((to / name).c_str(), st.st_mode & 07777) != 0) {
                fail(errno, (to / name).string(), name);
            }
            copy_contents(from / name, to / name, leave_out, prefix + name + "/", not_copied);
        } else {
            // Links, pipes, sockets and devices are left to the caller to report, under a path
            // such as "old/link".
            not_copied.push_back(prefix + name);
        }
    }
    // The names of the new files are on disk too.
    int dir_fd = ::open(to.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir_fd >= 0) {
        ::fsync(dir_fd);
        ::close(dir_fd);
    }
}

}  // namespace

// The destination must exist already, as it is not made here. Names in leave_out count at the top
// level alone: with "QUIRVA.LCK" listed, a file sub/QUIRVA.LCK is copied all the same. A failure
// raises at once and leaves what was copied so far.
std::vector<std::string> copy_directory_contents(const std::filesystem::path& from,
                                                 const std::filesystem::path& to,
                                                 const std::vector<std::string>& leave_out) {
    std::vector<std::string> not_copied;
    copy_contents(from, to, leave_out, "", not_copied);
    return not_copied;
}

// Looks at the place without following a link, so even a link to an empty directory is taken.
PlaceState place_state(const Path& place) {
    std::error_code ec;
    auto status = fs::symlink_status(place, ec);
    // Asked before ec, because a missing path may set ec as well and would then pass for taken.
    if (status.type() == fs::file_type::not_found) return PlaceState::missing;
    // What cannot be examined is treated as occupied, so nobody builds on a guess that it is free.
    if (ec) return PlaceState::taken;
    if (status.type() == fs::file_type::directory && fs::is_empty(place, ec) && !ec) {
        return PlaceState::empty_directory;
    }
    return PlaceState::taken;
}

// True for the directory itself as well as for anything below it. Links and ".." are resolved
// first, as far as the path exists, so a detour does not hide that one lies in the other.
bool lies_inside(const Path& inner, const Path& outer) {
    std::error_code ec;
    Path a = fs::weakly_canonical(fs::absolute(inner, ec), ec);
    Path b = fs::weakly_canonical(fs::absolute(outer, ec), ec);
    if (ec) return false;
    // Compares whole path elements, not characters: /data/set2 does not lie inside /data/set,
    // though its text begins the same. When all of outer has been matched, inner is in it.
    auto [end, rest] = std::mismatch(b.begin(), b.end(), a.begin(), a.end());
    return end == b.end();
}

// Removes the directory too when itself is true, else what is in it. Errors of the removals are
// not reported, so a caller that needs to know must look afterwards. Links are removed, not
// followed.
void remove_contents(const Path& dir, bool itself) {
    std::error_code ec;
    if (itself) {
        fs::remove_all(dir, ec);
        return;
    }
    for (const auto& e : fs::directory_iterator(dir, ec)) fs::remove_all(e.path(), ec);
}

// Counts through all levels. A link to a regular file counts as one, but links to directories are
// not entered; a directory that cannot be opened at the start gives 0.
long count_files(const Path& dir) {
    long n = 0;
    std::error_code ec;
    for (const auto& e : fs::recursive_directory_iterator(dir, ec)) {
        if (e.is_regular_file(ec)) ++n;
    }
    return n;
}

// Reads to the end instead of relying on a size asked beforehand, so a file that grows meanwhile
// is no problem. The whole content is held in memory, without a limit. On failure the path is in
// the error's detail and its file field stays empty.
std::string read_file(const std::filesystem::path& path) {
    std::string file = path.string();
    int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) fail(errno, file);
    std::string content;
    char buffer[65536];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            int err = errno;
            ::close(fd);
            fail(err, file);
        }
        if (n == 0) break;
        content.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return content;
}

namespace {

// Writes `content` to a new temporary file beside `target`, flushed to disk. Raises the
// failure with the temporary file removed.
fs::path write_temporary(const DataDirectory& dir, std::string_view name, const std::string& file,
                         const fs::path& target, std::string_view content, bool sync = true) {
    // The temporary stands beside the target because a rename works only within one file system.
    // Its name has the form that replaced_by_temporary recognises; a change here must be made
    // there too.
    std::string pattern_text = target.string() + std::string(temp_mark) + "XXXXXX";
    // mkostemp writes the chosen letters into its argument, which must therefore be a writable,
    // zero-terminated buffer.
    std::vector<char> pattern(pattern_text.begin(), pattern_text.end());
    pattern.push_back('\0');
    int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) fail(errno, target.string(), file);
    fs::path temp(pattern.data());
    struct stat old {};
    mode_t mode = 0644;
    // The old file's permissions, never its set-user-ID, set-group-ID or sticky bits: a data
    // file is no program.
    if (::stat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode)) mode = old.st_mode & 0777;
    // Holds the first failure: the steps after it are skipped, but the close is done in any case
    // and the temporary is removed in one place.
    int err = 0;
    // mkostemp creates the file for its owner alone, and this file will take the old one's place.
    // fchmod sets the mode regardless of the umask.
    if (::fchmod(fd, mode) != 0) err = errno;
    if (err == 0) err = dir.injected(name, FileFault::Step::write);
    if (err == 0 && !write_all(fd, content)) err = errno;
    if (err == 0) err = dir.injected(name, FileFault::Step::sync);
    if (err == 0 && sync && ::fsync(fd) != 0) err = errno;
    // A failed close counts like a failed write, unless an earlier failure is already there to
    // report.
    if (::close(fd) != 0 && err == 0) err = errno;
    if (err != 0) {
        ::unlink(temp.c_str());
        // The message names the file being saved; the temporary's name would tell the user
        // nothing.
        fail(err, target.string(), file);
    }
    return temp;
}

}  // namespace

namespace {
// One check for the whole process, shared by all data directories; null means that nothing is
// checked.
void (*durable_write_check)() = nullptr;
}  // namespace

// Replaces the check set before; null switches it off.
void set_durable_write_check(void (*check)()) {
    durable_write_check = check;
}

// The check objects by throwing, and its exception passes through to whoever asked for the write.
// When it returns, the write goes on.
void check_before_durable_write() {
    if (durable_write_check) durable_write_check();
}

// A list of one takes the short way in replace_together, with no commit file. That way also writes
// the commit file itself, which is why the two functions calling each other comes to an end.
void DataDirectory::replace(std::string_view name, std::string_view content) const {
    replace_together({{std::string(name), std::string(content)}});
}

// Skips the flush of the file and of its directory. Running programs still see either the old file
// or the new one, but the new content may not be on disk yet when this returns.
void DataDirectory::replace_following(std::string_view name, std::string_view content) const {
    replace_one(name, content, false);
}

// The single-file way with the flushes optional: check, temporary, rename. Up to the rename the
// old file is untouched, and a failure before or at it removes the temporary.
void DataDirectory::replace_one(std::string_view name, std::string_view content,
                                bool sync) const {
    check_before_durable_write();
    Written w;
    w.name = std::string(name);
    w.file = actual_name(name);
    w.target = save_target(dir_ / w.file);
    struct stat st {};
    // A rename would put the new file in the place of a FIFO or device, so those are refused
    // first. Nothing at the target is fine: the file is then new.
    if (::stat(w.target.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        throw BasicError{error_number::file_not_found,
                         w.target.string() + ": it is " + kind_of(st.st_mode) + ", not a data file",
                         w.file};
    }
    w.temp = write_temporary(*this, w.name, w.file, w.target, std::string(content), sync);
    int err = injected(w.name, FileFault::Step::rename);
    if (err == 0 && ::rename(w.temp.c_str(), w.target.c_str()) != 0) err = errno;
    if (err != 0) {
        ::unlink(w.temp.c_str());
        fail(err, w.target.string(), w.file);
    }
    // The target's own directory is flushed, which for a link may be another than the data
    // directory.
    if (sync) sync_directory(w.target.parent_path());
}

// Works in three stages: all temporaries are written, the commit file is put in place, then the
// files are renamed one by one. A crash before the commit file leaves all the old files; after it,
// complete_pending_commit brings in the rest of the new ones.
void DataDirectory::replace_together(
    const std::vector<std::pair<std::string, std::string>>& files) const {
    check_before_durable_write();
    std::vector<Written> written;
    auto remove_temporaries = [&] {
        for (const Written& w : written) ::unlink(w.temp.c_str());
    };
    // Every temporary is complete and flushed before the first rename, so a full disk or a bad
    // name in the middle of the list changes none of the files.
    try {
        for (const auto& [name, content] : files) {
            Written w;
            w.name = name;
            w.file = actual_name(name);
            w.target = save_target(dir_ / w.file);
            struct stat st {};
            if (::stat(w.target.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
                throw BasicError{
                    error_number::file_not_found,
                    w.target.string() + ": it is " + kind_of(st.st_mode) + ", not a data file",
                    w.file};
            }
            w.temp = write_temporary(*this, name, w.file, w.target, content);
            written.push_back(std::move(w));
        }
    } catch (...) {
        remove_temporaries();
        throw;
    }
    // Returns the errno value instead of raising, since what must be cleaned up depends on how
    // many files have been renamed.
    auto rename_one = [&](const Written& w) {
        int err = injected(w.name, FileFault::Step::rename);
        if (err == 0 && ::rename(w.temp.c_str(), w.target.c_str()) != 0) err = errno;
        return err;
    };
    // One rename happens whole or not at all, so a single file needs no commit file.
    if (written.size() == 1) {
        if (int err = rename_one(written[0]); err != 0) {
            remove_temporaries();
            fail(err, written[0].target.string(), written[0].file);
        }
        sync_directory(written[0].target.parent_path());
        return;
    }
    // The commit file: one line a file, its name in the directory, a tab, the temporary
    // file's name beside its target. It is itself written whole and renamed into place, so
    // it is there complete or not at all.
    std::string commit;
    // A line reads "DESC.DAT", a tab, "DESC.DAT.tmpa1B2c3"; commit_entries takes it apart again
    // and must be kept in step.
    for (const Written& w : written) {
        commit += w.file + "\t" + w.temp.filename().string() + "\n";
    }
    try {
        // The rename of the commit file inside this call decides the change: until then it can be
        // dropped, from then on it is to be finished.
        replace(commit_file_name, commit);
    } catch (...) {
        remove_temporaries();
        throw;
    }
    for (std::size_t i = 0; i < written.size(); ++i) {
        if (int err = rename_one(written[i]); err != 0) {
            if (i == 0) {
                // Nothing has changed yet: the change is given up whole.
                remove_temporaries();
                ::unlink(path(commit_file_name).c_str());
                // Flushed so that a crash does not bring back a commit file for a change that was
                // given up.
                sync_directory(dir_);
            }
            // Otherwise the commit file stays, and the next start finishes the change.
            fail(err, written[i].target.string(), written[i].file);
        }
        // Each rename is flushed before the commit file is removed; in the other order a crash
        // could lose a rename together with the record needed to repeat it.
        sync_directory(written[i].target.parent_path());
    }
    ::unlink(path(commit_file_name).c_str());
    sync_directory(dir_);
}

// Cuts each line at its first separator, so later ones stay in the second part: with a tab as
// separator, "a", tab, "b", tab, "c" gives "a" and the rest. Lines without a separator are
// skipped, and the last line need not end in a line feed.
std::vector<std::pair<std::string, std::string>> named_lines(std::string_view text,
                                                             char separator) {
    std::vector<std::pair<std::string, std::string>> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        std::size_t cut = line.find(separator);
        if (cut == std::string_view::npos) continue;
        lines.emplace_back(std::string(line.substr(0, cut)), std::string(line.substr(cut + 1)));
    }
    return lines;
}

namespace {

// The entries of a commit file: (name in the directory, temporary file's name). Entries
// that name anything but a plain file of the directory and its own temporary are left out.
std::vector<std::pair<std::string, std::string>> commit_entries(const std::string& text) {
    std::vector<std::pair<std::string, std::string>> entries;
    for (const auto& [file, temp] : named_lines(text, '\t')) {
        // A slash or ".." could lead the renames out of the directory, so such entries are
        // dropped.
        bool plain = !file.empty() && file.find('/') == std::string::npos &&
                     temp.find('/') == std::string::npos && file != "." && file != "..";
        auto replaced = replaced_by_temporary(temp);
        // The temporary must belong to the file beside it: "DESC.DAT" with "UNIT.DAT.tmpa1B2c3" is
        // left out, as that temporary stands for UNIT.DAT.
        if (plain && replaced && *replaced == file) entries.emplace_back(file, temp);
    }
    return entries;
}

}  // namespace

// Reports without changing anything. The list is empty just when there is no commit file: one that
// cannot be read, or has no usable entry, is listed under its own name.
std::vector<std::string> DataDirectory::pending_commit() const {
    std::vector<std::string> files;
    if (!lexists(dir_ / commit_file_name)) return files;
    std::string text;
    try {
        text = read_all(commit_file_name, 64 * 1024);
    } catch (const BasicError&) {
        return {commit_file_name};
    }
    for (const auto& entry : commit_entries(text)) files.push_back(entry.first);
    if (files.empty()) files.push_back(commit_file_name);
    return files;
}

// Can be interrupted and run again: the commit file goes last, and files already renamed are
// recognised by their missing temporary. True means that a commit file was worked through and
// removed, even if it had no usable entry.
bool DataDirectory::complete_pending_commit() const {
    if (!lexists(dir_ / commit_file_name)) return false;
    std::string text;
    try {
        text = read_all(commit_file_name, 64 * 1024);
    } catch (const BasicError&) {
        // Not a file the program wrote (a directory, say): left for --check to report.
        return false;
    }
    for (const auto& [file, temp] : commit_entries(text)) {
        // Follows links as the save did, since the temporary was written beside the link's target.
        fs::path target = save_target(dir_ / file);
        fs::path temporary = target.parent_path() / temp;
        struct stat st {};
        // A temporary file no longer there was renamed before the crash.
        if (::lstat(temporary.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
            if (::rename(temporary.c_str(), target.c_str()) != 0)
                fail(errno, target.string(), file);
            // Flushed before the commit file is removed, for the same reason as in
            // replace_together.
            sync_directory(target.parent_path());
        }
    }
    ::unlink((dir_ / commit_file_name).c_str());
    sync_directory(dir_);
    return true;
}

// Lists, in sorted order, the temporaries that can be removed, and removes nothing itself.
std::vector<std::string> DataDirectory::stale_temporaries() const {
    std::vector<std::string> found;
    std::vector<std::string> entries = directory_entries(dir_);
    // The temporary files of a change still to be finished are not stale.
    std::vector<std::string> pending;
    if (lexists(dir_ / commit_file_name)) {
        try {
            for (auto& entry : commit_entries(read_all(commit_file_name, 64 * 1024))) {
                pending.push_back(std::move(entry.second));
            }
        } catch (const BasicError&) {
        }
    }
    for (const std::string& entry : entries) {
        auto replaced = replaced_by_temporary(entry);
        if (!replaced) continue;
        if (std::find(pending.begin(), pending.end(), entry) != pending.end()) continue;
        // The form of the name alone is not enough: "notes.tmpabcdef" may be a user's own file. It
        // counts if it stands for a file this program writes, or if the file it stands for is
        // there.
        bool known = std::any_of(written_file_names.begin(), written_file_names.end(),
                                 [&](const char* n) { return same_ignoring_case(n, *replaced); }) ||
                     std::find(entries.begin(), entries.end(), *replaced) != entries.end();
        struct stat st {};
        if (known && ::lstat((dir_ / entry).c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
            found.push_back(entry);
        }
    }
    return found;
}

// Returns the names that are really gone; one that cannot be removed is passed over. The
// temporaries of a save under way look just the same, so no other program may be writing in the
// directory meanwhile.
std::vector<std::string> DataDirectory::remove_stale_temporaries() const {
    std::vector<std::string> removed;
    for (const std::string& name : stale_temporaries()) {
        if (::unlink((dir_ / name).c_str()) == 0) removed.push_back(name);
    }
    return removed;
}

// The value reader. Its buffer holds the part of the file not yet taken; the file is read
// into it a piece at a time.

namespace {
// The most that one read of a ValueReader asks for.
constexpr std::size_t piece_size = 64 * 1024;
}

// Accepts regular files and pipes. It opens without waiting, so that the kind can be checked
// before a pipe without a writer would block the opening.
InputFile::InputFile(const std::filesystem::path& path) : name_(path.string()) {
    fd_ = ::open(name_.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd_ < 0) fail(errno, name_);
    struct stat st {};
    if (::fstat(fd_, &st) != 0) {
        // The destructor does not run when a constructor throws, so each failure here closes the
        // descriptor itself.
        int err = errno;
        ::close(fd_);
        fd_ = -1;
        fail(err, name_);
    }
    const char* refused = S_ISDIR(st.st_mode)                             ? "it is a directory"
                          : !S_ISREG(st.st_mode) && !S_ISFIFO(st.st_mode) ? "it is not a file"
                                                                          : nullptr;
    if (refused != nullptr) {
        ::close(fd_);
        fd_ = -1;
        throw BasicError{error_number::device_io_error, name_ + ": " + refused};
    }
    // A pipe is then read waiting for its writer, as any program reading it would.
    int flags = ::fcntl(fd_, F_GETFL);
    if (flags >= 0) ::fcntl(fd_, F_SETFL, flags & ~O_NONBLOCK);
}

InputFile::~InputFile() {
    if (fd_ >= 0) ::close(fd_);
}

// May return fewer bytes than asked for before the end is reached, as a pipe does; 0 means the
// end.
std::size_t InputFile::read(char* buffer, std::size_t size) {
    for (;;) {
        ssize_t n = ::read(fd_, buffer, size);
        if (n >= 0) return static_cast<std::size_t>(n);
        if (errno == EINTR) continue;
        if (errno == EAGAIN) return 0;  // a pipe with no writer left
        fail(errno, name_);
    }
}

// Reads from text in memory: ended_ is set from the start, so fill() never looks for a descriptor.
// Byte 1A (Ctrl-Z) ends the text, as in DOS text files, and what follows it is dropped.
ValueReader::ValueReader(std::string content, std::string name)
    : buffer_(std::move(content)), name_(std::move(name)), ended_(true) {
    std::size_t end = buffer_.find('\x1a');
    if (end != std::string::npos) buffer_.resize(end);
    file_ = name_;
}

// The descriptor is taken out of the other reader, leaving -1, so that it is closed once and not
// by both destructors.
ValueReader::ValueReader(ValueReader&& other) noexcept
    : buffer_(std::move(other.buffer_)),
      pos_(other.pos_),
      name_(std::move(other.name_)),
      line_(other.line_),
      fd_(std::exchange(other.fd_, -1)),
      ended_(other.ended_),
      file_(std::move(other.file_)) {}

ValueReader::~ValueReader() {
    if (fd_ >= 0) ::close(fd_);
}

ValueReader ValueReader::open(const DataDirectory& dir, std::string_view name) {
    int fd = dir.open_for_reading(name);
    // Built as a reader of empty text, then switched over to the descriptor by the two assignments
    // below. Once it holds the descriptor, its destructor closes it if a later step throws.
    ValueReader reader(std::string{}, std::string(name));
    reader.fd_ = fd;
    reader.ended_ = false;
    reader.file_ = dir.actual_name(name);
    // A small file is read in one piece of its own size (the colours are 21 bytes), not
    // into a buffer of the largest piece, whose clearing alone is most of the work.
    reader.piece_ = piece_size;
    if (struct stat st{}; ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size >= 0 &&
                          static_cast<std::size_t>(st.st_size) < piece_size) {
        // The 21-byte file gets the minimum of 512, one of 10000 bytes gets 10001; from 65536
        // bytes on, the full piece stays.
        reader.piece_ = std::max<std::size_t>(static_cast<std::size_t>(st.st_size) + 1, 512);
    }
    // A queued read failure is raised here at opening; the later reads in fill() do not ask for
    // one.
    if (int err = dir.injected(name, FileFault::Step::read); err != 0) {
        fail(err, (dir.dir() / reader.file_).string(), reader.file_);
    }
    return reader;
}

// Adds the next piece behind the bytes not yet taken and returns whether there is more to read in
// the buffer. It moves those bytes to the front, so positions in the buffer other than pos_ do not
// hold across a call.
bool ValueReader::fill() {
    if (ended_) return false;
    // What has been taken is dropped first, so the buffer stays a piece or two long.
    if (pos_ > 0) {
        buffer_.erase(0, pos_);
        pos_ = 0;
    }
    std::size_t old_size = buffer_.size();
    // A reader with no piece size of its own uses the largest.
    const std::size_t piece = piece_ != 0 ? piece_ : piece_size;
    buffer_.resize(old_size + piece);
    ssize_t n;
    do {
        n = ::read(fd_, buffer_.data() + old_size, piece);
    } while (n < 0 && errno == EINTR);
    if (n < 0) {
        int err = errno;
        // Takes away the room made for the piece, so the buffer again holds nothing but bytes of
        // the file.
        buffer_.resize(old_size);
        fail(err, name_, file_);
    }
    buffer_.resize(old_size + static_cast<std::size_t>(n));
    // The older part was searched when it came in. Bytes after the mark are dropped: a piece "12",
    // 1A, "9" leaves "12" and ends the reading.
    std::size_t end = buffer_.find('\x1a', old_size);
    if (end != std::string::npos) buffer_.resize(end);
    if (n == 0 || end != std::string::npos) {
        // The descriptor is closed as soon as the end is seen, not when the reader goes; later
        // calls return false at once.
        ended_ = true;
        ::close(fd_);
        fd_ = -1;
    }
    return buffer_.size() > old_size;
}

// Looks at a byte without taking it, reading on as needed; -1 is the end. The index is worked out
// anew after each fill(), which changes pos_.
int ValueReader::peek(std::size_t ahead) {
    while (pos_ + ahead >= buffer_.size()) {
        if (!fill()) return -1;
    }
    // Without the cast a byte FF could come out as -1 and be mistaken for the end.
    return static_cast<unsigned char>(buffer_[pos_ + ahead]);
}

// Takes one byte and counts lines. A CR before an LF is not counted, so CR LF is one line, as is a
// CR or LF alone. At the end it does nothing.
void ValueReader::advance() {
    int c = peek();
    if (c < 0) return;
    if (c == '\n' || (c == '\r' && peek(1) != '\n')) ++line_;
    ++pos_;
}

bool ValueReader::at_line_end() {
    int c = peek();
    return c == '\r' || c == '\n';
}

// Takes one line end, be it CR LF, CR or LF, and nothing when there is none; an empty line after
// it stays for the next read.
void ValueReader::skip_line_end() {
    if (peek() == '\r') {
        advance();
        if (peek() == '\n') advance();
    } else if (peek() == '\n') {
        advance();
    }
}

void ValueReader::past_end() const {
    throw BasicError{error_number::input_past_end, name_ + ": input past end", file_};
}

// Spaces and line ends alone count as the end, so blank lines at the end of a file do not look
// like another value. Nothing is taken; a tab counts as content.
bool ValueReader::at_end() {
    for (std::size_t ahead = 0;; ++ahead) {
        int c = peek(ahead);
        if (c < 0) return true;
        if (c != ' ' && c != '\r' && c != '\n') return false;
    }
}

// Takes one text value and the one separator after it, a comma or a line end. Two commas in a row
// therefore enclose an empty value. From "Nuts, M6" in quotes, a space, a comma and 12, the first
// call gives Nuts, M6 and the next 12.
std::string ValueReader::read_value() {
    if (peek() < 0) past_end();
    while (peek() == ' ') advance();
    std::string value;
    // Characters beyond max_value_length are dropped but still taken from the file, so the next
    // value starts at its right place.
    auto keep = [&](int c) {
        if (value.size() < max_value_length) value += static_cast<char>(c);
    };
    if (peek() == '"') {
        advance();
        // Inside quotes commas and line ends belong to the value; without a closing quote it runs
        // to the end of the file.
        for (int c = peek(); c >= 0 && c != '"'; c = peek()) {
            keep(c);
            advance();
        }
        if (peek() >= 0) advance();  // the closing quote
        // Spaces and tabs after it are passed over; anything else starts the next value.
        while (peek() == ' ' || peek() == '\t') advance();
        // With "A" in quotes and B right behind it, this call returns A with no separator taken,
        // and the next one starts at B.
        if (peek() >= 0 && peek() != ',' && !at_line_end()) return value;
    } else {
        // Spaces at the end are kept here, and a quote that is not the first character is an
        // ordinary one.
        for (int c = peek(); c >= 0 && c != ',' && !at_line_end(); c = peek()) {
            keep(c);
            advance();
        }
    }
    if (peek() == ',') {
        advance();
    } else {
        skip_line_end();
    }
    return value;
}

// Unlike in read_value, a space ends a number: "12 34" gives 12, then 34. The text is collected
// first and converted by numeric_value.
double ValueReader::read_number() {
    // Leading spaces and line ends before a number are passed over.
    while (peek() == ' ' || at_line_end()) advance();
    // Asked after the blanks are skipped, so a file with nothing but blanks left raises input past
    // end, not a number.
    if (peek() < 0) past_end();
    std::string value;
    for (int c = peek(); c >= 0 && c != ',' && c != ' ' && !at_line_end(); c = peek()) {
        if (value.size() < max_value_length) value += static_cast<char>(c);
        advance();
    }
    // The separator after the number: spaces, then at most one comma or line end.
    while (peek() == ' ') advance();
    // In "12 ,34" the spaces and the comma together are one separator, so no empty value comes
    // between the two numbers.
    if (peek() == ',') {
        advance();
    } else {
        skip_line_end();
    }
    return numeric_value(value);
}

// Takes a line as it stands, commas and quotes included, without its line end. What exceeds
// max_value_length is dropped, and an empty line gives an empty text.
std::string ValueReader::read_line() {
    if (peek() < 0) past_end();
    std::string line;
    for (int c = peek(); c >= 0 && !at_line_end(); c = peek()) {
        if (line.size() < max_value_length) line += static_cast<char>(c);
        advance();
    }
    skip_line_end();
    return line;
}

// A missing file is made empty first, so that opening works and every record reads as zero bytes.
// size_ is fixed here: view() gives zeros beyond it even if the file grows later.
RecordFile::RecordFile(const DataDirectory& dir, std::string_view name) : name_(name) {
    file_ = dir.actual_name(name);
    std::string where = (dir.dir() / file_).string();
    struct stat st {};
    // lstat finds a link even when its target is gone, so no file is made in that case and the
    // opening below reports the failure.
    if (::lstat(where.c_str(), &st) != 0 && errno == ENOENT) {
        int created = ::open(where.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        // If another program made the file in between, that one is used.
        if (created < 0 && errno != EEXIST) fail(errno, where, file_);
        if (created >= 0) ::close(created);
    }
    fd_ = dir.open_for_reading(name, &size_);
}

RecordFile::~RecordFile() {
    if (fd_ >= 0) ::close(fd_);
}

// Gives a pointer to record_size bytes inside this object, which the next call may overwrite;
// read() returns a copy to keep. Numbers run from 1 to highest_record_number.
const std::uint8_t* RecordFile::view(long number) const {
    if (number < 1) throw BasicError{error_number::bad_record_number, "record number below 1"};
    if (number > highest_record_number) {
        throw BasicError{error_number::overflow, "record number above 32767"};
    }
    auto offset = static_cast<std::uintmax_t>(number - 1) * record_size;
    // Past the end of the file a record is zero bytes; there is nothing to read.
    if (offset >= size_) {
        short_record_.fill(0);
        return short_record_.data();
    }
    // The window holds a run of whole records. With window_first_ at 11 and four records in it,
    // window_end is 15 and records 11 to 14 need no reading. A window_first_ of 0 means that it is
    // empty.
    long window_end = window_first_ + static_cast<long>(window_.size() / record_size);
    bool in_window = window_first_ > 0 && number >= window_first_ && number < window_end;
    if (!in_window) {
        // A new window begins at the record asked for, so reading upwards costs one fill for many
        // records. Near the end of the file it is shorter.
        std::size_t wanted = static_cast<std::size_t>(
            std::min<std::uintmax_t>(window_records * record_size, size_ - offset));
        window_.assign(wanted, 0);
        std::size_t got = 0;
        while (got < window_.size()) {
            ++reads_;
            ssize_t n = ::pread(fd_, window_.data() + got, window_.size() - got,
                                static_cast<off_t>(offset + got));
            if (n < 0) {
                if (errno == EINTR) continue;
                // Forgotten before raising: a window half filled must not answer a later call.
                window_.clear();
                window_first_ = 0;
                fail(errno, name_, file_);
            }
            if (n == 0) break;
            got += static_cast<std::size_t>(n);
        }
        // Keep only whole records that came from the file; a last record cut short has its
        // missing bytes read as zero.
        std::size_t whole = got / record_size;
        // Not even one whole record came in: the record asked for is the cut-off last one, or the
        // file has become shorter. Its bytes are completed with zeros in short_record_.
        if (whole == 0) {
            short_record_.fill(0);
            std::copy_n(window_.begin(), std::min(got, record_size), short_record_.begin());
            window_.clear();
            window_first_ = 0;
            return short_record_.data();
        }
        // A cut-off record behind whole ones is left out of the window; when asked for itself, it
        // is read again and takes the branch above.
        window_.resize(whole * record_size);
        window_first_ = number;
    }
    return window_.data() + static_cast<std::size_t>(number - window_first_) * record_size;
}

RecordFile::Record RecordFile::read(long number) const {
    Record record;
    std::copy_n(view(number), record_size, record.begin());
    return record;
}

// Asks for the present size, not the one at opening, and counts whole records alone: a file three
// and a half records long gives 3, though view(4) still returns the half one filled up with zeros.
long RecordFile::record_count() const {
    struct stat st {};
    if (::fstat(fd_, &st) != 0) fail(errno, name_, file_);
    return static_cast<long>(st.st_size / static_cast<off_t>(record_size));
}

}  // namespace quirva
