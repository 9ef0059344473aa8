// Printing to PDF files and CUPS queues as the operator meets it: one file per document
// however many pages it has, the typeset style, and errors that name their cause.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>

#include "platform/printer.hpp"
#include "platform/printers/pdf_test_support.hpp"
#include "platform/printers/printer_test_support.hpp"
#include "tests/small_disk.hpp"
#include "tests/test_support.hpp"
#if QUIRVA_CUPS_PRINTING
#include <cups/cups.h>
#endif

namespace quirva {
namespace {

using testing::Harness;
using testing::TempDir;

// An invoice with a typed address, printed as two pages of one copy: the first page's line,
// then the second page's line after "Continue" of the after-print menu.
const std::string print_first_page =
    "<Enter><Enter><Right><Right><Enter>3<Enter>Widget<Enter>1.25<Enter>Y<Enter>M<Enter>"
    "<Enter><Enter><Enter>"  // Continue, totals Cont, ship-to
    "<Enter>JOHN SMITH<Enter>12 OAK LANE<Enter>SPRINGFIELD IL<Enter><Enter>"  // Manl/Recd
    "<Enter><Enter>2<Enter>"                                  // CONTINUE, copies, two pages
    "<Enter>";                                                // Print
const std::string first_page = print_first_page + "<Enter>";  // Continue: the next page
const std::string second_page =
    "<Right><Right><Enter>2<Enter>Gadget<Enter>40<Enter><Enter>M<Enter>"
    "<Enter><Enter>"  // Continue, totals Cont: the print menu
    "<Enter>";        // Print

#if QUIRVA_PDF_PRINTING

std::set<std::string> files_in(const std::filesystem::path& dir) {
    std::set<std::string> names;
    for (const auto& f : std::filesystem::directory_iterator(dir)) {
        names.insert(f.path().filename().string());
    }
    return names;
}

std::string squeezed(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c != ' ' || (!out.empty() && out.back() != ' ' && out.back() != '\n')) out += c;
    }
    return out;
}

class PdfDocuments : public ::testing::Test {
protected:
    void SetUp() override {
        if (!testing::have_poppler()) GTEST_SKIP() << "pdftotext (package poppler-utils) needed";
    }
    TempDir pdfs;
};

TEST_F(PdfDocuments, TwoPagesAreOneFileAndTheFormShowsTheirNumber) {
    for (const char* style : {"faithful", "typeset"}) {
        SCOPED_TRACE(style);
        // Each run starts the program afresh in a data directory and a folder of its own.
        auto run = [&](const TempDir& out, const std::string& keys) {
            auto h = std::make_unique<Harness>();
            auto port = make_printer_port("pdf:" + out.path().string() + "?style=" + style);
            h->port_override = port.get();
            h->run(keys);
            return h;
        };
        TempDir typing, two, again;
        // Page 2 is typed under the number it will carry, not the next one.
        auto h = run(typing, first_page);
        std::string row2 =
            "\u2502 Date: 2/14/91         INVOICE     1001              Page 2 Of 2 ";
        EXPECT_EQ(h->row(2).substr(0, row2.size()), row2) << h->dump();
        h = run(two, first_page + second_page);
        EXPECT_EQ(files_in(two.path()), std::set<std::string>{"INVOICE-1001.pdf"}) << h->dump();
        std::string file = (two.path() / "INVOICE-1001.pdf").string();
        EXPECT_EQ(testing::pdf_info(file, "Pages"), "2");
        EXPECT_EQ(testing::pdf_info(file, "Title"), "INVOICE-1001");
        if (testing::have_qpdf()) {
            EXPECT_EQ(testing::qpdf_problems(file), "");
        }
        // A later print of the same name is the one that gets the counter.
        h = run(again, first_page + second_page + "<Right><Enter><Enter>");  // Prt Same One
        EXPECT_EQ(files_in(again.path()),
                  (std::set<std::string>{"INVOICE-1001.pdf", "INVOICE-1001-2.pdf"}))
            << h->dump();
    }
}

