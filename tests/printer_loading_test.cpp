// What the program loads before its first print: the lp: and pdf: printers' module (and the
// seventy libraries under it) only when a print needs it. The dynamic linker's own report
// (LD_DEBUG=files) names every library the program loads, dlopen included.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/printer.hpp"
#include "platform/printers/heavy_ports.hpp"
#include "platform/printers/pdf_test_support.hpp"
#include "platform/printers/printer_test_support.hpp"
#include "tests/program_run.hpp"
#include "tests/test_support.hpp"

namespace quirva {
namespace {

using testing::TempDir;

// A headless run of `keys` in a new demo directory, printing to `printer`, with the
// dynamic linker's report of what it loads in `err`.
testing::ProgramRun run_reporting_loads(const TempDir& dir, const std::string& keys,
                                        const std::string& printer) {
    TempDir io;
    io.write("keys", keys);
    testing::run_within({"--demo", (dir.path() / "data").string()});
    ::setenv("LD_DEBUG", "files", 1);
    testing::ProgramRun run = testing::finish_quirva(
        testing::start_quirva({"--dir", (dir.path() / "data").string(), "--keys",
                               (io.path() / "keys").string(), "--printer", printer},
                              io),
        io);
    ::unsetenv("LD_DEBUG");
    return run;
}

TEST(PrinterLoading, ThePdfModuleIsLoadedAtTheFirstPrintNotAtStartUp) {
    if (std::string why = printing_left_out("pdf"); !why.empty()) GTEST_SKIP() << why;
    TempDir dir;
    const std::string printer = "pdf:" + (dir.path() / "pdf").string();
    // The opening screen, then the end of the keys: nothing printed.
    testing::ProgramRun opening = run_reporting_loads(dir, "", printer);
    ASSERT_FALSE(opening.timed_out);
    ASSERT_NE(opening.err.find("libc.so"), std::string::npos) << "no loader report";
    EXPECT_EQ(opening.err.find("quirva-ports.so"), std::string::npos);
    EXPECT_EQ(opening.err.find("libcairo"), std::string::npos);
    // An invoice printed: the module comes then, and the PDF is made.
    const std::string print_one =
        "<Enter><Enter><Right><Right><Enter>1<Enter>WIDGET<Enter>2.50<Enter><Enter>M<Enter>"
        "<Enter><Enter><Enter><Enter>1<Enter><Enter><Enter>1<Enter><Enter><Enter>";
    testing::ProgramRun printed = run_reporting_loads(dir, print_one, printer);
    ASSERT_FALSE(printed.timed_out);
    EXPECT_NE(printed.err.find("quirva-ports.so"), std::string::npos);
    bool made = false;
    for (const auto& f : std::filesystem::directory_iterator(dir.path() / "pdf")) {
        made = made || f.path().extension() == ".pdf";
    }
    EXPECT_TRUE(made);
    // The typeset style too: the program describes its pages to a port it has not loaded.
    const std::string typeset = "pdf:" + (dir.path() / "typeset").string() + "?style=typeset";
    testing::ProgramRun styled = run_reporting_loads(dir, print_one, typeset);
    ASSERT_FALSE(styled.timed_out);
    made = false;
    for (const auto& f : std::filesystem::directory_iterator(dir.path() / "typeset")) {
        made = made || f.path().extension() == ".pdf";
    }
    EXPECT_TRUE(made);
}

// The faithful PDF embeds the program's own cut of DejaVu Sans Mono. On a machine whose
// fontconfig gives a font that cannot be cut that way (outlines that are not TrueType), the
// PDF is still made, by cairo with that font, and reads the same.
TEST(PrinterLoading, AFontThatCannotBeCutDownLeavesTheFaithfulPdfToCairo) {
    if (std::string why = printing_left_out("pdf"); !why.empty()) GTEST_SKIP() << why;
    if (!testing::have_poppler()) GTEST_SKIP() << "pdftotext (package poppler-utils) needed";
    TempDir dir;
    const std::string print_one =
        "<Enter><Enter><Right><Right><Enter>1<Enter>WIDGET<Enter>2.50<Enter><Enter>M<Enter>"
        "<Enter><Enter><Enter><Enter>1<Enter><Enter><Enter>1<Enter><Enter><Enter>";
    // The fonts of the PDF printed into `folder` (pdffonts' table), after checking its text.
    auto fonts_of_print = [&](const std::string& folder) -> std::string {
        testing::ProgramRun run =
            run_reporting_loads(dir, print_one, "pdf:" + (dir.path() / folder).string());
        EXPECT_FALSE(run.timed_out);
        std::string file;
        for (const auto& f : std::filesystem::directory_iterator(dir.path() / folder)) {
            if (f.path().extension() == ".pdf") file = f.path().string();
        }
        if (file.empty()) return "no PDF";
        if (testing::have_qpdf()) {
            EXPECT_EQ(testing::qpdf_problems(file), "");
        }
        auto pages = testing::pdf_text(file);
        EXPECT_EQ(pages.size(), 1u);
        std::string text;
        for (const auto& page : pages) {
            for (const auto& line : page) text += line + "\n";
        }
        EXPECT_NE(text.find("WIDGET"), std::string::npos) << text;
        EXPECT_NE(text.find("***INVOICE***"), std::string::npos) << text;
        return testing::command_output("pdffonts '" + file + "'").value_or("pdffonts failed");
    };
    std::string own = fonts_of_print("own");
    EXPECT_NE(own.find("+DejaVuSansMono"), std::string::npos) << own;
    EXPECT_NE(own.find("CID TrueType"), std::string::npos) << own;

    const std::filesystem::path cff_fonts = "/usr/share/fonts/opentype/urw-base35";
    if (!std::filesystem::is_directory(cff_fonts)) {
        GTEST_SKIP() << "fonts without TrueType outlines (package fonts-urw-base35) needed";
    }
    dir.write("fonts.conf", "<?xml version=\"1.0\"?>\n<fontconfig><dir>" + cff_fonts.string() +
                                "</dir><cachedir>" + (dir.path() / "cache").string() +
                                "</cachedir></fontconfig>\n");
    testing::ScopedEnv only_cff("FONTCONFIG_FILE", (dir.path() / "fonts.conf").c_str());
    std::string cairo = fonts_of_print("cairo");
    EXPECT_EQ(cairo.find("DejaVuSansMono"), std::string::npos) << cairo;
    EXPECT_NE(cairo.find(" yes "), std::string::npos) << "the font embedded: " << cairo;
}

TEST(PrinterLoading, ABadPdfOrLpPrinterIsRefusedAtStartUpAsBefore) {
    for (const char* kind : {"lp", "pdf"}) {
        if (std::string why = printing_left_out(kind); !why.empty()) GTEST_SKIP() << why;
    }
    struct Case {
        const char* printer;
        const char* words;
    } cases[] = {
        {"pdf:", "pdf: needs a directory"},
        {"pdf:/tmp?paper=folio", "paper must be a4 or letter, not 'folio'"},
        {"lp:office?timeout=never", "timeout"},
        {"lp:office?colour=red", "colour"},
        {"lp:office?format=ps", "format must be raw, text or pdf, not 'ps'"},
        {"lp:office?style=typeset&format=raw", "style=typeset goes with format=pdf"},
        {"pdf:/tmp?style=fancy", "style must be faithful or typeset, not 'fancy'"},
    };
    TempDir dir;
    testing::run_within({"--demo", (dir.path() / "data").string()});
    for (const Case& c : cases) {
        testing::ProgramRun run =
            testing::run_within({"--dir", (dir.path() / "data").string(), "--keys", "/dev/null",
                                 "--printer", c.printer});
        EXPECT_EQ(run.status, 2) << c.printer;
        EXPECT_NE(run.err.find(c.words), std::string::npos) << c.printer << ": " << run.err;
    }
}

}  // namespace
}  // namespace quirva
