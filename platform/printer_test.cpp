/*
 * Checks the column rules of PrinterChannel against a port that keeps its bytes in memory, and the
 * two file-writing ports against a temporary directory. The channel tests run tables of cases and
 * compare the whole byte stream, line ends included. The file tests look at what is on disk
 * between calls, so the order of sends, status changes and job ends is part of what they check.
 */
#include "platform/printer.hpp"

#include <gtest/gtest.h>

#include "platform/error.hpp"
#include "platform/printers/file_port.hpp"
#include "tests/test_support.hpp"

namespace quirva {
namespace {

class CollectingPort : public PrinterPort {
public:
    std::string bytes;
    void send(std::uint8_t byte) override { bytes += static_cast<char>(byte); }
    std::string describe() const override { return "collect"; }
};

TEST(PrinterChannel, ColumnRules) {
    struct Case {
        const char* name;
        void (*action)(PrinterChannel&);
        std::string expected;
    } cases[] = {
        {"a line ends with CR LF",
         [](PrinterChannel& c) {
             c.print("AB");
             c.end_line();
         },
         "AB\r\n"},
        {"a text that does not fit starts a new line",
         [](PrinterChannel& c) {
             // After 70 characters another 11 would reach column 81, so CR LF goes out first and
             // the 11 stay together on the new line.
             c.print(std::string(70, 'x'));
             c.print(std::string(11, 'y'));
         },
         std::string(70, 'x') + "\r\n" + std::string(11, 'y')},
        {"the 80th character ends the line",
         [](PrinterChannel& c) {
             c.print(std::string(80, 'x'));
             c.print("z");
         },
         std::string(80, 'x') + "\r\nz"},
        {"a text of exactly the rest fits",
         [](PrinterChannel& c) {
             // 75 + 5 is exactly 80, so the text stays on its line and CR LF follows at once,
             // without waiting for more output.
             c.print(std::string(75, 'x'));
             c.print("12345");
         },
         std::string(75, 'x') + "12345\r\n"},
        {"a long text wraps at 80", [](PrinterChannel& c) { c.print(std::string(100, 'x')); },
         std::string(80, 'x') + "\r\n" + std::string(20, 'x')},
        {"control characters count as columns",
         [](PrinterChannel& c) {
             // ESC and '2' take columns 1 and 2 although ESC prints nothing, so the next column is
             // 3 and tab(5) adds two spaces before the A.
             c.send(27);
             c.send('2');
             c.tab(5);
             c.print("A");
         },
         "\x1b"
         "2  A"},
    };
    for (const auto& c : cases) {
        // A column left over from one case would shift the next, so nothing is shared between
        // them. The port is declared first so that it outlives the channel that writes to it.
        CollectingPort port;
        PrinterChannel channel(port);
        c.action(channel);
        EXPECT_EQ(port.bytes, c.expected) << c.name;
    }
}

TEST(PrinterChannel, TabRules) {
    struct Case {
        int head;  // characters already on the line
        int column;
        std::string expected;
    } cases[] = {
        {0, 5, "    X"},
        {0, 1, "X"},
        {0, 0, "X"},  // below 1 counts as 1
        {0, -3, "X"},
        {0, 85, "    X"},           // above 80 is taken modulo 80
        {4, 5, "....X"},            // already at the column: nothing to pad
        {6, 5, "......\r\n    X"},  // past it: the line ends first
        {2, 160, "..\r\nX"},        // 160 modulo 80 is 0, which counts as 1
    };
    for (const auto& c : cases) {
        CollectingPort port;
        PrinterChannel channel(port);
        // The next character would go to column head + 1. With head 6 that is 7, past column 5, so
        // the tab ends the line and then pads four spaces.
        channel.print(std::string(static_cast<std::size_t>(c.head), '.'));
        channel.tab(c.column);
        channel.print("X");
        EXPECT_EQ(port.bytes, c.expected) << "head " << c.head << " tab " << c.column;
    }
}

TEST(SimulatedPrinter, StatusFileMakesBytesFail) {
    testing::TempDir dir;
    std::string out = (dir.path() / "P.OUT").string();
    SimulatedPort port(out);
    port.send('A');
    for (int status : {24, 27, 57}) {
        dir.write("P.OUT.status", std::to_string(status) + "\n");
        try {
            // The port reads the status before it writes, so a refused B leaves no trace in P.OUT.
            port.send('B');
            ADD_FAILURE() << "no error for status " << status;
        } catch (const BasicError& e) {
            EXPECT_EQ(e.number, status);
        }
    }
    dir.write("P.OUT.status", "0\n");
    port.send('C');
    std::filesystem::remove(dir.path() / "P.OUT.status");
    port.send('D');
    // No end_job is needed before reading: this port appends each byte and closes the file within
    // send.
    EXPECT_EQ(dir.read("P.OUT"), "ACD");
}

TEST(FilePrinter, BuffersUntilTheJobEnds) {
    testing::TempDir dir;
    FilePort port((dir.path() / "F.OUT").string());
    // Five bytes are far below the port's flush size of 65536, so the file is not even created
    // before end_job.
    for (char c : std::string("hello")) port.send(static_cast<std::uint8_t>(c));
    EXPECT_FALSE(dir.exists("F.OUT"));
    port.end_job();
    EXPECT_EQ(dir.read("F.OUT"), "hello");
    port.send('!');
    port.end_job();
    EXPECT_EQ(dir.read("F.OUT"), "hello!");
}

}  // namespace
}  // namespace quirva
