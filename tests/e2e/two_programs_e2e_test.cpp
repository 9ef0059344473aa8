// Two programs on one data directory in real terminals: the second refuses with its
// message; once the first is killed outright, a new one starts.
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <unistd.h>

#include <optional>

#include "platform/directory_lock.hpp"
#include "tests/e2e/tmux.hpp"

namespace quirva {
namespace {

const char* opening_title = "THE QUIRVA INVOICE AND STATEMENT PROGRAM";

TEST(TwoProgramsEndToEnd, TheSecondRefusesAndAfterAKillANewOneStarts) {
    if (!e2e::tmux_available()) GTEST_SKIP() << "tmux is not installed";
    e2e::TmuxSession first;
    ASSERT_TRUE(first.wait_for_text(opening_title)) << first.capture();
    // The lock file names the process at once and the user once the first screen is shown.
    std::optional<LockHolder> holder;
    for (int i = 0; i < 200 && !(holder && !holder->user.empty()); ++i) {
        holder = read_lock_holder(first.data_dir());
        if (!(holder && !holder->user.empty())) ::usleep(10000);
    }
    ASSERT_TRUE(holder);
    const passwd* pw = ::getpwuid(::geteuid());
    ASSERT_NE(pw, nullptr);
    EXPECT_EQ(holder->user, pw->pw_name);

    e2e::TmuxSession::Options on_the_same;
    on_the_same.arguments = {"--dir", first.data_dir().string()};
    e2e::TmuxSession second(on_the_same);
    ASSERT_TRUE(second.wait_for_text("quirva exited with status 1")) << second.capture();
    EXPECT_NE(second.capture().find(first.data_dir().string() + " is in use by user " +
                                    holder->user + " (process " + std::to_string(holder->pid)),
              std::string::npos)
        << second.capture();

    ASSERT_EQ(::kill(static_cast<pid_t>(holder->pid), SIGKILL), 0);
    ASSERT_TRUE(first.wait_for_text("quirva exited with status")) << first.capture();
    e2e::TmuxSession third(on_the_same);
    EXPECT_TRUE(third.wait_for_text(opening_title)) << third.capture();
}

// The address-records program started by main-menu item 5 holds the directory as the billing
// program did, and so does the billing program started again on leaving it.
TEST(TwoProgramsEndToEnd, TheLockIsHeldAcrossTheHandOverBothWays) {
    if (!e2e::tmux_available()) GTEST_SKIP() << "tmux is not installed";
    e2e::TmuxSession::Options options;
    options.prepare = [](const std::filesystem::path& dir) {
        if (!std::filesystem::is_symlink(dir / "ADDRCD.XCH")) {
            std::filesystem::create_symlink(e2e::quirva_binary(), dir / "ADDRCD.XCH");
        }
    };
    e2e::TmuxSession first(options);
    ASSERT_TRUE(first.wait_for_text(opening_title)) << first.capture();
    first.send_keys({"Enter"});
    ASSERT_TRUE(first.wait_for_text("Version 2.8")) << first.capture();
    auto expect_refused = [&](const char* where) {
        SCOPED_TRACE(where);
        auto holder = read_lock_holder(first.data_dir());
        ASSERT_TRUE(holder);
        e2e::TmuxSession::Options on_the_same;
        on_the_same.arguments = {"--dir", first.data_dir().string()};
        e2e::TmuxSession second(on_the_same);
        ASSERT_TRUE(second.wait_for_text("quirva exited with status 1")) << second.capture();
        EXPECT_NE(second.capture().find("(process " + std::to_string(holder->pid)),
                  std::string::npos)
            << second.capture();
    };
    first.send_keys({"Down", "Down", "Down", "Down", "Enter"});  // 5. Address Records
    ASSERT_TRUE(first.wait_for_text("ADDRESS RECORDS   CUST1")) << first.capture();
    expect_refused("in the address-records program");
    first.send_keys({"Left", "Enter"});  // Exit: the billing program again
    ASSERT_TRUE(first.wait_for_text(opening_title)) << first.capture();
    expect_refused("in the billing program started again");
}

}  // namespace
}  // namespace quirva