TEST_F(PdfDocuments, TypesetInvoiceReadsInOrder) {
    Harness h;
    // Any PNG serves as the business's logo.
    std::filesystem::copy_file(
        std::filesystem::path(QUIRVA_SOURCE_DIR) / "doc" / "invoice-faithful.png",
        h.dir.path() / "LOGO.PNG");
    auto port = make_printer_port("pdf:" + pdfs.path().string() + "?style=typeset&paper=letter");
    h.port_override = port.get();
    h.run(first_page + second_page);
    std::string file = (pdfs.path() / "INVOICE-1001.pdf").string();
    ASSERT_TRUE(std::filesystem::exists(file)) << h.dump();
    if (testing::have_qpdf()) {
        EXPECT_EQ(testing::qpdf_problems(file), "");
    }
    EXPECT_NE(testing::pdf_info(file, "Page size").find("612 x 792"), std::string::npos);
    EXPECT_EQ(testing::pdf_info(file, "Subject"), "Invoice 1001 for JOHN SMITH");
    EXPECT_NE(testing::pdf_info(file, "CreationDate"), "");
    auto fonts = testing::command_output("pdffonts '" + file + "'");
    ASSERT_TRUE(fonts);
    EXPECT_NE(fonts->find("DejaVuSans-Bold"), std::string::npos) << *fonts;
    EXPECT_EQ(fonts->find(" no "), std::string::npos) << "every font embedded: " << *fonts;

    auto images = testing::command_output("pdfimages -list '" + file + "'");
    ASSERT_TRUE(images);
    EXPECT_NE(images->find("\n   1     0 image"), std::string::npos)
        << "the logo on page 1: " << *images;
    auto pages = testing::pdf_text(file);
    ASSERT_EQ(pages.size(), 2u);
    std::string one, two;
    for (const auto& l : pages[0]) one += squeezed(l) + "\n";
    for (const auto& l : pages[1]) two += squeezed(l) + "\n";
    // The facts, the address, the line and the totals, each in reading order.
    auto in_order = [](const std::string& text, const std::vector<std::string>& parts) {
        std::size_t at = 0;
        for (const auto& part : parts) {
            std::size_t found = text.find(part, at);
            if (found == std::string::npos)
                return "'" + part + "' missing after offset " + std::to_string(at) + " in:\n" +
                       text;
            at = found + part.size();
        }
        return std::string();
    };
    EXPECT_EQ(in_order(one, {"INVOICE", "Number 1001", "Page 1 of 2", "SOLD TO", "JOHN SMITH",
                             "12 OAK LANE", "QTY DESCRIPTION UNIT PRICE TAX AMOUNT",
                             "3 Widget 1.25 Tx 3.75", "Sub Total 3.75", "Sales Tax", "Page Total"}),
              "");
    EXPECT_EQ(in_order(two, {"Page 2 of 2", "2 Gadget 40.00 80.00", "Sub Total 80.00",
                             "Total Due 80.00", "Thank you!"}),
              "");
}

// A PDF folder that cannot be written is the disk's error, naming the folder; the number
// stays for the next print.
TEST_F(PdfDocuments, FolderThatCannotBeWrittenIsADiskError) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to mount a small disk";
    struct Case {
        bool full;
        int number;
        const char* why;
    } cases[] = {{true, 61, "No space left on device"}, {false, 70, "Read-only file system"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        TempDir out;
        testing::SmallDisk disk(out.path(), "64k");
        if (!disk.mounted()) GTEST_SKIP() << "cannot mount a tmpfs: " << disk.error();
        c.full ? disk.fill() : disk.make_read_only();
        Harness h;
        std::string folder = out.path().string();
        auto port = make_printer_port("pdf:" + folder);
        h.port_override = port.get();
        h.run(print_first_page);
        std::string row21 =
            "    ERROR  " + std::to_string(c.number) + "  Press Any Key To Continue.";
        row21 += std::string(42 - row21.size(), ' ') + folder.substr(0, 37);
        row21.resize(80, ' ');
        EXPECT_EQ(h.row(21), row21) << h.dump();
        std::string row22 = std::string("    cannot write to the PDF folder: ") + c.why;
        row22.resize(80, ' ');
        EXPECT_EQ(h.row(22), row22) << h.dump();
        EXPECT_EQ(h.dir.read("SETUP2.DAT").find("\" 1002\""), std::string::npos)
            << "the number stays for the next print";
    }
}

#endif  // QUIRVA_PDF_PRINTING

#if QUIRVA_CUPS_PRINTING
// A CUPS queue that does not exist, or no default queue: ERROR 24 and the cause beside it.
TEST(CupsErrors, MissingQueueAndNoDefaultAreNamed) {
    if (auto why = testing::CupsScheduler::unavailable(); !why.empty()) GTEST_SKIP() << why;
    testing::Listener printer;
    testing::CupsScheduler scheduler(
        {{"Front_Desk", "socket://127.0.0.1:" + std::to_string(printer.port()), ""}}, false);
    testing::ScopedEnv server("CUPS_SERVER", scheduler.socket_path().c_str());
    testing::ScopedEnv no_destination("LPDEST", nullptr);
    testing::ScopedEnv no_printer("PRINTER", nullptr);
    cupsSetServer(nullptr);
    struct Case {
        const char* printer;
        const char* message;
    } cases[] = {
        {"lp:Office_Laser", "no CUPS queue named Office_Laser (lpstat -p lists the queues)"},
        {"lp:", "no default CUPS queue"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.printer);
        Harness h;
        auto port = make_printer_port(c.printer);
        h.port_override = port.get();
        h.run(print_first_page);
        std::string row21 = "    ERROR  24  Press Any Key To Continue.";
        row21.resize(80, ' ');
        std::string row22 = std::string("    ") + c.message;
        row22.resize(80, ' ');
        EXPECT_EQ(h.row(21), row21) << h.dump();
        EXPECT_EQ(h.row(22), row22) << h.dump();
    }
    cupsSetServer(nullptr);
}
#endif

}  // namespace
}  // namespace quirva
