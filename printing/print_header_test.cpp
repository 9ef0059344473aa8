// The top of the printed document: the title lines, the return address and every kind of
// address block.
#include <gtest/gtest.h>

#include "basic/numbers.hpp"
#include "core/document.hpp"
#include "core/program.hpp"
#include "printing/print_golden.hpp"
#include "printing/printed_form.hpp"
#include "printing/printing_screens.hpp"
#include "tests/test_support.hpp"

namespace quirva {
namespace {

using testing::at;
using testing::Harness;
using testing::Printout;
using testing::same_printout;

// Pads to 25 characters, the width these tests use for a record's text fields. The text must not
// be longer: 25 - text.size() is unsigned, so 26 characters would wrap to a huge count and the
// string constructor would throw.
std::string field(const std::string& text) {
    return text + std::string(25 - text.size(), ' ');
}

// The zip goes in as given, without padding, so a case spells out all nine characters itself:
// "61602    " is five digits and four blanks where the extension would be.
AddressRecord record(const std::string& city, const std::string& opt, const std::string& zip) {
    return AddressRecord{
        field("C1"), field("JONES HARDWARE"), field("12 ELM ST"), field(city), field(opt), zip};
}

class PrintedTop : public ::testing::Test {
protected:
    // h, p and d are initialised in this order, and each needs the one before it: start() returns
    // the program p refers to, and d refers to that program's document.
    Harness h;
    Program& p = h.start("");
    Document& d = p.document;

