/*
 * Checks the writer against literal expected rows, then by reading its output back with Python's
 * csv module and with parse_csv. The formula guard is tested in both directions, since an import
 * has to recover the text that was exported. The helper written() gives the exact bytes of one
 * row, its CR LF included.
 */
#include "csv/csv_writer.hpp"

#include <gtest/gtest.h>

#include <sstream>

#include "csv/csv_reader.hpp"
#include "tests/e2e/tmux.hpp"
#include "tests/test_support.hpp"

namespace quirva {
namespace {

std::string written(CsvOptions options, const std::vector<CsvField>& fields) {
    std::ostringstream out;
    CsvWriter(out, options).row(fields);
    return out.str();
}

TEST(CsvWriter, GuardsTextsThatASpreadsheetTakesForFormulas) {
    struct Case {
        CsvField field;
        std::string cell;
    };
    // Pairs each field with the cell expected in the file. The same characters can differ by kind:
    // "-2" as text gets an apostrophe, "-3" as a number does not.
    const Case cases[] = {
        {"=SUM(A1:A9)", "'=SUM(A1:A9)"},
        {"+49 30 1234", "'+49 30 1234"},
        {"-2", "'-2"},  // a text that looks like a number is still a text
        {"@cmd", "'@cmd"},
        {"\tTAB", "'\tTAB"},
        {"'=kept", "''=kept"},  // comes back whole through the import
        {"it's fine", "it's fine"},
        {CsvField::number("-3"), "-3"},
        {CsvField::money("-1234.50"), "-1234.50"},
        // A "number" that does not read as one is outside text after all.
        {CsvField::number("=1+1"), "'=1+1"},
        {CsvField::money("-1.2.3"), "'-1.2.3"},
        {CsvField::money(""), ""},
    };
    // The default comma separator occurs in none of these cells, so quoting does not enter and the
    // guard is seen alone.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field.text);
        EXPECT_EQ(written({}, {c.field}), c.cell + "\r\n");
        EXPECT_EQ(unguarded_cell(c.cell), c.field.text);
    }
}

TEST(CsvWriter, SeparatorsAndDecimalCommaTouchOnlyMoney) {
    // The amount appears twice, as money and as plain text, to show that only the money field
    // changes its decimal point.
    std::vector<CsvField> row{"Baker, Ltd", CsvField::number("1.5"), CsvField::money("1234.50"),
                              "1234.50"};
    EXPECT_EQ(written({}, row), "\"Baker, Ltd\",1.5,1234.50,1234.50\r\n");
    EXPECT_EQ(written({.separator = ';', .decimal_comma = true}, row),
              "Baker, Ltd;1.5;1234,50;1234.50\r\n");
    // With commas between the fields, a decimal comma needs quotes.
    EXPECT_EQ(written({.separator = ',', .decimal_comma = true}, row),
              "\"Baker, Ltd\",1.5,\"1234,50\",1234.50\r\n");
    // With tab as separator a semicolon needs no quotes, but a tab inside a field does.
    EXPECT_EQ(written({.separator = '\t'}, {"a;b", "c\td"}), "a;b\t\"c\td\"\r\n");
    EXPECT_EQ(csv_separator_named("tab"), '\t');
    EXPECT_EQ(csv_separator_named(";"), ';');
    EXPECT_EQ(csv_separator_named("|"), std::nullopt);
}

// What the writer makes, Python's csv module reads back field for field.
TEST(CsvWriter, PythonReadsWhatItWrites) {
    testing::TempDir dir;
    std::ostringstream out;
    CsvWriter csv(out, {.separator = ';', .decimal_comma = true});
    // The rows bring together what needs quoting: the separator, double quotes, a line break and
    // outer spaces.
    csv.row({"name", "note", "total_due"});
    csv.row({"Müller; \"Café\"", "line one\nline two", CsvField::money("-5.00")});
    csv.row({"=HYPERLINK(\"x\")", " padded ", CsvField::money("0.75")});
    dir.write("out.csv", out.str());
    // newline='' hands the line ends to the csv module untouched, and repr keeps each row on one
    // output line even where a field holds a line break.
    const char* script =
        "import csv, sys\n"
        "with open(sys.argv[1], newline='', encoding='utf-8') as f:\n"
        "    for r in csv.reader(f, delimiter=';'):\n"
        "        print(repr(r))\n";
    auto py = e2e::run_command({"python3", "-c", script, (dir.path() / "out.csv").string()});
    // A status of -1 skips the test; any other failure of the script is caught by the next check.
    if (py.status == -1) GTEST_SKIP() << "python3 is not installed";
    ASSERT_EQ(py.status, 0);
    EXPECT_EQ(py.output,
              "['name', 'note', 'total_due']\n"
              "['Müller; \"Café\"', 'line one\\nline two', '-5,00']\n"
              "['\\'=HYPERLINK(\"x\")', ' padded ', '0,75']\n");
    // And the program's own reader agrees.
    std::vector<CsvRow> rows = parse_csv(out.str(), {"name", "note"});
    // The header counts as a row. Its two known names split out only at the semicolon, which is
    // how the reader finds the separator.
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[1].fields[1], "line one\nline two");
    // parse_csv leaves the apostrophe in place; taking it off is a separate step for the caller.
    EXPECT_EQ(unguarded_cell(rows[2].fields[0]), "=HYPERLINK(\"x\")");
}

}  // namespace
}  // namespace quirva
