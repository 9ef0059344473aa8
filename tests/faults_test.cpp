// A full disk, a read-only data directory and a failing printer: the operator is told, and
// nothing is lost.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <memory>

#include "core/address_record.hpp"
#include "core/document.hpp"
#include "core/setup_record.hpp"
#include "journal/journal_store.hpp"
#include "platform/error.hpp"
#include "platform/files.hpp"
#include "platform/printers/device_port.hpp"
#include "platform/printers/file_port.hpp"
#include "platform/printers/socket_port.hpp"
#include "tests/small_disk.hpp"
#include "tests/test_support.hpp"

namespace quirva {
namespace {

using testing::Harness;

void write_all_data_files(const testing::TempDir& dir) {
    testing::write_standard_files(dir);
    std::string desc, unit, codes;
    for (int k = 1; k <= 17; ++k) {
        desc += "ITEM " + std::to_string(k) + "\r\n";
        unit += std::to_string(k) + ".50\r\n";
    }
    for (int k = 0; k < 18; ++k) codes += " 27 \r\n";
    dir.write("DESC.DAT", desc);
    dir.write("UNIT.DAT", unit);
    dir.write("PRTC2.DAT", codes);
}

// Keys that save each data file, from the opening screen.
struct SaveCase {
    const char* name;
    std::vector<std::string> files;
    std::string keys;
};

std::vector<SaveCase> save_cases() {
    std::string setup_keys = "<Enter><Down><Down><Down><Enter>";
    for (int i = 0; i < 11; ++i) setup_keys += "<Enter>";
    setup_keys += "1<Enter>";
    std::string catalogue_keys = "<Enter><Up><Up><Up><Enter><Enter>";
    for (int i = 0; i < 34; ++i) catalogue_keys += "9<Enter>";
    std::string codes_keys = "<Enter><Down><Down><Down><Down><Down><Enter><Right><Right><Enter>";
    for (int i = 0; i < 18; ++i) codes_keys += "12<Enter>";
    std::string header_keys = "<Enter><Enter><Right><Enter>3/3/93<Enter>77<Enter>COD<Enter>";
    return {
        {"setup screen", {"SETUP2.DAT"}, setup_keys},
        {"header entry", {"SETUP2.DAT"}, header_keys},
        {"catalogue", {"DESC.DAT", "UNIT.DAT"}, catalogue_keys},
        {"printer codes", {"PRTC2.DAT"}, codes_keys},
    };
}

void expect_unchanged_after(Harness& h, const SaveCase& c, int error, const std::string& mode) {
    SCOPED_TRACE(std::string(c.name) + ", " + mode);
    std::map<std::string, std::string> before;
    for (const auto& f : c.files) before[f] = h.dir.read(f);
    h.run(c.keys);
    EXPECT_EQ(h.text_at(21, 5, 10), "ERROR  " + std::to_string(error) + " ");
    for (const auto& f : c.files) EXPECT_EQ(h.dir.read(f), before[f]) << f;
    for (const auto& e : std::filesystem::directory_iterator(h.dir.path())) {
        EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos);
    }
    // The operator goes on after a key.
    h.run(c.keys + "x");
    EXPECT_TRUE(h.keys_ran_out);
}

TEST(Faults, FullDiskWhileSavingKeepsEveryOldFile) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to mount a small disk";
    for (const SaveCase& c : save_cases()) {
        Harness h;
        testing::SmallDisk disk(h.dir.path(), "256k");
        if (!disk.mounted()) GTEST_SKIP() << "cannot mount a tmpfs: " << disk.error();
        write_all_data_files(h.dir);
        disk.fill();
        expect_unchanged_after(h, c, 61, "disk full");
    }
}