    void SetUp() override {
        // Comes first because the number and the terms below are copied out of the loaded setup.
        load_setup(p.setup, p.dir);
        d.header.kind = DocumentKind::invoice;
        d.header.number_text = p.setup.document_number;
        d.header.terms = p.setup.saved_terms;
        // With margin 5 the text starts in column 5, after four blanks. The at(5, ...) lines of
        // the tests and the label in after_label rest on this value.
        d.run.left_margin = 5;
    }
    // What the printer received, from the label line on.
    std::string after_label() const {
        std::string printed = h.printed();
        std::string label = "    SOLD TO:\r\n";
        auto at_label = printed.find(label);
        // Without the label the whole printout comes back rather than "", so a comparison fails
        // and shows what was printed. The four blanks in the label tie this helper to a left
        // margin of 5.
        return at_label == std::string::npos ? printed : printed.substr(at_label + label.size());
    }
};

TEST_F(PrintedTop, TitleDateAndNumberLines) {
    struct Case {
        DocumentKind kind;
        const char* number_text;
        std::vector<std::string> lines;
    } cases[] = {
        {DocumentKind::invoice,
         "1001",
         {at(35, "***INVOICE***"), at(61, "Date: 2/14/91"), at(63, "No. 1001 ")}},
        {DocumentKind::statement, "1001", {at(35, "**STATEMENT**"), at(61, "Date: 2/14/91"), ""}},
        {DocumentKind::purchase_order,
         "1001",
         {at(32, "**PURCHASE ORDER**"), at(61, "Date: 2/14/91"), at(63, "No. 1001 ")}},
        // A document without a number prints an empty line in its place.
        {DocumentKind::invoice, "", {at(35, "***INVOICE***"), at(61, "Date: 2/14/91"), ""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(kind_code(c.kind)) + "/" + c.number_text);
        // Empties the output file, since the lines are read by index from the top and must not
        // include the previous case's print.
        h.dir.write("PRINTER.OUT", "");
        d.header.kind = c.kind;
        // This text only decides whether there is a number line. The 1001 itself comes from the
        // setup's document_number, as NumberIsTheSetupsNumberAsANumber shows.
        d.header.number_text = c.number_text;
        d.address.address_source = AddressSource::typed;
        d.address.address_line1 = "X";
        print_document_top(p);
        auto lines = testing::split_printed(h.printed());
        // Stops the test before lines.begin() + 3 could run past the end.
        ASSERT_GE(lines.size(), 3u);
        EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 3), c.lines);
    }
}

TEST_F(PrintedTop, NumberIsTheSetupsNumberAsANumber) {
    // The number printed is the numeric value of the saved number, not the typed text.
    p.setup.document_number = " 0042";
    // Not empty, so a number line is printed, yet this text must not turn up in it.
    d.header.number_text = "whatever";
    d.address.address_source = AddressSource::typed;
    print_document_top(p);
    EXPECT_EQ(testing::split_printed(h.printed())[2], at(63, "No. 42 "));
}

TEST_F(PrintedTop, ReturnAddressOffKeepsTheLayout) {
    for (const char* flag : {"N", "n"}) {
        h.dir.write("PRINTER.OUT", "");
        p.setup.print_return_address = flag;
        // With no feeds the label follows the address block directly: three heading lines and four
        // address lines take indexes 0 to 6, so SOLD TO: is at index 7 even when the four are
        // empty.
        p.setup.address_line_feeds = "0";
        d.address.address_source = AddressSource::typed;
        print_document_top(p);
        auto lines = testing::split_printed(h.printed());
        ASSERT_GE(lines.size(), 8u) << flag;
        for (int i = 3; i < 7; ++i) EXPECT_EQ(lines[i], "") << flag << " line " << i + 1;
        EXPECT_EQ(lines[7], at(5, "SOLD TO:")) << flag;
    }
    // Anything but N or n prints it, an empty value too.
    for (const char* flag : {"Y", "", "x"}) {
        h.dir.write("PRINTER.OUT", "");
        p.setup.print_return_address = flag;
        print_document_top(p);
        EXPECT_EQ(testing::split_printed(h.printed())[3], at(5, "ACME SUPPLY")) << flag;
    }
}

// The label's index is 7 plus the feeds, so "4" puts it at 11. An empty or negative setting counts
// as no feeds, and "2.5" gives two, so the fraction adds no line.
TEST_F(PrintedTop, AddressLineFeedsBeforeTheLabel) {
    struct Case {
        const char* feeds;
        int lines;
    } cases[] = {{"0", 0}, {"", 0}, {"-2", 0}, {"1", 1}, {"2", 2}, {"4", 4}, {"2.5", 2}};
    for (const auto& c : cases) {
        h.dir.write("PRINTER.OUT", "");
        p.setup.address_line_feeds = c.feeds;
        d.address.address_source = AddressSource::typed;
        print_document_top(p);
        auto lines = testing::split_printed(h.printed());
        ASSERT_GT(lines.size(), static_cast<std::size_t>(7 + c.lines)) << c.feeds;
        EXPECT_EQ(lines[static_cast<std::size_t>(7 + c.lines)], at(5, "SOLD TO:")) << c.feeds;
    }
}

// Margins 0 and -3 print with no blanks in front. after_label cannot serve here because it looks
// for the label behind four blanks, so the lines are read by index.
TEST_F(PrintedTop, MarginBelowOneIsColumnOne) {
    for (double margin : {0.0, -3.0}) {
        h.dir.write("PRINTER.OUT", "");
        d.run.left_margin = margin;
        d.address.address_source = AddressSource::typed;
        d.address.address_line1 = "BAKER BROS.";
        print_document_top(p);
        auto lines = testing::split_printed(h.printed());
        EXPECT_EQ(lines[3], "ACME SUPPLY");
        // Index 9 is 7 plus the two feeds of the loaded setup, which this test leaves as they are.
        // An empty line at index 10 parts the label from the address.
        EXPECT_EQ(lines[9], "SOLD TO:");
        EXPECT_EQ(lines[11], "BAKER BROS.");
    }
}

// Source 1 ends with an extra empty line when the flag is N, or when the flag is Y and printed_zip
// consists of blanks. Under Y an empty printed_zip leaves the line out, just as 62701 does, so ""
// and five blanks are not interchangeable. Sources "6" and "" have no closing line even with N.
TEST_F(PrintedTop, TypedAddressClosingLine) {
    struct Case {
        const char* source;
        const char* spacing_flag;
        const char* printed_zip;
        bool closing_line;
    } cases[] = {
        {"1", "N", "", true},       {"1", "Y", "     ", true}, {"1", "Y", "", false},
        {"1", "Y", "62701", false}, {"6", "N", "", false},     {"", "N", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.source) + c.spacing_flag + "[" + c.printed_zip + "]");
        h.dir.write("PRINTER.OUT", "");
        p.setup.address_spacing_flag = c.spacing_flag;
        d.address.address_source = address_source_from_code(c.source);
        d.address.printed_zip = c.printed_zip;
        d.address.address_line1 = "BAKER BROS.";
        d.address.address_line2 = "";  // empty lines are printed too
        d.address.address_line3 = "22 RIVER RD";
        d.address.address_line4 = "DAYTON, OH 45402";
        print_document_top(p);
        Printout block;
        block.lines(
            {"", at(5, "BAKER BROS."), "", at(5, "22 RIVER RD"), at(5, "DAYTON, OH 45402")});
        if (c.closing_line) block.line();
        EXPECT_TRUE(same_printout(after_label(), block));
    }
}

