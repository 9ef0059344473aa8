/*
 * Checks the catalogue's file format on its own and then its screens, played through a Harness
 * with a data directory of its own. The file tests feed text to read_catalogue and ValueReader and
 * compare what storable_entry and entry_line make of typed text. The screen tests write DESC.DAT
 * and UNIT.DAT first, since a run reads them from that directory, then play a string of keys and
 * compare the screen, the raw file bytes and the values read back. Both forms are compared because
 * a line can look right and still split into two values on reading.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "catalogue/catalogue_file.hpp"
#include "catalogue/catalogue_screen.hpp"
#include "core/description_catalogue.hpp"
#include "core/program.hpp"
#include "platform/error.hpp"
#include "tests/golden_screen.hpp"
#include "tests/test_support.hpp"

namespace quirva {
namespace {

using testing::Colours;
using testing::expect_screen;
using testing::Harness;


// Each line gets its CR LF, the last one too, so comparing a whole file also checks how it ends.
std::string lines_of(const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& line : lines) text += line + "\r\n";
    return text;
}

// An empty stem gives "1" to "17", so each price names its entry and a value that slipped by one
// place shows up at once.
std::vector<std::string> numbered(const std::string& stem) {
    std::vector<std::string> lines;
    for (int k = 1; k <= 17; ++k) lines.push_back(stem + std::to_string(k));
    return lines;
}

// Has to run before the keys are played. A new Harness has neither file, and entering or viewing
// would then report error 53.
void write_plain_catalogue(Harness& h) {
    h.dir.write(description_file_name, lines_of(numbered("Desc")));
    h.dir.write(price_file_name, lines_of(numbered("")));
}

// Keys that answer entries 1 to 17: `answers` for entry k (description, price), Enter alone
// for the others.
std::string entry_keys(int k = 0, const std::string& description = "",
                       const std::string& price = "") {
    std::string keys = "<Enter>";  // " ENTER Description "
    for (int i = 1; i <= 17; ++i) {
        // With k = 0 no entry matches, so all 34 answers are Enter alone. With k = 5 and a price
        // of "12.50", entry 5 gets Enter for its description and then the typed price.
        keys += i == k ? description + "<Enter>" + price + "<Enter>" : "<Enter><Enter>";
    }
    return keys;
}

// Reads from disk through a new DataDirectory, so the result shows what was saved and not what the
// running program holds in memory.
DescriptionCatalogue read_back(const Harness& h) {
    return read_catalogue(DataDirectory(h.dir.path()));
}

// The caller gives the count. Asking for three values from three lines shows whether a line in the
// middle was taken as one value or more.
std::vector<std::string> values_of(const std::string& content, int count) {
    ValueReader values(content, "TEST.DAT");
    std::vector<std::string> out;
    for (int i = 0; i < count; ++i) out.push_back(values.read_value());
    return out;
}

TEST(CatalogueFile, ReadsBothFilesEntryByEntry) {
    Harness h;
    // Six special lines and eleven of "x" make up the 17 entries. Fewer would raise 62 before any
    // value could be compared.
    h.dir.write(description_file_name,
                lines_of({"Widget", " ", "", "   Gear  ", "\"Bolts, 10mm\"", "ab\"c"}) +
                    lines_of(std::vector<std::string>(11, "x")));
    h.dir.write(price_file_name, lines_of(numbered("")));
    DescriptionCatalogue c = read_back(h);
    EXPECT_EQ(c.catalogue_description[0], "Widget");
    EXPECT_EQ(c.catalogue_description[1], "");  // a single space
    EXPECT_EQ(c.catalogue_description[2], "");  // an empty line
    // Leading spaces are dropped on reading and trailing ones stay. Around a quoted value the
    // quotes go and its comma stays, while a quote inside an unquoted text is an ordinary
    // character.
    EXPECT_EQ(c.catalogue_description[3], "Gear  ");
    EXPECT_EQ(c.catalogue_description[4], "Bolts, 10mm");
    EXPECT_EQ(c.catalogue_description[5], "ab\"c");
    EXPECT_EQ(c.catalogue_description[16], "x");
    EXPECT_EQ(c.catalogue_price[16], "17");
}

// Follows a text through its four forms. A comma makes entry_line put quotes around the text. A
// double quote becomes a single one where it would open the value or end a quoted one, so 6" pipe,
// steel is kept with 6' while say "hi" stays as typed.
TEST(CatalogueFile, WrittenEntriesReadBackAsStored) {
    struct Case {
        std::string typed;
        std::string stored;  // kept in the catalogue
        std::string line;    // written to the file
        std::string back;    // read from the file
    } cases[] = {
        {"", " ", " ", ""},
        {"Widget", "Widget", "Widget", "Widget"},
        {"  Widget", "  Widget", "  Widget", "Widget"},  // the format drops leading spaces
        {"12.50", "12.50", "12.50", "12.50"},
        {"Nuts, bolts", "Nuts, bolts", "\"Nuts, bolts\"", "Nuts, bolts"},
        {"1,000", "1,000", "\"1,000\"", "1,000"},
        {" a, b ", " a, b ", "\" a, b \"", " a, b "},
        {",", ",", "\",\"", ","},
        {"\"Quoted", "'Quoted", "'Quoted", "'Quoted"},
        {"  \"Quoted\"", "  'Quoted'", "  'Quoted'", "'Quoted'"},
        {"6\" pipe, steel", "6' pipe, steel", "\"6' pipe, steel\"", "6' pipe, steel"},
        {"say \"hi\"", "say \"hi\"", "say \"hi\"", "say \"hi\""},  // reads back as it is
    };
    for (const auto& c : cases) {
        std::string stored = storable_entry(c.typed);
        EXPECT_EQ(stored, c.stored) << c.typed;
        EXPECT_EQ(entry_line(stored), c.line) << c.typed;
        // In the middle of a file the entry stays one value.
        EXPECT_EQ(values_of("before\r\n" + entry_line(stored) + "\r\nafter\r\n", 3),
                  (std::vector<std::string>{"before", c.back, "after"}))
            << c.typed;
        // Stored again after reading back, it does not change any more.
        EXPECT_EQ(entry_line(storable_entry(c.back)), c.back.empty() ? " " : entry_line(c.back))
            << c.typed;
    }
}

// Neither harness has catalogue files, so the opening screen and the way out of it must work
// without them.
TEST(CatalogueScreen, OpeningTextsAndMenu) {
    Harness h;
    h.run("", Next::descriptions_screen);
    expect_screen(h.screen, "opening_texts_and_menu", Colours::shown);

    Harness menu;
    menu.run("<Left><Enter>", Next::descriptions_screen);
    EXPECT_NE(menu.row(6).find(" THE QUIRVA PROGRAM "), std::string::npos);
}

TEST(CatalogueScreen, ViewShowsTheEntriesInTheirColumns) {
    Harness h;
    write_plain_catalogue(h);
    // Right and Enter choose viewing. Enter alone, as in entry_keys, chooses entering.
    h.run("<Right><Enter>", Next::descriptions_screen);
    // The text from column 7 (from column 8 for two-digit numbers), the price from column
    // 62; the opening texts are gone.
    expect_screen(h.screen, "view", Colours::shown);
}

TEST(CatalogueScreen, EnterAloneEverywhereKeepsAllEntries) {
    Harness h;
    std::vector<std::string> descriptions = numbered("Desc");
    descriptions[1] = " ";                // empty
    descriptions[2] = "";                 // empty, written as a single space
    descriptions[3] = "\"Bolts, 10mm\"";  // stays quoted
    std::vector<std::string> prices = numbered("");
    prices[4] = "12.50";
    prices[5] = " ";
    h.dir.write(description_file_name, lines_of(descriptions));
    h.dir.write(price_file_name, lines_of(prices));
    // Taken before the run, because the run rewrites both files and the old values could not be
    // read afterwards.
    DescriptionCatalogue before = read_back(h);

    h.run(entry_keys(), Next::descriptions_screen);
    // The 35 keys are used up and the program is waiting for another, so the save happened without
    // any further key.
    EXPECT_TRUE(h.keys_ran_out);
    // The one line that may differ: an empty line comes back as a single space. Both read as the
    // empty text, which is why the values before and after still agree.
    descriptions[2] = " ";
    EXPECT_EQ(h.dir.read(description_file_name), lines_of(descriptions));
    EXPECT_EQ(h.dir.read(price_file_name), lines_of(prices));
    DescriptionCatalogue after = read_back(h);
    EXPECT_EQ(after.catalogue_description, before.catalogue_description);
    EXPECT_EQ(after.catalogue_price, before.catalogue_price);
    expect_screen(h.screen, "saved_then_the_menu_again");
}

// Types over one entry in each case and expects the other 16 to stay in their places in both
// files. The first, fourth and last entries cover a space, a leading quote and commas, and prices
// follow the same rules as descriptions.
TEST(CatalogueScreen, TypedEntriesAreStoredAndReadBackInStep) {
    struct Case {
        int k;
        std::string description, price;
        std::string description_line, price_line;
        std::string description_back, price_back;
    } cases[] = {
        {1, " ", "", " ", "1", "", "1"},  // a single space: an empty entry
        {2, "   Gear", "3", "   Gear", "3", "Gear", "3"},
        {5, "Washer", "12.50", "Washer", "12.50", "Washer", "12.50"},
        {3, "Nuts, bolts", "1,000", "\"Nuts, bolts\"", "\"1,000\"", "Nuts, bolts", "1,000"},
        {4, "\"Quoted", "\"9", "'Quoted", "'9", "'Quoted", "'9"},
        {16, "6\" pipe, steel", "", "\"6' pipe, steel\"", "16", "6' pipe, steel", "16"},
        {17, "a,b,c", "x,", "\"a,b,c\"", "\"x,\"", "a,b,c", "x,"},
    };
    for (const auto& c : cases) {
        // A new directory for each case, so that the entry typed in one does not turn up in the
        // expected files of the next.
        Harness h;
        write_plain_catalogue(h);
        h.run(entry_keys(c.k, c.description, c.price), Next::descriptions_screen);
        std::vector<std::string> descriptions = numbered("Desc");
        std::vector<std::string> prices = numbered("");
        // Entries are numbered from 1 and the vectors from 0: case 17 changes index 16.
        auto i = static_cast<std::size_t>(c.k - 1);
        descriptions[i] = c.description_line;
        prices[i] = c.price_line;
        EXPECT_EQ(h.dir.read(description_file_name), lines_of(descriptions)) << c.k;
        EXPECT_EQ(h.dir.read(price_file_name), lines_of(prices)) << c.k;
        // All 17 read back in their places; the entry itself as stored.
        DescriptionCatalogue back = read_back(h);
        // A value split at a comma would move all later entries down by one. Comparing each place
        // with its own number finds that even where the changed entry looks right.
        for (std::size_t j = 0; j < 17; ++j) {
            std::string number = std::to_string(j + 1);
            EXPECT_EQ(back.catalogue_description[j], j == i ? c.description_back : "Desc" + number)
                << c.k << " entry " << j + 1;
            EXPECT_EQ(back.catalogue_price[j], j == i ? c.price_back : number)
                << c.k << " entry " << j + 1;
        }
        // Stops the test here when there is no program, since the next check reads through the
        // pointer.
        ASSERT_NE(h.program, nullptr);
        // Memory keeps the stored form and not the one read back: "   Gear" still has its three
        // spaces here, though the file gives "Gear".
        EXPECT_EQ(
            h.program->catalogue.catalogue_description[i],
            storable_entry(c.description.empty() ? "Desc" + std::to_string(c.k) : c.description));
    }
}

// The price must stay text. As a number 12.50 would lose its last zero.
TEST(CatalogueScreen, EntryScreenAndPriceShownAsText) {
    Harness h;
    write_plain_catalogue(h);
    h.run("<Enter>Bolt<Enter>12.50<Enter>", Next::descriptions_screen);
    expect_screen(h.screen, "entry_bolt_typed_over_desc1");
    // Both answers for entry 1 are given, so the keys run out at the description of entry 2 and
    // the cursor waits there.
    EXPECT_EQ(h.screen.cursor_row(), 2);
    EXPECT_EQ(h.screen.cursor_col(), 7);

    Harness view;
    write_plain_catalogue(view);
    // The view is opened in the same run, after the 17th price has been answered, so it shows the
    // entries just saved.
    view.run(entry_keys(5, "", "12.50") + "<Right><Enter>", Next::descriptions_screen);
    expect_screen(view.screen, "view_price_12_50_at_5");
}

// A run broken off before the last answer must change neither file. All four runs share one
// directory, so each also starts from what the one before left.
TEST(CatalogueScreen, InterruptedEntryLeavesTheFilesAsTheyWere) {
    Harness h;
    // Not as this program would write them, so any rewrite would show.
    std::string descriptions = "  Widget\nGear,Extra\n" + lines_of(numbered("D"));
    std::string prices = lines_of(numbered("  "));
    h.dir.write(description_file_name, descriptions);
    h.dir.write(price_file_name, prices);
    // There are 34 answers in all. 0 stops at the first description, 1 at the first price, 16
    // after eight full entries, and 33 leaves only the last price open.
    for (int answered : {0, 1, 16, 33}) {
        std::string keys = "<Enter>";
        for (int i = 0; i < answered; ++i) keys += "New<Enter>";
        // "Half" has no Enter behind it, so the keys run out in the middle of an answer.
        h.run(keys + "Half", Next::descriptions_screen);
        EXPECT_TRUE(h.keys_ran_out);
        EXPECT_EQ(h.dir.read(description_file_name), descriptions) << answered;
        EXPECT_EQ(h.dir.read(price_file_name), prices) << answered;
    }
    // A temporary file left behind would mean that a save had been started.
    for (const auto& entry : std::filesystem::directory_iterator(h.dir.path())) {
        EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << entry.path();
    }
}

// A missing file gives 53 and one that ends too early gives 62. Either way the run must not create
// the missing file or touch the one that is there.
TEST(CatalogueScreen, MissingOrShortFilesAreErrorsAndNothingIsWritten) {
    struct Case {
        const char* name;
        bool write_descriptions;
        std::string prices;  // "" for no UNIT.DAT
        const char* keys;
        const char* report;
    } cases[] = {
        {"enter, no UNIT.DAT", true, "", "<Enter>", "ERROR  53 "},
        {"view, no UNIT.DAT", true, "", "<Right><Enter>", "ERROR  53 "},
        {"enter, no DESC.DAT", false, lines_of(numbered("")), "<Enter>", "ERROR  53 "},
        {"enter, 16 prices", true, lines_of(std::vector<std::string>(16, "1")), "<Enter>",
         "ERROR  62 "},
        {"enter, empty UNIT.DAT", true, " ", "<Enter>", "ERROR  62 "},
    };
    for (const auto& c : cases) {
        Harness h;
        // Kept in a variable so that the bytes after the error can be compared with exactly those
        // written before it.
        std::string descriptions = lines_of(numbered("Desc"));
        if (c.write_descriptions) h.dir.write(description_file_name, descriptions);
        if (!c.prices.empty()) h.dir.write(price_file_name, c.prices);
        h.run(c.keys, Next::descriptions_screen);  // the keys run out at the report
        EXPECT_NE(h.row(21).find(c.report), std::string::npos) << c.name << ": " << h.row(21);
        EXPECT_EQ(h.dir.exists(description_file_name), c.write_descriptions) << c.name;
        if (c.write_descriptions) {
            EXPECT_EQ(h.dir.read(description_file_name), descriptions) << c.name;
        }
        EXPECT_EQ(h.dir.exists(price_file_name), !c.prices.empty()) << c.name;
        if (!c.prices.empty()) {
            EXPECT_EQ(h.dir.read(price_file_name), c.prices) << c.name;
        }
    }
}

// CatalogueReader fills its catalogue entry by entry, and with two prices it fails at the third.
// Reading straight into the program's catalogue would have replaced entry 1 by then, so "OLD"
// shows that a failed load keeps the old entries.
TEST(CatalogueScreen, LoadLeavesTheCatalogueAsItWasOnAnError) {
    Harness h;
    h.dir.write(description_file_name, lines_of(numbered("Desc")));
    h.dir.write(price_file_name, "1\r\n2\r\n");
    Program& p = h.start("");
    p.catalogue.catalogue_description[0] = "OLD";
    EXPECT_THROW(load_catalogue(p), BasicError);
    EXPECT_EQ(p.catalogue.catalogue_description[0], "OLD");
}

}  // namespace
}  // namespace quirva
