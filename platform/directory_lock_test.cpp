#include "platform/directory_lock.hpp"

#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <memory>

#include "platform/database/database.hpp"
#include "platform/error.hpp"
#include "platform/files.hpp"
#include "tests/test_support.hpp"

namespace quirva {
namespace {

std::string user_name() {
    passwd* pw = ::getpwuid(::geteuid());
    return pw ? pw->pw_name : "";
}

TEST(DirectoryLock, ASecondTakerIsToldWhoHoldsIt) {
    testing::TempDir dir;
    auto first = std::make_unique<DirectoryLock>(dir.path());
    ASSERT_TRUE(first->held());
    try {
        DirectoryLock second(dir.path());
        FAIL() << "taken twice";
    } catch (const DirectoryInUse& e) {
        EXPECT_EQ(e.holder.user, user_name());
        EXPECT_EQ(e.holder.pid, ::getpid());
        EXPECT_EQ(e.message(), dir.path().string() + " is in use by user " + user_name() +
                                   " (process " + std::to_string(::getpid()) + " on host " +
                                   e.holder.host + ")");
    }
    // Let go, it is free again; the lock file stays and means nothing by itself.
    first.reset();
    EXPECT_TRUE(dir.exists(lock_file_name));
    EXPECT_TRUE(DirectoryLock(dir.path()).held());
}

TEST(DirectoryLock, ALockFileLeftByAProgramThatDiedIsNotInTheWay) {
    testing::TempDir dir;
    const std::string left = "user someone-with-a-long-name\npid 99999\nhost far-elsewhere\n";
    for (HolderName name : {HolderName::now, HolderName::after_first_screen}) {
        dir.write(lock_file_name, left);
        DirectoryLock lock(dir.path(), name);
        EXPECT_TRUE(lock.held());
        auto holder = read_lock_holder(dir.path());
        ASSERT_TRUE(holder);
        EXPECT_EQ(holder->pid, ::getpid());
        // Written over the old text and cut to its own length: nothing of the old one stays.
        std::string text = dir.read(lock_file_name);
        EXPECT_EQ(text.find("elsewhere"), std::string::npos) << text;
        EXPECT_EQ(text.find("someone"), std::string::npos) << text;
        EXPECT_EQ(text.substr(text.size() - 1), "\n");
    }
}

// A link planted in the lock file's place neither switches the lock off nor has its target
// written: the directory is refused.
TEST(DirectoryLock, IsNeverTakenThroughALink) {
    testing::TempDir dir;
    testing::TempDir elsewhere;
    elsewhere.write("target", "keep");
    std::filesystem::create_symlink(elsewhere.path() / "target", dir.path() / lock_file_name);
    try {
        DirectoryLock lock(dir.path());
        FAIL() << "taken through a link";
    } catch (const DirectoryInUse& e) {
        EXPECT_EQ(e.message(),
                  (dir.path() / lock_file_name).string() + " is a symbolic link, not a lock file");
    }
    EXPECT_EQ(elsewhere.read("target"), "keep");
}

// Whatever else stands at the lock file's name is no lock either: refused, naming it.
TEST(DirectoryLock, AnythingButAFileAtItsNameIsRefused) {
    const struct {
        const char* what;
        void (*make)(const std::filesystem::path&);
    } cases[] = {
        {"a directory", [](const std::filesystem::path& f) { std::filesystem::create_directory(f); }},
        {"a FIFO", [](const std::filesystem::path& f) { ::mkfifo(f.c_str(), 0644); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        testing::TempDir dir;
        std::filesystem::path file = dir.path() / lock_file_name;
        c.make(file);
        try {
            DirectoryLock lock(dir.path());
            FAIL() << "taken with " << c.what << " in the lock file's place";
        } catch (const DirectoryInUse& e) {
            EXPECT_EQ(e.message(), file.string() + " is " + c.what + ", not a lock file");
            EXPECT_EQ(e.advice(), "Remove it; the program makes its lock file itself.");
        }
    }
}

// A lock file removed (or replaced) while the lock is held would let a second program in
// with a lock of its own: every durable write then stops, naming the file, and nothing is
// written.
TEST(DirectoryLock, WritesStopWhenTheLockFileIsGone) {
    testing::TempDir dir;
    auto lock = std::make_unique<DirectoryLock>(dir.path());
    ASSERT_TRUE(lock->held());
    DataDirectory files(dir.path());
    files.replace("SETUP2.DAT", "before");
    Database db(dir.path(), "JOURNAL.DB");
    db.open(true);
    db.exec("CREATE TABLE t (x)");
    for (bool replaced : {false, true}) {
        SCOPED_TRACE(replaced ? "replaced by another program's" : "removed");
        std::filesystem::remove(dir.path() / lock_file_name);
        // The lock file a second program makes in its place.
        if (replaced) dir.write(lock_file_name, "user other\npid 1\n");
        try {
            files.replace("SETUP2.DAT", "after");
            FAIL() << "written without the lock";
        } catch (const BasicError& e) {
            EXPECT_EQ(e.number, error_number::permission_denied);
            EXPECT_EQ(e.file, lock_file_name);
            EXPECT_EQ(e.message, "The lock file QUIRVA.LCK is gone: nothing was written. Leave, "
                                 "then start again.");
        }
        EXPECT_EQ(dir.read("SETUP2.DAT"), "before");
        EXPECT_THROW(Transaction t(db), BasicError);
    }
    lock.reset();
    // Without a lock held nothing is checked.
    files.replace("SETUP2.DAT", "free");
    EXPECT_EQ(dir.read("SETUP2.DAT"), "free");
}

}  // namespace
}  // namespace quirva