TEST(Faults, ReadOnlyDirectoryKeepsEveryOldFile) {
    for (const SaveCase& c : save_cases()) {
        Harness h;
        std::unique_ptr<testing::SmallDisk> disk;
        write_all_data_files(h.dir);
        if (::geteuid() == 0) {
            disk = std::make_unique<testing::SmallDisk>(h.dir.path(), "256k");
            if (!disk->mounted()) GTEST_SKIP() << "cannot mount a tmpfs: " << disk->error();
            write_all_data_files(h.dir);
            disk->make_read_only();
        } else {
            std::filesystem::permissions(h.dir.path(), std::filesystem::perms::owner_write,
                                         std::filesystem::perm_options::remove);
        }
        expect_unchanged_after(h, c, 70, "read-only");
    }
}

// A disk that fails while a file is saved (an I/O error when the file is flushed, a full
// disk) is reported as that file's failure: its number and its name on row 21, never as the
// printer; the old file stays.
TEST(Faults, ADiskErrorWhileSavingNamesTheFileNotThePrinter) {
    struct Fault {
        FileFault::Step step;
        int err;
        int number;
    } faults[] = {
        {FileFault::Step::sync, EIO, 57},
        {FileFault::Step::write, ENOSPC, 61},
        {FileFault::Step::rename, EIO, 57},
    };
    for (const SaveCase& c : save_cases()) {
        for (const Fault& f : faults) {
            SCOPED_TRACE(std::string(c.name) + ", error " + std::to_string(f.number));
            Harness h;
            write_all_data_files(h.dir);
            std::map<std::string, std::string> before;
            for (const auto& file : c.files) before[file] = h.dir.read(file);
            // A rename that fails after the first of two files was renamed is finished at the
            // next start (shown with the data directory's own tests); here the first fails.
            const std::string& failing =
                f.step == FileFault::Step::rename ? c.files.front() : c.files.back();
            Program& p = h.start(c.keys);
            p.dir.inject_fault({failing, f.step, f.err});
            try {
                run_program(p);
            } catch (const EndOfInput&) {
            }
            EXPECT_EQ(
                h.text_at(21, 5, 37 + 1 + static_cast<int>(failing.size())),
                "ERROR  " + std::to_string(f.number) + "  Press Any Key To Continue. " + failing);
            for (const auto& file : c.files) EXPECT_EQ(h.dir.read(file), before[file]) << file;
        }
    }
}

// A printer that fails with `code` at byte number `at` (from 1) of the whole run, once.
class FailOnce : public PrinterPort {
public:
    FailOnce(long at, int code) : at_(at), code_(code) {}
    void send(std::uint8_t byte) override {
        if (++count_ == at_) throw BasicError{code_, "printer"};
        bytes += static_cast<char>(byte);
    }
    std::string describe() const override { return "fail-once"; }
    std::string bytes;

private:
    long at_;
    int code_;
    long count_ = 0;
};

// An invoice with one line and a typed address, printed once.
const std::string invoice_keys =
    "<Enter><Enter><Right><Right><Enter>3<Enter>Widget<Enter>1.25<Enter>Y<Enter>M<Enter>"
    "<Enter><Enter><Enter>"  // Continue, totals Cont, ship-to
    "<Enter>JOHN SMITH<Enter>12 OAK LANE<Enter>SPRINGFIELD IL<Enter><Enter>"  // Manl/Recd
    "<Enter><Enter><Enter>"  // CONTINUE, copies, pages
    "<Enter>";               // Print

