/*
 * Checks what init_data_directory puts into a directory and that the program can then work with
 * it. The first tests read the files back through the program's own readers and look at the
 * created and kept lists of the report. InstalledHarness then lays the same files under a Harness,
 * where scripted keys walk through the menus and the screen, the printed bytes and the launcher
 * are compared. The last test runs the built program through the shell and searches its messages.
 */
#include "utilities/installation.hpp"
#include "core/printer_command_set.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "basic/numbers.hpp"
#include "core/address_record.hpp"
#include "core/colour_scheme.hpp"
#include "core/description_catalogue.hpp"
#include "core/program.hpp"
#include "core/setup_record.hpp"
#include "platform/clock.hpp"
#include "platform/error.hpp"
#include "tests/test_support.hpp"
#include "utilities/printer_commands.hpp"

namespace quirva {
namespace {

namespace fs = std::filesystem;
using testing::Harness;
using testing::TempDir;

// The order counts: the report of a fresh directory is compared with this list as a whole. CUST1
// is absent because only a demo run creates it.
const std::vector<std::string> every_file = {"INST.DAT",  "SETUP2.DAT", "MANUAL2.DAT", "ORDER2",
                                             "PRTC2.DAT", "DESC.DAT",   "UNIT.DAT"};

// Splits at CR LF. A final CR LF opens no further line, so "a\r\nb\r\n" gives two lines, not
// three.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find("\r\n", start);
        // A last line without CR LF runs to the end of the text; start then lands past the size
        // and the loop stops.
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

// Every line ends with CR LF, holds no control character and is at most `width` long.
void expect_plain_text(const std::string& name, const std::string& text, std::size_t width) {
    // For an empty text size() - 2 would wrap around and substr would throw. ASSERT leaves only
    // this helper; the calling test goes on.
    ASSERT_FALSE(text.empty()) << name;
    EXPECT_EQ(text.substr(text.size() - 2), "\r\n") << name;
    std::size_t number = 0;
    for (const std::string& line : lines_of(text)) {
        ++number;
        EXPECT_LE(line.size(), width) << name << " line " << number << ": " << line;
        for (char c : line) {
            // Without the cast a byte such as 0xC4 would be negative where char is signed, and
            // would be taken for a control character.
            EXPECT_GE(static_cast<unsigned char>(c), 32) << name << " line " << number;
        }
    }
    // No lone CR or LF: every LF belongs to a CR LF.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'),
              std::count(text.begin(), text.end(), '\r'))
        << name;
}

TEST(Installation, FreshDirectoryGetsEveryFile) {
    TempDir temp;
    // Two levels below the temporary directory, so the missing parent has to be made as well.
    fs::path dir = temp.path() / "new" / "books";
    InitReport report = init_data_directory(dir, false);
    EXPECT_EQ(report.created, every_file);
    EXPECT_TRUE(report.kept.empty());

    DataDirectory data(dir);
    // Colours, settings, printer codes and the blank catalogue read as the program reads them.
    ColourScheme colours = read_colour_scheme(data);
    EXPECT_EQ(colours.text_fg, 15);
    EXPECT_EQ(colours.text_bg, 1);
    EXPECT_EQ(colours.hint_fg, 14);
    SetupRecord setup;
    load_setup(setup, data);
    EXPECT_EQ(setup.sales_tax_rate, ".06");
    EXPECT_EQ(setup.home_record_file, "1");
    EXPECT_EQ(setup.document_number, "1001");
    EXPECT_EQ(setup.laser_printer, "Y");
    EXPECT_FALSE(setup.saved_date.empty());
    // Both sides are cut down to the year: the last four characters of the saved date against
    // today's text from position 6 on.
    EXPECT_EQ(setup.saved_date.substr(setup.saved_date.size() - 4),
              SystemClock().today().substr(6));  // this year
    EXPECT_EQ(lines_of(data.read_all("SETUP2.DAT")).size(), 18u);

    ValueReader prtc = ValueReader::open(data, "PRTC2.DAT");
    std::vector<double> codes;
    // Nine ON codes come first and nine OFF codes after them, so codes[9] below is the first OFF
    // code. at_end then shows that nothing follows the eighteenth.
    for (int i = 0; i < 18; ++i) codes.push_back(prtc.read_number());
    EXPECT_TRUE(prtc.at_end());
    EXPECT_EQ(codes[0], 27);
    EXPECT_EQ(codes[9], 18);
    for (const char* name : {"DESC.DAT", "UNIT.DAT"}) {
        // A blank entry is a line holding one space, not an empty line: 17 lines of 3 bytes each.
        EXPECT_EQ(data.read_all(name), [] {
            std::string blank;
            for (int i = 0; i < 17; ++i) blank += " \r\n";
            return blank;
        }()) << name;
    }
    EXPECT_FALSE(fs::exists(dir / "CUST1"));

    // No program file: the address-records program is part of this one, so the directory
    // works copied anywhere (a FAT stick has no links and no run bits).
    EXPECT_FALSE(fs::exists(fs::symlink_status(dir / "ADDRCD.XCH")));
}

TEST(Installation, ManualAndOrderFormAreReadyToReadAndPrint) {
    TempDir temp;
    init_data_directory(temp.path(), false);
    std::string manual = temp.read("MANUAL2.DAT");
    expect_plain_text("MANUAL2.DAT", manual, 78);
    std::size_t manual_lines = lines_of(manual).size();
    EXPECT_GT(manual_lines, 300u);
    EXPECT_LT(manual_lines, 600u);  // the reader's limit: the whole manual fits in it
    // The opening screen points at this chapter.
    EXPECT_NE(manual.find("TROUBLESHOOTING"), std::string::npos);
    for (const char* error : {" 5 ", " 6 ", " 24 ", " 25 ", " 27 ", " 53 ", " 57 ", " 61 ", " 62 ",
                              " 63 ", " 70 ", " 71 "}) {
        // The number must open a line after two spaces, one added here and one from the list, so
        // the same number inside a sentence does not count.
        EXPECT_NE(manual.find("\r\n " + std::string(error)), std::string::npos) << error;
    }

    std::string form = temp.read("ORDER2");
    expect_plain_text("ORDER2", form, 78);
    // run_order_form prints no more than 50 lines, so a longer form would lose its end on paper.
    EXPECT_LE(lines_of(form).size(), 50u);
}

TEST(Installation, ExistingFilesAreKept) {
    TempDir temp;
    temp.write("SETUP2.DAT", "\"MY OWN BUSINESS\"\r\n");
    temp.write("MANUAL2.DAT", "my notes\r\n");
    // The link points nowhere, so following it would find no file; read_symlink further down
    // compares the link itself.
    fs::create_symlink("/nonexistent/elsewhere", temp.path() / "ADDRCD.XCH");
    InitReport report = init_data_directory(temp.path(), false);
    // Two of the seven files were there before, which leaves five to create.
    EXPECT_EQ(report.kept, (std::vector<std::string>{"SETUP2.DAT", "MANUAL2.DAT"}));
    EXPECT_EQ(report.created.size(), 5u);
    EXPECT_EQ(temp.read("SETUP2.DAT"), "\"MY OWN BUSINESS\"\r\n");
    EXPECT_EQ(temp.read("MANUAL2.DAT"), "my notes\r\n");
    // An ADDRCD.XCH of the directory is left alone.
    EXPECT_EQ(fs::read_symlink(temp.path() / "ADDRCD.XCH"), "/nonexistent/elsewhere");

    // A second run keeps everything.
    InitReport again = init_data_directory(temp.path(), true);
    // The second run asks for the demo, yet only CUST1 is new: all seven default files exist by
    // now and are kept.
    EXPECT_EQ(again.created, std::vector<std::string>{"CUST1"});
    EXPECT_EQ(again.kept.size(), every_file.size());
    // The blank catalogue made by the first run stays: the demo does not replace it.
    EXPECT_EQ(temp.read("DESC.DAT").substr(0, 3), " \r\n");
}

TEST(Installation, DemoHasSampleCustomersAndCatalogue) {
    TempDir temp;
    InitReport report = init_data_directory(temp.path(), true);
    EXPECT_NE(std::find(report.created.begin(), report.created.end(), "CUST1"),
              report.created.end());
    DataDirectory data(temp.path());
    RecordFile cust(data, "CUST1");
    ASSERT_EQ(cust.record_count(), 12);
    // The exact size shows that no partial record or end mark follows the twelfth record.
    EXPECT_EQ(temp.read("CUST1").size(), 12u * RecordFile::record_size);
    // Each record adds to one counter of each pair: blank or filled first ten characters of opt,
    // and blank or filled last four of zip. The checks after the loop want every kind to occur at
    // least once.
    int three_line = 0, four_line = 0, with_extension = 0, without_extension = 0;
    for (long n = 1; n <= cust.record_count(); ++n) {
        AddressRecord r = AddressRecord::from_bytes(cust.read(n));
        EXPECT_FALSE(r.is_empty()) << n;
        EXPECT_EQ(r.code.size(), 18u);
        // Only the first five characters must be digits; the other four may be blank.
        EXPECT_TRUE(std::all_of(r.zip.begin(), r.zip.begin() + 5, ::isdigit)) << n;
        (r.opt.substr(0, 10) == std::string(10, ' ') ? three_line : four_line)++;
        (r.zip.substr(5) == "    " ? without_extension : with_extension)++;
    }
    EXPECT_GT(three_line, 0);
    EXPECT_GT(four_line, 0);
    EXPECT_GT(with_extension, 0);
    EXPECT_GT(without_extension, 0);
    AddressRecord first = AddressRecord::from_bytes(cust.read(1));
    // Fields come back padded to their full width, so the trailing spaces belong to the expected
    // text.
    EXPECT_EQ(first.code, "SMITH01           ");
    EXPECT_EQ(first.name, "JOHN SMITH               ");
    EXPECT_EQ(first.zip, "62701    ");

    ValueReader desc = ValueReader::open(data, "DESC.DAT");
    ValueReader unit = ValueReader::open(data, "UNIT.DAT");
    std::vector<std::string> descriptions, prices;
    // Both files are read in step, entry k of one belonging to entry k of the other. The at_end
    // checks then show that neither holds more than entry_count values.
    for (int k = 0; k < DescriptionCatalogue::entry_count; ++k) {
        descriptions.push_back(desc.read_value());
        prices.push_back(unit.read_value());
    }
    EXPECT_TRUE(desc.at_end());
    EXPECT_TRUE(unit.at_end());
    EXPECT_EQ(descriptions[0], "Consulting per hour");
    EXPECT_EQ(prices[0], "65.00");
    // At least eleven entries need a price above zero; the others may be blank or zero.
    EXPECT_GT(std::count_if(prices.begin(), prices.end(),
                            [](const std::string& p) { return numeric_value(p) > 0; }),
              10);
}

TEST(Installation, PathThatIsAFileIsRefused) {
    TempDir temp;
    temp.write("plain", "x");
    // The failure has to arrive as a BasicError; an exception of the filesystem library would not
    // satisfy this check.
    EXPECT_THROW(init_data_directory(temp.path() / "plain", false), BasicError);
}

// A Harness whose data directory holds exactly what --init (or --demo) delivers.
struct InstalledHarness : Harness {
    // The base Harness is built first and its directory may already hold these two files.
    // init_data_directory would keep them, so they are removed to let the delivered ones take
    // their place.
    explicit InstalledHarness(bool demo) {
        fs::remove(dir.path() / "INST.DAT");
        fs::remove(dir.path() / "SETUP2.DAT");
        init_data_directory(dir.path(), demo);
    }
};

bool on_main_menu(const Harness& h) {
    return h.text_at(6, 30, 20) == " THE QUIRVA PROGRAM ";
}

TEST(Installation, ProgramStartsAndReachesEveryMainMenuItem) {
    // Indexed by menu item number, so element 0 stays empty.
    std::string to_item[10];
    for (int k = 1; k <= 9; ++k) {
        to_item[k] = "<Enter>";  // Continue on the opening screen
        // The bar starts on item 1, so item k takes k - 1 steps down: item 3 is
        // <Enter><Down><Down><Enter>.
        for (int i = 1; i < k; ++i) to_item[k] += "<Down>";
        to_item[k] += "<Enter>";
    }
    std::string setup_answers;
    for (int i = 0; i < 11; ++i) setup_answers += "<Enter>";
    // Items 5 and 9 are not in the table because they end the run instead of coming back; they are
    // checked on their own below. In the bar menus <Left> from the first item goes round to the
    // last one.
    struct Case {
        int item;
        std::string there_and_back;  // keys after the item is chosen, ending on the main menu
    } cases[] = {
        {1, "<Left><Enter>"},                       // document menu: Main Menu
        {2, "<Left><Enter>"},                       //
        {3, "<Left><Enter>"},                       //
        {4, setup_answers + "3<Enter>"},            // every setting kept, then Main Menu
        {6, "<Enter><Right><Enter><Left><Enter>"},  // send ON, send OFF, Main Menu
        {7, "<Right><Enter><Left><Enter>"},         // view the catalogue, then MENU
        {8, "<Right><Enter><Esc><Enter>"},          // Read Manual, Esc, Continue
    };
    for (bool demo : {false, true}) {
        for (const Case& c : cases) {
            // A new directory for each case, so nothing one item saves can help or disturb the
            // next.
            InstalledHarness h(demo);
            h.run(to_item[c.item] + c.there_and_back);
            // Keys that ran out mean the program was still waiting for input; a run that ends by
            // itself leaves this false, as for items 5 and 9 below.
            EXPECT_TRUE(h.keys_ran_out) << "item " << c.item;
            EXPECT_TRUE(on_main_menu(h)) << "item " << c.item << " demo " << demo << "\n"
                                         << h.dump();
            // The 1 is the home_record_file of the delivered settings.
            EXPECT_EQ(h.text_at(20, 34, 13), "Record File 1") << "item " << c.item;
        }
        // Printer Commands sent the delivered codes.
        InstalledHarness p(demo);
        p.run(to_item[6] + "<Enter>");
        // The nine ON codes, 27, 15 and seven zeros, then the line end. The zeros are built by
        // count because a string made from a literal would stop at the first one.
        EXPECT_EQ(p.printed(), std::string("\x1b\x0f") + std::string(7, '\0') + "\r\n");
        // Address Records hands over to this program file as ADDRCD.XCH.
        InstalledHarness a(demo);
        a.run(to_item[5]);
        EXPECT_FALSE(a.keys_ran_out);
        EXPECT_EQ(a.launcher.started_as, "ADDRCD.XCH");
        // Quit ends the run.
        InstalledHarness q(demo);
        q.run(to_item[9] + "<Enter>");
        EXPECT_FALSE(q.keys_ran_out);
        EXPECT_EQ(q.status, 0);
    }
}

TEST(Installation, CommandLineInitAndDemo) {
    TempDir temp;
    auto run = [&](const std::string& args) {
        // Error output is joined to the normal output, so the failure messages below show it too.
        std::string command = std::string(QUIRVA_BINARY) + " " + args + " 2>&1";
        std::string output;
        FILE* pipe = ::popen(command.c_str(), "r");
        // Without a pipe the text stays empty, and the first search below fails and reports it.
        if (pipe == nullptr) return output;
        // Longer lines arrive in pieces of up to 255 characters and are joined again by the
        // append.
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) output += buffer;
        ::pclose(pipe);
        return output;
    };
    std::string dir = (temp.path() / "shop").string();
    std::string first = run("--init " + dir);
    EXPECT_NE(first.find("created MANUAL2.DAT"), std::string::npos) << first;
    EXPECT_EQ(first.find("ADDRCD.XCH"), std::string::npos) << first;
    EXPECT_EQ(first.find("kept"), std::string::npos) << first;
    // Run on the directory just made, so the same settings file that was created before must now
    // be reported as kept.
    std::string second = run("--demo " + dir);
    EXPECT_NE(second.find("kept SETUP2.DAT (already there)"), std::string::npos) << second;
    EXPECT_NE(second.find("created CUST1"), std::string::npos) << second;
    EXPECT_FALSE(fs::exists(fs::path(dir) / "ADDRCD.XCH"));
}

}  // namespace
}  // namespace quirva
