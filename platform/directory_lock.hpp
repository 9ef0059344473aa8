#pragma once
// The lock of a data directory: one program at a time changes its files. It is an advisory
// lock (flock) on the file QUIRVA.LCK of the directory, which the system drops with the
// process however it ends, so a crashed program is never in the way; the file itself may
// stay and means nothing. The file names the user and process that hold the lock, for the
// message of a program that finds the directory in use.
//
// Writers hold it for their whole run (the billing program, the address-records program,
// --import, --check --repair); readers need none. When the billing program and the
// address-records program hand over to each other, the lock goes along with the program
// replacing the running one, so there is no moment at which neither holds it.
#include "platform/path.hpp"
#include <memory>
#include <optional>
#include <string>

namespace quirva {

inline constexpr const char* lock_file_name = "QUIRVA.LCK";

// Who holds a directory's lock, as that program wrote it in the lock file.
struct LockHolder {
    std::string user;  // empty when the lock file does not say
    long pid = 0;
    std::string host;
};

// Raised when another program holds the lock, or when something that is no lock file (a
// link, a directory) stands in its place, so that no lock can be taken.
struct DirectoryInUse {
    std::filesystem::path dir;
    LockHolder holder;
    std::string problem;  // what stands in the lock file's place, if that is the reason
    // "DIR is in use by user alice (process 4242 on host office)".
    std::string message() const;
    // What to do about it, a sentence.
    std::string advice() const;
};

// When the lock file gets the user's name: at once, or when the program's first screen is
// shown (a program with a screen, whose start-up the name's lookup would slow down).
enum class HolderName { now, after_first_screen };

class DirectoryLock {
public:
    // Takes the lock of `dir` without waiting: raises DirectoryInUse when another program
    // holds it. A lock passed on by the program this one replaced is taken over. In a
    // directory where no lock file can be made (read-only), nothing can be written either,
    // and the program goes on without the lock (held() is false, why() says why).
    explicit DirectoryLock(const std::filesystem::path& dir, HolderName name = HolderName::now);
    ~DirectoryLock();
    DirectoryLock(const DirectoryLock&) = delete;
    DirectoryLock& operator=(const DirectoryLock&) = delete;

    bool held() const { return fd_ >= 0; }
    const std::string& why() const { return why_; }
    // The directory's file system takes no locks at all (a network share without them):
    // the program runs unlocked, and says so at start-up.
    bool no_locks() const { return no_locks_; }
    // While the lock is held, every durable write of the program's files first checks that
    // QUIRVA.LCK still leads to the file locked, and is stopped (error 70, with a message
    // naming the file) when it does not.

    // Around replacing the running program by another of the same data directory: before,
    // the lock is made to go along; after a replacement that failed, it is kept from the
    // next one again. They act on the lock this process holds, if any.
    static void pass_on_to_next_program();
    static void keep_from_next_program();

private:
    int fd_ = -1;
    std::string why_;
    bool no_locks_ = false;
};

class DataDirectory;

// The lock of a data directory for a program that changes its files, and the start-up work
// that needs it: a change of several files that a crash interrupted is finished, and the
// temporary files a crash left are removed. Raises DirectoryInUse.
std::unique_ptr<DirectoryLock> lock_for_writing(const DataDirectory& dir,
                                                HolderName name = HolderName::now);

// The holder named in the lock file of `dir`, when the file names one.
std::optional<LockHolder> read_lock_holder(const std::filesystem::path& dir);

}  // namespace quirva