TEST(Faults, PrinterFailuresAreReportedAndTheNextPrintIsClean) {
    Harness clean;
    FailOnce never(-1, 0);
    clean.port_override = &never;
    clean.run(invoice_keys);
    ASSERT_GT(never.bytes.size(), 500u) << clean.dump();
    std::string good = never.bytes;
    // The clean print of the next number: what a print after a failure that reached the
    // printer must give, the failed one having used 1001.
    Harness clean_next;
    std::string setup = testing::standard_setup_text();
    clean_next.dir.write("SETUP2.DAT", setup.replace(setup.find("\"1001\""), 6, "\" 1002\""));
    FailOnce never_next(-1, 0);
    clean_next.port_override = &never_next;
    clean_next.run(invoice_keys);
    ASSERT_NE(never_next.bytes.find("No. 1002 "), std::string::npos);
    struct Case {
        long at;
        int code;
        const char* message;
    } cases[] = {
        {1, 27, "Printer Not Ready! Press Any Key To Continue."},
        {1, 24, "ERROR  24 "},
        {1, 57, "Printer Not Ready! Press Any Key To Continue."},
        {400, 27, "Printer Not Ready! Press Any Key To Continue."},
        {400, 24, "ERROR  24 "},
        {900, 57, "Printer Not Ready! Press Any Key To Continue."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("error " + std::to_string(c.code) + " at byte " + std::to_string(c.at));
        Harness h;
        FailOnce port(c.at, c.code);
        h.port_override = &port;
        h.run(invoice_keys);
        EXPECT_EQ(h.text_at(21, 5, static_cast<int>(std::strlen(c.message))), c.message);
        EXPECT_EQ(port.bytes, good.substr(0, static_cast<std::size_t>(c.at - 1)));
        // After a key: the address menu with the address rows empty; the address typed again
        // and printed gives exactly the clean print, with the same number when nothing had
        // reached the printer and the next one when part of the document had.
        std::string again = invoice_keys + "x" +
                            "<Enter>JOHN SMITH<Enter>12 OAK LANE<Enter>SPRINGFIELD IL<Enter><Enter>"
                            "<Enter><Enter><Enter><Enter>";
        FailOnce port2(c.at, c.code);
        Harness h2;
        h2.port_override = &port2;
        h2.run(again);
        EXPECT_EQ(port2.bytes.substr(static_cast<std::size_t>(c.at - 1)),
                  c.at == 1 ? good : never_next.bytes)
            << h2.dump();
    }
}

}  // namespace
}  // namespace quirva

namespace quirva {
namespace {

std::string three_customers() {
    std::string file;
    for (const auto& r :
         {AddressRecord{"SMITH01", "JOHN SMITH", "12 OAK LANE", "SPRINGFIELD, IL", "", "627011234"},
          AddressRecord{"JONES02", "MARY JONES", "4 ELM ST", "DECATUR, IL", "", "62521    "},
          AddressRecord{"BROWN03", "BOB BROWN", "9 PINE RD", "PEORIA", "IL", "61602    "}}) {
        auto bytes = r.to_bytes();
        file.append(bytes.begin(), bytes.end());
    }
    return file;
}

// An invoice of one line, then a series print over records 1 to 3 of CUST1.
const std::string series_keys =
    "<Enter><Enter><Right><Right><Enter>3<Enter>Widget<Enter>1.25<Enter>Y<Enter>M<Enter>"
    "<Enter><Enter><Enter>"                                 // Continue, totals Cont, ship-to
    "<Right><Right><Right><Right><Enter><Enter>"            // Prt Series, record file
    "<Enter>1<Enter>3<Enter><Enter><Enter><Enter><Enter>";  // copies of each, range, print
const std::string series_again =
    "x<Right><Right><Right><Right><Enter><Enter><Enter>1<Enter>3<Enter><Enter><Enter><Enter>"
    "<Enter>";

TEST(Faults, PrinterFailureDuringASeries) {
    Harness clean;
    clean.dir.write("CUST1", three_customers());
    FailOnce never(-1, 0);
    clean.port_override = &never;
    clean.run(series_keys);
    std::string good = never.bytes;
    ASSERT_NE(good.find("BOB BROWN"), std::string::npos) << clean.dump();
    long in_second_record = static_cast<long>(good.find("MARY JONES")) + 40;
    for (int code : {24, 27, 57}) {
        SCOPED_TRACE("error " + std::to_string(code));
        Harness h;
        h.dir.write("CUST1", three_customers());
        FailOnce port(in_second_record, code);
        h.port_override = &port;
        h.run(series_keys);
        EXPECT_EQ(h.text_at(21, 5, 5), code == 24 ? "ERROR" : "Print");
        EXPECT_EQ(port.bytes, good.substr(0, static_cast<std::size_t>(in_second_record - 1)));
        // Record 1 was printed and took number 1001, record 2 was partly printed and took
        // 1002: a clean series from number 1003 is what the print after the recovery must
        // give.
        Harness clean2;
        clean2.dir.write("CUST1", three_customers());
        std::string setup = testing::standard_setup_text();
        setup.replace(setup.find("\"1001\""), 6, "\" 1003\"");
        clean2.dir.write("SETUP2.DAT", setup);
        FailOnce never2(-1, 0);
        clean2.port_override = &never2;
        clean2.run(series_keys);
        Harness h2;
        h2.dir.write("CUST1", three_customers());
        FailOnce port2(in_second_record, code);
        h2.port_override = &port2;
        h2.run(series_keys + series_again);
        // The series printed again after the recovery is the clean one.
        EXPECT_EQ(port2.bytes.substr(static_cast<std::size_t>(in_second_record - 1)), never2.bytes)
            << h2.dump();
        EXPECT_NE(never2.bytes.find("No. 1005 "), std::string::npos);
        EXPECT_EQ(h2.dir.read("CUST1"), three_customers());
    }
}

}  // namespace
}  // namespace quirva

