#include "platform/directory_lock.hpp"

#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <filesystem>
#include <memory>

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
    dir.write(lock_file_name, "user someone\npid 99999\nhost elsewhere\n");
    DirectoryLock lock(dir.path());
    EXPECT_TRUE(lock.held());
    EXPECT_EQ(read_lock_holder(dir.path())->pid, ::getpid());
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

}  // namespace
}  // namespace quirva