TEST_F(PrintedTop, RecordFromASearchOrAListOrASeries) {
    p.record = record("PEORIA, IL", "", "616021234");
    // Name and street keep their full 25 characters, trailing blanks included. The city is cut to
    // 15 characters and one blank follows, which puts the zip six blanks after the 10 characters
    // of PEORIA, IL. The last "" stands where a fourth line would be.
    std::vector<std::string> record_lines = {"", at(5, field("JONES HARDWARE")),
                                             at(5, field("12 ELM ST")),
                                             at(5, "PEORIA, IL      61602-1234"), ""};
    struct Case {
        const char* source;
        int empty_lines_after;  // the record's closing line and the block's own
    } cases[] = {{"2", 2}, {"4", 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        h.dir.write("PRINTER.OUT", "");
        d.address.address_source = address_source_from_code(c.source);
        d.address.address_line1 = "";
        d.address.ship_to = "DOCK 4";
        print_document_top(p);
        Printout block;
        block.lines(record_lines).empty_lines(c.empty_lines_after);
        EXPECT_TRUE(same_printout(after_label(), block));
        // A search or a list keeps its ship-to line.
        EXPECT_EQ(d.address.ship_to, "DOCK 4");
    }
    // A series print ends the top at the label and prints the block itself.
    h.dir.write("PRINTER.OUT", "");
    d.address.address_source = AddressSource::series;
    print_document_top(p);
    // Here "" means that nothing followed the label. A top printed without the label would come
    // back whole and fail.
    EXPECT_EQ(after_label(), "");
}

// print_record_address also writes printed_zip: all nine digits when there is an extension,
// otherwise the first five, so four blanks and 0000 both give 61602.
TEST_F(PrintedTop, ListRecordSetsThePrintedZip) {
    struct Case {
        const char* zip;
        const char* printed_zip;
    } cases[] = {{"616021234", "616021234"}, {"61602    ", "61602"}, {"616020000", "61602"}};
    for (const auto& c : cases) {
        p.record = record("PEORIA, IL", "", c.zip);
        d.address.address_source = AddressSource::selected;
        d.address.address_line1 = "";
        // A value no case expects, so that a zip left unwritten fails the test instead of passing
        // on the previous case's result.
        d.address.printed_zip = "untouched";
        print_record_address(p);
        EXPECT_EQ(d.address.printed_zip, c.printed_zip) << c.zip;
    }
}

// The same zip can print differently depending on opt: 616020001 ends as 61602-0001 without an opt
// line and as 61602 with one. Each threshold is tried from both sides, 0000 against 0001 and 0001
// against 0002.
TEST_F(PrintedTop, ZipFormThresholds) {
    struct Case {
        const char* opt;
        const char* zip;
        const char* last_line;
    } cases[] = {
        // Three lines: the extension from value 1 on.
        {"", "616021234", "PEORIA, IL      61602-1234"},
        {"", "616020001", "PEORIA, IL      61602-0001"},
        {"", "616020000", "PEORIA, IL      61602"},
        {"", "61602    ", "PEORIA, IL      61602"},
        // Four lines: the extension only above 1.
        {"BOX 9", "616021234", "BOX 9           61602-1234"},
        {"BOX 9", "616020002", "BOX 9           61602-0002"},
        {"BOX 9", "616020001", "BOX 9           61602"},
        {"BOX 9", "61602    ", "BOX 9           61602"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.opt) + "/" + c.zip);
        h.dir.write("PRINTER.OUT", "");
        p.record = record("PEORIA, IL", c.opt, c.zip);
        d.address.address_source = AddressSource::search;
        d.address.address_line1 = "";
        print_record_address(p);
        auto lines = testing::split_printed(h.printed());
        ASSERT_EQ(lines.size(), 7u);
        if (*c.opt == '\0') {
            EXPECT_EQ(lines[3], at(5, c.last_line));
            EXPECT_EQ(lines[4], "");  // in place of the fourth line
        } else {
            // With an opt line the city keeps its 25 characters and the zip moves down behind opt,
            // which is cut in the same way: BOX 9 takes 15 characters, then one blank.
            EXPECT_EQ(lines[3], at(5, field("PEORIA, IL")));
            EXPECT_EQ(lines[4], at(5, c.last_line));
        }
    }
}