namespace quirva {
namespace {

std::string saved_number(const Harness& h) {
    SetupRecord saved;
    load_setup(saved, DataDirectory(h.dir.path()));
    return saved.document_number;
}

// A loopback port with nothing listening: connecting is refused at once.
std::string refused_port() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    ::close(fd);
    return std::to_string(ntohs(a.sin_port));
}

// Every kind of printer, failing before any byte reached it: the number stays, and the next
// print that gets through carries it.
TEST(Faults, FailedPrintsToEveryKindOfPrinterLeaveTheNumber) {
    struct Case {
        const char* name;
        std::function<std::unique_ptr<PrinterPort>(const Harness&)> port;
    };
    const Case cases[] = {
        {"file in a missing folder",
         [](const Harness& h) {
             return make_printer_port("file:" + (h.dir.path() / "none" / "x.prn").string());
         }},
        {"device that is not there",
         [](const Harness& h) {
             return make_printer_port("device:" + (h.dir.path() / "lp9").string() + "?timeout=1");
         }},
        {"socket refused",
         [](const Harness&) {
             return make_printer_port("socket:127.0.0.1:" + refused_port() + "?timeout=1");
         }},
#if QUIRVA_PDF_PRINTING  // a build without the PDF libraries has no pdf: printer
        {"pdf folder that is a file",
         [](const Harness& h) {
             h.dir.write("PDFS", "a file");
             return make_printer_port("pdf:" + (h.dir.path() / "PDFS").string());
         }},
#endif
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h;
        std::unique_ptr<PrinterPort> port = c.port(h);
        h.port_override = port.get();
        h.run(invoice_keys);
        EXPECT_TRUE(h.keys_ran_out);
        std::string message = h.text_at(21, 5, 7);
        EXPECT_TRUE(message == "ERROR  " || message == "Printer") << h.dump();
        EXPECT_EQ(saved_number(h), "1001");
        // The same print to a printer that works: number 1001, then 1002 is next.
        h.port_override = nullptr;
        h.run(invoice_keys);
        EXPECT_NE(h.printed().find("No. 1001 "), std::string::npos) << h.dump();
        EXPECT_EQ(saved_number(h), " 1002");
    }
}

// A full disk or a read-only directory with the default printer (PRINTER.OUT in the data
// directory): the error is reported once, nothing is printed, the number stays, and the
// operator goes on at the address menu with the document's lines kept.
TEST(Faults, FullDiskAndReadOnlyWithTheDefaultPrinter) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to mount a small disk";
    for (bool full : {true, false}) {
        SCOPED_TRACE(full ? "disk full" : "read-only");
        Harness h;
        testing::SmallDisk disk(h.dir.path(), "256k");
        if (!disk.mounted()) GTEST_SKIP() << "cannot mount a tmpfs: " << disk.error();
        write_all_data_files(h.dir);
        std::unique_ptr<PrinterPort> port = make_default_printer_port(h.dir.path().string());
        h.port_override = port.get();
        if (full) {
            disk.fill();
        } else {
            disk.make_read_only();
        }
        h.run(invoice_keys);
        EXPECT_TRUE(h.keys_ran_out);
        EXPECT_EQ(h.text_at(21, 5, 10), full ? "ERROR  61 " : "ERROR  70 ") << h.dump();
        EXPECT_EQ(h.status, 0);
        EXPECT_EQ(h.program->exit_message, "");
        // After a key: the address menu, the lines still there; then the main menu.
        h.run(invoice_keys + "x");
        EXPECT_EQ(h.text_at(21, 2, 10), "Manl/Recd ") << h.dump();
        EXPECT_EQ(h.program->document.slot(1).qty, "3");
        EXPECT_FALSE(h.dir.exists("PRINTER.OUT") && !h.dir.read("PRINTER.OUT").empty());
        EXPECT_EQ(saved_number(h), "1001");
    }
}

