// The command line as users meet it: wrong arguments and failed writes end with a message
// and a non-zero status, never a crash or a silent success.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/test_support.hpp"

namespace quirva {
namespace {

using testing::run_quirva;
using testing::TempDir;

TEST(CommandLine, FailuresAreReportedWithTheirStatus) {
    TempDir temp;
    std::string dir = (temp.path() / "shop").string();
    ASSERT_EQ(run_quirva({"--demo", dir}).status, 0);
    struct Case {
        const char* what;
        std::vector<std::string> args;
        const char* stdout_path;
        int status;
        const char* message;
    } cases[] = {
        {"a key script that is a directory",
         {"--dir", dir, "--keys", temp.path().string()},
         "",
         2,
         "cannot read key script"},
        {"a screen that cannot be written",
         {"--dir", dir, "--keys", "-", "--screen-out", "/nonexistent/screen.txt"},
         "",
         1,
         "cannot write the screen to /nonexistent/screen.txt"},
        {"standard output full",
         {"--dir", dir, "--keys", "-"},
         "/dev/full",
         1,
         "cannot write the screen to standard output"},
        {"an unknown option", {"--colour"}, "", 2, "unknown option '--colour'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        testing::CommandResult r = run_quirva(c.args, "<Enter>", c.stdout_path);
        EXPECT_EQ(r.status, c.status);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
}

}  // namespace
}  // namespace quirva
