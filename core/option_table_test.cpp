/*
 * Checks the option table through its public calls: which words reach which option, which message
 * a wrong command line gives, and the exact help text. The two parsing tests loop over case
 * tables, and each case parses into a fresh Picked through the rows of table_for, so no result
 * carries over to the next.
 */
#include "core/option_table.hpp"

#include <gtest/gtest.h>

namespace quirva {
namespace {

struct Picked {
    std::optional<std::string> check, dir;
    bool repair = false;
};

// The rows keep references to p's fields, so p must outlive the returned table.
OptionTable table_for(Picked& p) {
    return OptionTable({
        {"--check", "DIR", take::optional, "read every file of DIR", set(p.check)},
        {"--repair", "", take::nothing, "with --check: mend first", set(p.repair)},
        {"--dir", "DIR", take::value, "run in DIR", set(p.dir)},
    });
}

TEST(OptionTable, TakesOptionsInAnyOrder) {
    struct Case {
        std::vector<std::string> args;
        std::optional<std::string> check, dir;
        bool repair;
    };
    // An option that was met without its argument leaves "", one never met leaves nullopt; the
    // cases tell the two apart. In "--check --dir X D", X goes to --dir and --check still waits
    // for D.
    const Case cases[] = {
        {{"--check", "--repair", "D"}, "D", std::nullopt, true},
        {{"--check", "D", "--repair"}, "D", std::nullopt, true},
        {{"--repair", "--check", "D"}, "D", std::nullopt, true},
        {{"--check", "--dir", "X"}, "", "X", false},
        {{"--check", "--dir", "X", "D"}, "D", "X", false},
        {{"--dir", "-"}, std::nullopt, "-", false},  // a value may start with '-'
        {{"--check"}, "", std::nullopt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        Picked p;
        table_for(p).parse(c.args);
        EXPECT_EQ(p.check, c.check);
        EXPECT_EQ(p.dir, c.dir);
        EXPECT_EQ(p.repair, c.repair);
    }
}

TEST(OptionTable, AWrongCommandLineIsOneUsageError) {
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    // "--check A B" fails at B because A was taken at once and nothing waits any more; --repair
    // never waits.
    const Case cases[] = {
        {{"--colour"}, "unknown option '--colour'"},
        {{"--dir"}, "--dir needs a value"},
        {{"stray"}, "unexpected argument 'stray'"},
        {{"--check", "A", "B"}, "unexpected argument 'B'"},
        {{"--repair", "B"}, "unexpected argument 'B'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        Picked p;
        try {
            table_for(p).parse(c.args);
            // Reached only when parse accepts the line, which is a failure for these cases.
            ADD_FAILURE() << "taken";
        } catch (const UsageError& e) {
            EXPECT_EQ(e.message, c.message);
        }
    }
}

TEST(OptionTable, HelpIsPrintedFromTheRows) {
    bool flag = false;
    OptionTable table({
        {"", "", take::nothing, "Heading:", {}},
        {"--dir", "DIR", take::value, "run in DIR\nsecond line", set(flag)},
        {"--check", "DIR", take::optional, "check", set(flag)},
        {"--hidden", "", take::nothing, "", set(flag)},
        {"--import", "CSV", take::value, "put the CSV into CUSTn", set(flag),
         "--import CSV --into CUSTn"},
    });
    // The --import text is 27 characters with its indent, too wide for the column, so its help
    // drops to a line of its own; --hidden has no help and must not appear.
    EXPECT_EQ(table.help(),
              "Heading:\n"
              "  --dir DIR          run in DIR\n"
              "                     second line\n"
              "  --check [DIR]      check\n"
              "  --import CSV --into CUSTn\n"
              "                     put the CSV into CUSTn\n");
}

}  // namespace
}  // namespace quirva