// The cases fit a cut of 10, 8, 6 or 4 characters from the end, whichever is the largest that
// takes only blanks. SAN FRANCISCO CA has 9 blanks behind it, so 10 would take a letter; 8 go and
// 17 stay. A field of 25 blanks loses just 10, so a blank field does not come back empty.
TEST(AddressCut, LeavesOffTheBlankTail) {
    struct Case {
        std::string text;
        std::string cut;
    } cases[] = {
        {field("PEORIA, IL"), "PEORIA, IL     "},                        // 15 blanks: 15 kept
        {field("SPRINGFIELD"), "SPRINGFIELD    "},                       // an 11-character city
        {field("SAN FRANCISCO CA"), "SAN FRANCISCO CA "},                // 9 blanks: 17 kept
        {field("NEW YORK, NEW YORK"), "NEW YORK, NEW YORK "},            // 7 blanks: 19 kept
        {field("SALT LAKE CITY, UTAH"), "SALT LAKE CITY, UTAH "},        // 5 blanks: 21 kept
        {field("NORTH LITTLE ROCK, AR"), "NORTH LITTLE ROCK, AR"},       // 4 blanks: 21 kept
        {field("WEST SACRAMENTO, CALIF"), "WEST SACRAMENTO, CALIF   "},  // 3 blanks: whole
        {"CITY OF TWENTY-FIVE CHARS", "CITY OF TWENTY-FIVE CHARS"},
        {std::string(25, ' '), std::string(15, ' ')},
    };
    // The brackets make trailing blanks visible in a failure message.
    for (const auto& c : cases) EXPECT_EQ(address_cut(c.text), c.cut) << "[" << c.text << "]";
}

// At margin 5 two blanks fill columns 3 and 4 behind the command; at margin 3 the name follows it
// at once. The literals are split after \x1b because a hex escape takes in all the hex digits that
// follow it and would swallow the 2.
TEST_F(PrintedTop, SpacingCommandInPlaceOfTheFirstEmptyLine) {
    p.setup.address_spacing_flag = "Y";
    p.record = record("PEORIA, IL", "", "61602    ");
    struct Case {
        double margin;
        std::vector<std::string> lines;
    } cases[] = {
        // ESC "2" takes two columns, so the name stands at the margin as counted.
        {5,
         {"\x1b"
          "2  " +
              field("JONES HARDWARE"),
          at(5, field("12 ELM ST")), at(5, "PEORIA, IL      61602"), "", ""}},
        {3,
         {"\x1b"
          "2" +
              field("JONES HARDWARE"),
          at(3, field("12 ELM ST")), at(3, "PEORIA, IL      61602"), "", ""}},
        // A margin the command has already passed starts the name on a new line.
        {1,
         {"\x1b"
          "2",
          field("JONES HARDWARE"), field("12 ELM ST"), "PEORIA, IL      61602", "", ""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.margin);
        h.dir.write("PRINTER.OUT", "");
        d.run.left_margin = c.margin;
        d.address.address_source = AddressSource::search;
        d.address.printed_zip = "x";
        print_record_address(p);
        // Five lines against the seven of ZipFormThresholds: the leading empty line has given way
        // to the command, and there is one closing empty line instead of two.
        EXPECT_TRUE(same_printout(h.printed(), Printout().lines(c.lines)));
        EXPECT_EQ(d.address.printed_zip, "61602");
    }
}

// The third line is there in every case, empty without a ship-to text or on a statement, so TERMS:
// keeps its place on the form.
TEST_F(PrintedTop, ShipToAndColumnHeading) {
    // Four blanks and 72 dashes span columns 5 to 76, and 76 is also where EXTENSION ends, with
    // nine letters from column 68.
    const std::string rule = "    " + std::string(72, '-');
    const std::string heading = testing::columns(
        {{5, "QTY"}, {12, "DESCRIPTION"}, {51, "UNIT PRICE"}, {63, "TAX"}, {68, "EXTENSION"}});
    struct Case {
        DocumentKind kind;
        const char* ship_to;
        std::vector<std::string> first_lines;
    } cases[] = {
        {DocumentKind::invoice, "DOCK 4", {"", "", at(5, "SHIP TO: DOCK 4")}},
        {DocumentKind::purchase_order, "DOCK 4", {"", "", at(5, "SHIP TO: DOCK 4")}},
        {DocumentKind::invoice, "", {"", "", ""}},
        {DocumentKind::statement, "DOCK 4", {"", "", ""}},  // never on a statement
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(kind_code(c.kind)) + c.ship_to);
        h.dir.write("PRINTER.OUT", "");
        d.header.kind = c.kind;
        d.address.ship_to = c.ship_to;
        print_ship_to_and_columns(p);
        Printout expected;
        expected.lines(c.first_lines).lines({"", at(5, "TERMS: NET 30"), rule, heading, rule, ""});
        EXPECT_TRUE(same_printout(h.printed(), expected));
    }
}

}  // namespace
}  // namespace quirva