// The journal agrees with the number: a print of which nothing reached the printer leaves
// the number free, and the print that then uses it is the one entry of that number; a print
// that failed after its first byte keeps its number and its entry.
TEST(Faults, EachNumberHasOneJournalEntry) {
    for (bool first_byte_failed : {true, false}) {
        SCOPED_TRACE(first_byte_failed ? "nothing printed" : "part printed");
        Harness h;
        FailOnce port(first_byte_failed ? 1 : 400, 27);
        h.port_override = &port;
        h.run(invoice_keys + "x");
        h.run(invoice_keys);
        JournalStore journal(h.dir.path());
        auto first = journal.find_number(1001);
        ASSERT_EQ(first.size(), 1u);
        EXPECT_EQ(first[0].outcome,
                  first_byte_failed ? PrintOutcome::printed : PrintOutcome::printer_error);
        EXPECT_EQ(journal.find_number(1002).size(), first_byte_failed ? 0u : 1u);
        EXPECT_EQ(saved_number(h), first_byte_failed ? " 1002" : " 1003");
    }
}

// Two copies, and the program ends at the after-print menu: the next run goes on from the
// next number.
TEST(Faults, ProgramEndedAtTheAfterPrintMenuNeverPrintsTheNumberAgain) {
    std::string two_copies = invoice_keys;
    two_copies.replace(two_copies.rfind("<Enter><Enter><Enter><Enter>"), 28,
                       "<Enter>2<Enter><Enter><Enter>");
    for (bool buffered : {false, true}) {
        SCOPED_TRACE(buffered ? "file printer" : "simulated printer");
        Harness h;
        std::unique_ptr<PrinterPort> file =
            std::make_unique<FilePort>((h.dir.path() / "PRINTER.OUT").string());
        if (buffered) h.port_override = file.get();
        h.run(two_copies);
        EXPECT_TRUE(h.keys_ran_out);
        EXPECT_EQ(h.text_at(21, 7, 8), "Continue") << h.dump();
        h.run(invoice_keys);
        std::string printed = h.printed();
        // Both copies carry 1001.
        EXPECT_NE(printed.find("No. 1001 ", printed.find("No. 1001 ") + 1), std::string::npos);
        EXPECT_NE(printed.find("No. 1002 "), std::string::npos) << "the next run reused 1001";
        EXPECT_EQ(printed.find("No. 1001 ", printed.find("No. 1002 ")), std::string::npos);
    }
}

// Keys typed while the program was printing do not dismiss the printer's message.
TEST(Faults, KeysTypedWhilePrintingDoNotDismissTheError) {
    Harness h;
    h.dir.write("PRINTER.OUT.status", "27");
    h.run(invoice_keys + "<Now>q<Now><Enter>");
    EXPECT_TRUE(h.keys_ran_out);
    EXPECT_EQ(h.text_at(21, 5, 18), "Printer Not Ready!") << h.dump();
    h.run(invoice_keys + "<Now>q<Now><Enter>x");
    EXPECT_EQ(h.text_at(21, 2, 10), "Manl/Recd ") << h.dump();
}

}  // namespace
}  // namespace quirva
