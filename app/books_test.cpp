// The journal as the books of the business: which documents are summed and by which date,
// what a spreadsheet makes of the CSV files, the SQL views read by the sqlite3 shell, and
// the backup of a data directory. The expected figures are worked out by hand.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "app/backup_command.hpp"
#include "app/journal_commands.hpp"
#include "core/option_table.hpp"
#include "journal/journal_store.hpp"
#include "platform/directory_lock.hpp"
#include "platform/files.hpp"
#include "tests/e2e/tmux.hpp"
#include "tests/program_run.hpp"
#include "tests/test_support.hpp"

namespace quirva {
namespace {

using testing::TempDir;

struct Result {
    int status = 0;
    std::string out, err;
};

Result run(const TempDir& dir, std::vector<std::string> args) {
    JournalOptions o;
    char separator = 0;
    // --separator is a row of the program's table, shared with --export.
    for (std::size_t i = 0; i + 1 < args.size(); ++i) {
        if (args[i] == "--separator") {
            separator = args[i + 1][0];
            args.erase(args.begin() + static_cast<long>(i),
                       args.begin() + static_cast<long>(i) + 2);
            break;
        }
    }
    EXPECT_NO_THROW(OptionTable(journal_option_rows(o)).parse(args));
    if (separator) o.separator = separator;
    std::ostringstream out, err;
    int status = journal_command(dir.path(), o, "file:/dev/null", out, err);
    return {status, out.str(), err.str()};
}

// An invoice as the journal keeps it; amounts in cents.
JournalEntry invoice(long number, std::string date_text, std::string printed_at, std::string code,
                     std::int64_t sub_total, std::int64_t tax) {
    JournalEntry e;
    e.kind = JournalKind::invoice;
    e.number = number;
    e.date_text = std::move(date_text);
    e.printed_at = std::move(printed_at);
    e.customer_code = code;
    e.customer_name = code + " LTD";
    e.address_lines = {e.customer_name, "1 MAIN ST", "TOWN"};
    e.lines = {{1, "1", "GOODS", "10", "Y", " 10"}};
    e.sub_total = sub_total;
    e.tax_rate = tax == 0 ? 0 : 0.06;
    e.taxable_total = tax == 0 ? 0 : sub_total;
    e.sales_tax = tax;
    e.total_due = sub_total + tax;
    e.printer = "file:PRINTER.OUT";
    e.outcome = PrintOutcome::printed;
    e.bytes = "INVOICE " + std::to_string(number) + "\f";
    return e;
}

std::size_t count_of(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
        ++n;
    }
    return n;
}

std::string csv_line(const std::string& csv, int index) {
    std::istringstream in(csv);
    std::string line;
    for (int i = 0; i <= index && std::getline(in, line); ++i) {
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

TEST(Books, TheTaxSummaryGoesByTheDocumentsOwnDate) {
    TempDir dir;
    JournalStore store(dir.path());
    // Dated in December in each form the header takes, printed on New Year's Day.
    store.record(invoice(1001, "Dec 21 2026", "2027-01-01 09:00:00", "ACME", 10000, 600));
    store.record(invoice(1002, "12/21/26", "2027-01-01 09:05:00", "ACME", 5000, 300));
    store.record(invoice(1003, "12/21/2026", "2027-01-01 09:10:00", "BOLT", 2000, 120));
    // A date that reads as none: the day of printing counts.
    store.record(invoice(1004, "XMAS", "2026-12-24 10:00:00", "BOLT", 1000, 60));

    // December: 100.00 + 50.00 + 20.00 + 10.00 = 180.00 taxed, tax 6.00 + 3.00 + 1.20 +
    // 0.60 = 10.80, due 190.80.
    Result dec = run(dir, {"--tax-summary", "--csv", "--from", "2026-12-01", "--to", "2026-12-31"});
    ASSERT_EQ(dec.status, 0) << dec.err;
    EXPECT_EQ(csv_line(dec.out, 2), "all,4,180.00,0.00,180.00,180.00,10.80,0.00,0.00,190.80");
    Result jan = run(dir, {"--tax-summary", "--from", "2027-01-01", "--to", "2027-01-31"});
    EXPECT_EQ(jan.status, 1);
    EXPECT_NE(jan.err.find("no document in the journal from 2027-01-01 to 2027-01-31 by "
                           "document date"),
              std::string::npos)
        << jan.err;

    // By the day of printing, the three of New Year's Day are January's: 170.00, tax 10.20.
    Result printed = run(dir, {"--tax-summary", "--from", "2027-01-01", "--by", "printed"});
    ASSERT_EQ(printed.status, 0) << printed.err;
    EXPECT_NE(printed.out.find("Dates: the day of printing\n"), std::string::npos);
    EXPECT_NE(printed.out.find("170.00"), std::string::npos);  // SALES of the all row
    EXPECT_NE(printed.out.find("10.20"), std::string::npos) << printed.out;
    Result text = run(dir, {"--tax-summary", "--from", "2026-12-01", "--to", "2026-12-31"});
    EXPECT_EQ(text.out.find("Tax summary of invoices from 2026-12-01 to 2026-12-31 by document "
                            "date\nDates: the document's own date (the day of printing where "
                            "the printed date is no date)\n"),
              0u)
        << text.out;
    Result list = run(dir, {"--journal", "--from", "2026-12-01", "--to", "2026-12-31"});
    EXPECT_NE(list.out.find("4 documents delivered."), std::string::npos) << list.out;
    EXPECT_NE(list.out.find("Dates: the document's own date"), std::string::npos);
    EXPECT_EQ(run(dir, {"--journal", "--by", "typed"}).status, 2);

    // The journal keeps the calendar date beside the date as printed.
    auto first = store.entry(store.find_number(1002).at(0).id);
    EXPECT_EQ(first->document_date, "2026-12-21");
    EXPECT_EQ(first->date_text, "12/21/26");
}

// The prints that never went out, and the documents that restate or buy, are not sales.
class Delivered : public ::testing::Test {
protected:
    void SetUp() override {
        // Delivered: 1001 (100.00, tax 6.00, due 106.00).
        store.record(invoice(1001, "12-01-2026", "2026-12-01 09:00:00", "ACME", 10000, 600));
        // Paper out: 205.77 never reached the customer.
        JournalEntry failed =
            invoice(1002, "12-02-2026", "2026-12-02 09:00:00", "ACME", 19412, 1165);
        failed.outcome = PrintOutcome::printer_error;
        failed.error_number = 27;
        store.record(failed);
        // Left "printing" by a crash.
        JournalEntry crashed =
            invoice(1003, "12-03-2026", "2026-12-03 09:00:00", "BOLT", 5000, 300);
        crashed.outcome = PrintOutcome::printing;
        store.record(crashed);
        // Failed, then printed again under the same number: counted once, 20.00 + 1.20.
        JournalEntry again = invoice(1004, "12-04-2026", "2026-12-04 09:00:00", "BOLT", 2000, 120);
        again.outcome = PrintOutcome::printer_error;
        again.error_number = 24;
        store.record(again);
        again.outcome = PrintOutcome::printed;
        again.printed_at = "2026-12-04 09:10:00";
        store.record(again);
        // Two pages of one invoice, each with its own lines and totals: 30.00 + 1.80 and
        // 40.00 + 2.40, one document of 70.00, tax 4.20, due 74.20.
        JournalEntry page = invoice(1005, "12-05-2026", "2026-12-05 09:00:00", "CARR", 3000, 180);
        page.page = 1;
        page.page_count = 2;
        store.record(page);
        page = invoice(1005, "12-05-2026", "2026-12-05 09:01:00", "CARR", 4000, 240);
        page.page = 2;
        page.page_count = 2;
        store.record(page);
        // A statement of 1001 that failed and was printed again (statements have no number).
        JournalEntry statement =
            invoice(0, "12-31-2026", "2026-12-31 17:00:00", "ACME", 10000, 600);
        statement.kind = JournalKind::statement;
        statement.number.reset();
        statement.outcome = PrintOutcome::stopped;
        store.record(statement);
        statement.outcome = PrintOutcome::printed;
        statement.printed_at = "2026-12-31 17:05:00";
        store.record(statement);
        // A purchase order: its amount is its sub total, 490.00; it prints no total due.
        JournalEntry po = invoice(7001, "12-10-2026", "2026-12-10 09:00:00", "SUPPLY", 49000, 0);
        po.kind = JournalKind::purchase_order;
        po.total_due = 0;
        store.record(po);
    }
    TempDir dir;
    JournalStore store{dir.path()};
};

TEST_F(Delivered, OnlyDeliveredCurrentInvoicesAreSummedAndTheRestIsNamed) {
    // 1001, 1004 and 1005: 100.00 + 20.00 + 70.00 = 190.00, tax 6.00 + 1.20 + 4.20 = 11.40,
    // due 201.40, three documents.
    Result csv = run(dir, {"--tax-summary", "--csv"});
    ASSERT_EQ(csv.status, 0) << csv.err;
    EXPECT_EQ(csv.out,
              "tax_rate,documents,sub_total,discount,sales,taxable_sales,tax_collected,"
              "ship_hand,amount_paid,total_due\r\n"
              "0.06,3,190.00,0.00,190.00,190.00,11.40,0.00,0.00,201.40\r\n"
              "all,3,190.00,0.00,190.00,190.00,11.40,0.00,0.00,201.40\r\n");
    Result text = run(dir, {"--tax-summary"});
    EXPECT_NE(text.out.find("Left out: 3 prints, 1 failed with a printer error, 1 unfinished (the "
                            "program ended during the print) and 1 replaced by a later print of "
                            "the number.\n"),
              std::string::npos)
        << text.out;
    EXPECT_EQ(text.out.find("205.77"), std::string::npos);
    EXPECT_EQ(count_of(text.out, "Tax summary"), 1u);

    // The listing shows the delivered documents, then the others with how they ended.
    Result list = run(dir, {"--journal", "--kind", "invoice"});
    ASSERT_EQ(list.status, 0) << list.err;
    std::size_t apart = list.out.find("Not delivered (left out of every sum) of kind invoice");
    ASSERT_NE(apart, std::string::npos) << list.out;
    EXPECT_NE(list.out.find("4 documents delivered."), std::string::npos) << list.out;
    EXPECT_GT(list.out.find("printer error 27"), apart);
    EXPECT_GT(list.out.find("  printing"), apart);
    EXPECT_NE(list.out.find("2 prints not delivered"), std::string::npos);
    EXPECT_NE(list.out.find("1/2"), std::string::npos);  // page 1 of 2
}

// A print that failed and went out again with "Prt Same One" (a reprint of its entry) was
// delivered after all.
TEST(Books, APrintThatWentOutAgainIsDelivered) {
    TempDir dir;
    JournalStore store(dir.path());
    JournalEntry e = invoice(1001, "12-01-2026", "2026-12-01 09:00:00", "ACME", 10000, 600);
    e.outcome = PrintOutcome::printer_error;
    e.error_number = 27;
    std::int64_t id = store.record(e);
    std::int64_t again = store.record_reprint(id, "2026-12-01 09:05:00", "file:PRINTER.OUT", 1);
    EXPECT_EQ(run(dir, {"--tax-summary"}).status, 1);  // the reprint has not ended yet
    store.set_reprint_outcome(again, PrintOutcome::printed);
    Result r = run(dir, {"--tax-summary", "--csv"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(csv_line(r.out, 2), "all,1,100.00,0.00,100.00,100.00,6.00,0.00,0.00,106.00");
    Result list = run(dir, {"--journal"});
    EXPECT_EQ(list.out.find("Not delivered"), std::string::npos) << list.out;
    EXPECT_EQ(list.out.find("printer error"), std::string::npos) << list.out;
}

TEST_F(Delivered, StatementsAndPurchaseOrdersEachOnTheirOwn) {
    // The statement printed again counts once: 100.00, tax 6.00, 106.00; the stopped print
    // is left out.
    Result statements = run(dir, {"--tax-summary", "--kind", "statement", "--csv"});
    ASSERT_EQ(statements.status, 0) << statements.err;
    EXPECT_EQ(csv_line(statements.out, 0),
              "tax_rate,documents,sub_total,discount,billed,taxable_billed,tax_collected,"
              "ship_hand,amount_paid,total_due");
    EXPECT_EQ(csv_line(statements.out, 2), "all,1,100.00,0.00,100.00,100.00,6.00,0.00,0.00,106.00");
    Result text = run(dir, {"--tax-summary", "--kind", "statement"});
    EXPECT_EQ(text.out.find("Summary of statements\n"), 0u) << text.out;
    EXPECT_NE(text.out.find("Left out: 1 print, 1 stopped."), std::string::npos) << text.out;

    Result po = run(dir, {"--tax-summary", "--kind", "po"});
    ASSERT_EQ(po.status, 0) << po.err;
    EXPECT_EQ(po.out.find("Summary of purchase orders\n"), 0u) << po.out;
    EXPECT_NE(po.out.find("PURCHASES"), std::string::npos);
    EXPECT_EQ(po.out.find("SALES"), std::string::npos);
    EXPECT_EQ(po.out.find("of kind po"), std::string::npos);
    EXPECT_NE(po.out.find("490.00"), std::string::npos);
    EXPECT_EQ(csv_line(run(dir, {"--tax-summary", "--kind", "po", "--csv"}).out, 0),
              "tax_rate,documents,sub_total,discount,purchases,taxable_purchases,tax_collected,"
              "ship_hand,amount_paid,total_due");

    // In the listing a purchase order amounts to its sub total.
    Result list = run(dir, {"--journal", "--kind", "po"});
    EXPECT_NE(list.out.find("490.00"), std::string::npos) << list.out;
    Result csv = run(dir, {"--journal", "--csv", "--kind", "po"});
    EXPECT_EQ(csv_line(csv.out, 1).substr(csv_line(csv.out, 1).rfind(',') + 1), "490.00");
}

// Where `heading` starts in the heading row of a listing.
std::size_t column_start(const std::string& listing, const std::string& heading) {
    std::istringstream in(listing);
    std::string line;
    while (std::getline(in, line)) {
        if (line.find("ID  NUMBER") != std::string::npos) return line.find(heading);
    }
    return std::string::npos;
}

TEST(Books, ListingsReadRight) {
    TempDir dir;
    JournalStore store(dir.path());
    JournalEntry wide =
        invoice(1001, "12-01-2026", "2026-12-01 09:00:00", "ABCDEFGHIJKLMNOPQR", 480100000000, 0);
    wide.customer_name = "M\xc3\xbcller Hardware";
    store.record(wide);
    store.record(invoice(1002, "12-02-2026", "2026-12-02 09:00:00", "ACME01", 2000, 120));
    Result list = run(dir, {"--journal"});
    ASSERT_EQ(list.status, 0) << list.err;
    // Every row starts its NAME and AMOUNT where the heading does.
    std::size_t name = column_start(list.out, "NAME");
    std::size_t amount_end = column_start(list.out, "AMOUNT") + 6;
    ASSERT_NE(name, std::string::npos) << list.out;
    std::istringstream in(list.out);
    std::string line;
    int rows = 0;
    while (std::getline(in, line)) {
        for (const char* code : {"ABCDEFGHIJKLMNOPQR ", "ACME01 "}) {
            std::size_t at = line.find(code);
            if (at == std::string::npos) continue;
            ++rows;
            std::string rest = line.substr(at + std::string(code).size());
            // The code is followed by blanks up to the NAME column.
            EXPECT_EQ(line.find_first_not_of(' ', at + std::string(code).size()), name) << line;
            EXPECT_TRUE(rest.find("4,801,000,000.00") != std::string::npos ||
                        rest.find("21.20") != std::string::npos);
            // Amounts end under their heading (counted in characters, not bytes).
            EXPECT_EQ(line.size() - count_of(line, "\xc3"), amount_end) << line;
        }
    }
    EXPECT_EQ(rows, 2);
    EXPECT_NE(list.out.find("1/1"), std::string::npos);  // one page is page 1 of 1

    // One page is page 1 of 1 in the CSV as well (the journal keeps 0 of 0).
    Result csv = run(dir, {"--journal", "--csv", "--customer", "ACME"});
    ASSERT_EQ(csv.status, 0) << csv.err;
    EXPECT_NE(csv.out.find(",1,1,1,file:PRINTER.OUT,printed,"), std::string::npos) << csv.out;

    // --customer takes a code or the start of a name, letter case aside, as Find does.
    struct Case {
        const char* customer;
        bool acme, wide_one;
    } cases[] = {
        {"acme01", true, false},
        {"M\xc3\xbcller", false, true},
        {"m\xc3\xbc", false, true},
        {"ABCDEFGHIJKLMNOPQR", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.customer);
        Result r = run(dir, {"--journal", "--customer", c.customer});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out.find("ACME01") != std::string::npos, c.acme);
        EXPECT_EQ(r.out.find("Hardware") != std::string::npos, c.wide_one);
    }
    EXPECT_EQ(run(dir, {"--journal", "--customer", "Zed"}).status, 1);
}

// Customers and lines whose texts a spreadsheet would take for formulas.
const char* const formula_like[] = {"=SUM(A1:A3)", "=Thomas Consulting", "+1 555 0100",
                                    "-5 DEGREES ROAD", "@HOME"};

TEST(Books, EveryCsvIsGuardedAndTakesASeparatorAndDecimalComma) {
    TempDir dir;
    JournalStore store(dir.path());
    long n = 2001;
    for (const char* text : formula_like) {
        JournalEntry e =
            invoice(n, "12-01-2026", "2026-12-01 09:00:00", "C" + std::to_string(n), 123450, 7407);
        ++n;
        e.customer_name = text;
        e.address_lines = {text, text, "TOWN"};
        e.lines = {{1, "1", text, "1234.50", "Y", " 1234.5"}};
        store.record(e);
    }
    std::vector<std::vector<std::string>> jobs = {
        {"--journal", "--csv"}, {"--journal", "--lines", "--csv"}, {"--tax-summary", "--csv"}};
    for (auto job : jobs) {
        SCOPED_TRACE(job[1]);
        job.insert(job.end(), {"--separator", ";", "--decimal-comma"});
        Result r = run(dir, job);
        ASSERT_EQ(r.status, 0) << r.err;
        for (const char* text : formula_like) {
            if (job[0] == "--tax-summary") break;  // no texts of the customer's
            EXPECT_NE(r.out.find(std::string(";'") + text), std::string::npos) << text;
            EXPECT_EQ(r.out.find(std::string(";") + text), std::string::npos) << text;
        }
        EXPECT_EQ(r.out.find("1234.50"), std::string::npos);
        EXPECT_NE(r.out.find(job[0] == "--tax-summary" ? ";6172,50;" : ";1234,50"),
                  std::string::npos)
            << r.out;
    }
    // The summary: five invoices of 1234.50 and 74.07 tax: 6172.50, tax 370.35.
    Result summary = run(dir, {"--tax-summary", "--csv", "--separator", ";", "--decimal-comma"});
    EXPECT_EQ(csv_line(summary.out, 2),
              "all;5;6172,50;0,00;6172,50;6172,50;370,35;0,00;0,00;6542,85");
    EXPECT_EQ(csv_line(summary.out, 1).substr(0, 5), "0,06;");
    EXPECT_EQ(run(dir, {"--journal", "--decimal-comma"}).status, 2);
}

// Python's csv module and LibreOffice read the journal's CSV: texts come back as texts, never
// as formulas, and amounts with a decimal comma as numbers.
TEST(Books, SpreadsheetsTakeNoFormulaFromTheJournal) {
    TempDir dir;
    JournalStore store(dir.path());
    long n = 3001;
    for (const char* text : formula_like) {
        JournalEntry e = invoice(n++, "12-01-2026", "2026-12-01 09:00:00", "C", 123450, 7407);
        e.customer_name = text;
        e.lines = {{1, "1", text, "1234.50", "Y", " 1234.5"}};
        store.record(e);
    }
    Result docs = run(dir, {"--journal", "--csv", "--separator", ";", "--decimal-comma"});
    Result lines =
        run(dir, {"--journal", "--lines", "--csv", "--separator", ";", "--decimal-comma"});
    ASSERT_EQ(docs.status, 0) << docs.err;
    dir.write("docs.csv", docs.out);
    dir.write("lines.csv", lines.out);

    const char* script =
        "import csv, sys\n"
        "for name, field in (('docs.csv', 'customer_name'), ('lines.csv', 'description')):\n"
        "    with open(sys.argv[1] + '/' + name, newline='', encoding='utf-8') as f:\n"
        "        for r in csv.DictReader(f, delimiter=';'):\n"
        "            print(r[field] + '|' + r['total_due' if 'total_due' in r else 'extension'])\n";
    auto py = e2e::run_command({"python3", "-c", script, dir.path().string()});
    if (py.status == -1) GTEST_SKIP() << "python3 is not installed";
    ASSERT_EQ(py.status, 0);
    std::string expected;
    for (const char* amount : {"1308,57", "1234,50"}) {
        for (const char* text : formula_like)
            expected += std::string("'") + text + "|" + amount + "\n";
    }
    EXPECT_EQ(py.output, expected);

    if (e2e::run_command({"soffice", "--version"}).status != 0) {
        GTEST_SKIP() << "LibreOffice (soffice) is not installed";
    }
    // Imported as a German spreadsheet would (";" between fields, decimal comma), then kept
    // as a flat OpenDocument file whose cells say what they became.
    for (const char* name : {"docs.csv", "lines.csv"}) {
        SCOPED_TRACE(name);
        auto converted =
            e2e::run_command({"soffice", "--headless",
                              "-env:UserInstallation=file://" + (dir.path() / "lo").string(),
                              "--infilter=CSV:59,34,76,1,,1031", "--convert-to", "fods", "--outdir",
                              (dir.path() / "fods").string(), (dir.path() / name).string()});
        ASSERT_EQ(converted.status, 0);
        std::string fods = dir.read(
            "fods/" + std::string(name).replace(std::string(name).find(".csv"), 4, ".fods"));
        EXPECT_EQ(fods.find("table:formula"), std::string::npos) << "a formula ran";
        for (const char* text : formula_like) {
            std::string shown = std::regex_replace(std::string(text), std::regex("^"), "&apos;");
            EXPECT_NE(fods.find(shown), std::string::npos) << text;
        }
        EXPECT_NE(fods.find(std::string(name) == "docs.csv" ? "office:value=\"1308.57\""
                                                            : "office:value=\"1234.5\""),
                  std::string::npos)
            << "the amounts are not numbers";
    }
}

// The ```sql blocks of the README's journal section, in order.
std::vector<std::string> readme_queries() {
    std::vector<std::string> out;
    std::string text = read_file(std::filesystem::path(QUIRVA_SOURCE_DIR) / "README.md");
    std::regex block("```sql\n([^`]*)```");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), block);
         it != std::sregex_iterator(); ++it) {
        std::string sql = (*it)[1];
        if (sql.find("FROM documents") != std::string::npos) out.push_back(sql);
    }
    return out;
}

std::string sqlite(const std::filesystem::path& db, const std::string& sql) {
    auto r = e2e::run_command({"sqlite3", "-readonly", "-csv", db.string(), sql});
    EXPECT_EQ(r.status, 0) << sql;
    return r.output;
}

TEST_F(Delivered, TheViewsGiveTheFiguresOfTheTaxSummary) {
    if (e2e::run_command({"sqlite3", "-version"}).status != 0) GTEST_SKIP() << "no sqlite3 shell";
    std::filesystem::path db = dir.path() / "JOURNAL.DB";
    std::vector<std::string> queries = readme_queries();
    ASSERT_EQ(queries.size(), 2u) << "the README's two example queries";
    // Sales per customer per month: ACME 1001 (100.00, tax 6.00, due 106.00), BOLT 1004
    // (20.00, 1.20, 21.20), CARR 1005 of two pages (70.00, 4.20, 74.20).
    EXPECT_EQ(sqlite(db, queries[0]),
              "2026-12,ACME,1,100.00,6.00,106.00\n"
              "2026-12,BOLT,1,20.00,1.20,21.20\n"
              "2026-12,CARR,1,70.00,4.20,74.20\n");
    // Tax per month: the summary's own figures.
    EXPECT_EQ(sqlite(db, queries[1]), "2026-12,0.06,3,190.00,190.00,11.40\n");
    Result summary =
        run(dir, {"--tax-summary", "--csv", "--from", "2026-12-01", "--to", "2026-12-31"});
    EXPECT_EQ(csv_line(summary.out, 1), "0.06,3,190.00,0.00,190.00,190.00,11.40,0.00,0.00,201.40");
    Result acme = run(dir, {"--tax-summary", "--csv", "--customer", "ACME"});
    EXPECT_EQ(csv_line(acme.out, 2), "all,1,100.00,0.00,100.00,100.00,6.00,0.00,0.00,106.00");

    // The views: one row per delivered, current document, money in dollars, ISO dates.
    EXPECT_EQ(sqlite(db,
                     "SELECT kind, number, document_date, customer_code, pages, sub_total,"
                     " total_due FROM documents ORDER BY kind, number"),
              "invoice,1001,2026-12-01,ACME,1,100.0,106.0\n"
              "invoice,1004,2026-12-04,BOLT,1,20.0,21.2\n"
              "invoice,1005,2026-12-05,CARR,2,70.0,74.2\n"
              "po,7001,2026-12-10,SUPPLY,1,490.0,0.0\n"
              "statement,,2026-12-31,ACME,1,100.0,106.0\n");
    EXPECT_EQ(sqlite(db,
                     "SELECT number, page, slot, description, unit_price, taxed, extension"
                     " FROM document_lines WHERE kind = 'invoice' ORDER BY number, page"),
              "1001,1,1,GOODS,10.0,1,10.0\n"
              "1004,1,1,GOODS,10.0,1,10.0\n"
              "1005,1,1,GOODS,10.0,1,10.0\n"
              "1005,2,1,GOODS,10.0,1,10.0\n");
}

TEST(Books, TheViewsAreMadeOnceAndKeptUpToDate) {
    TempDir dir;
    {
        JournalStore store(dir.path());
        store.record(invoice(1, "12-01-2026", "2026-12-01 09:00:00", "A", 100, 6));
    }
    if (e2e::run_command({"sqlite3", "-version"}).status != 0) GTEST_SKIP() << "no sqlite3 shell";
    std::filesystem::path db = dir.path() / "JOURNAL.DB";
    // A view someone changed by hand is put back at the next write; an unchanged one is not
    // written again.
    auto r = e2e::run_command({"sqlite3", db.string(),
                               "DROP VIEW documents; CREATE VIEW documents AS SELECT 1 AS kind;"});
    ASSERT_EQ(r.status, 0);
    std::string before = sqlite(db, "PRAGMA schema_version");
    JournalStore(dir.path()).record(invoice(2, "12-02-2026", "2026-12-02 09:00:00", "A", 100, 6));
    EXPECT_EQ(sqlite(db, "SELECT count(*) FROM documents"), "2\n");
    std::string after = sqlite(db, "PRAGMA schema_version");
    JournalStore(dir.path()).record(invoice(3, "12-03-2026", "2026-12-03 09:00:00", "A", 100, 6));
    EXPECT_NE(before, after);
    EXPECT_EQ(sqlite(db, "PRAGMA schema_version"), after);

    // A table of the user's own under a view's name stays, and printing goes on.
    r = e2e::run_command({"sqlite3", db.string(),
                          "DROP VIEW document_lines; CREATE TABLE document_lines (mine TEXT);"});
    ASSERT_EQ(r.status, 0);
    EXPECT_NO_THROW(JournalStore(dir.path())
                        .record(invoice(4, "12-04-2026", "2026-12-04 09:00:00", "A", 100, 6)));
    EXPECT_EQ(sqlite(db, "SELECT type FROM sqlite_master WHERE name = 'document_lines'"),
              "table\n");
    EXPECT_EQ(sqlite(db, "SELECT count(*) FROM documents"), "4\n");
}

// The billing program's data directory, with a journal, records and a subdirectory.
void fill_data_directory(const TempDir& dir) {
    ASSERT_EQ(e2e::run_command({testing::quirva_binary(), "--demo", dir.path().string()}).status,
              0);
    JournalStore store(dir.path());
    store.record(invoice(1001, "Dec 21 2026", "2027-01-01 09:00:00", "ACME", 10000, 600));
    store.record(invoice(1002, "12-22-2026", "2027-01-02 09:00:00", "BOLT", 2000, 120));
    std::filesystem::create_directories(dir.path() / "letters");
    dir.write("letters/NOTE.TXT", "kept as it is\r\n");
}

TEST(Books, ABackupIsADataDirectoryOfItsOwn) {
    TempDir data, place;
    fill_data_directory(data);
    // A link is neither followed nor copied: the backup says so.
    place.write("SECRET", "outside the data directory");
    std::filesystem::create_symlink(place.path() / "SECRET", data.path() / "LINK.DAT");
    std::filesystem::path dest = place.path() / "backup";
    auto backup = testing::run_within({"--dir", data.path().string(), "--backup", dest.string()});
    ASSERT_EQ(backup.status, 0) << backup.err;
    EXPECT_NE(backup.out.find("the journal with 2 documents"), std::string::npos) << backup.out;
    EXPECT_NE(backup.out.find("not copied: LINK.DAT (a link"), std::string::npos) << backup.out;
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(dest / "LINK.DAT")));
    std::filesystem::remove(data.path() / "LINK.DAT");

    // Every file as it was, the journal with the same books.
    for (const auto& e : std::filesystem::recursive_directory_iterator(data.path())) {
        if (!e.is_regular_file()) continue;
        std::string name = std::filesystem::relative(e.path(), data.path()).string();
        if (name == "JOURNAL.DB" || name == "QUIRVA.LCK") continue;
        SCOPED_TRACE(name);
        ASSERT_TRUE(std::filesystem::exists(dest / name));
        EXPECT_EQ(read_file(dest / name), read_file(e.path()));
    }
    EXPECT_FALSE(std::filesystem::exists(dest / "QUIRVA.LCK"));
    auto check = testing::run_within({"--check", dest.string()});
    EXPECT_EQ(check.status, 0) << check.out << check.err;
    auto books = [](const std::filesystem::path& dir) {
        return testing::run_within({"--dir", dir.string(), "--tax-summary", "--csv"}).out;
    };
    EXPECT_EQ(books(dest), books(data.path()));
    EXPECT_NE(books(dest).find("all,2,120.00"), std::string::npos);

    // Restored: the backup copied back to a new place works as the original did.
    std::filesystem::path restored = place.path() / "restored";
    ASSERT_EQ(testing::run_within({"--dir", dest.string(), "--backup", restored.string()}).status,
              0);
    EXPECT_EQ(testing::run_within({"--check", restored.string()}).status, 0);
    EXPECT_EQ(books(restored), books(data.path()));
    auto reprint =
        testing::run_within({"--dir", restored.string(), "--reprint", "1001", "--printer",
                             "file:" + (place.path() / "again.out").string()});
    EXPECT_EQ(reprint.status, 0) << reprint.err;
    EXPECT_EQ(read_file(place.path() / "again.out"), "INVOICE 1001\f");
}

TEST(Books, ABackupIsRefusedWhereItWouldMixOrClash) {
    TempDir data, place;
    fill_data_directory(data);
    std::filesystem::path full = place.path() / "full";
    std::filesystem::create_directories(full);
    place.write("full/OLD.TXT", "older backup");
    struct Case {
        std::filesystem::path dest;
        const char* says;
    } cases[] = {
        {full, "exists and is not an empty directory"},
        {place.path() / "full" / "OLD.TXT", "exists and is not an empty directory"},
        {data.path() / "inside", "lies inside the data directory"},
        {data.path(), "exists and is not an empty directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dest.string());
        auto r = testing::run_within({"--dir", data.path().string(), "--backup", c.dest.string()});
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    }
    EXPECT_EQ(place.read("full/OLD.TXT"), "older backup");
    EXPECT_FALSE(std::filesystem::exists(data.path() / "inside"));

    // While another program holds the directory, nothing is copied.
    {
        DirectoryLock held(data.path());
        ASSERT_TRUE(held.held());
        auto r = testing::run_within(
            {"--dir", data.path().string(), "--backup", (place.path() / "busy").string()});
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find("in use"), std::string::npos) << r.err;
        EXPECT_FALSE(std::filesystem::exists(place.path() / "busy"));
    }
    // An empty directory is taken.
    std::filesystem::create_directories(place.path() / "empty");
    EXPECT_EQ(testing::run_within(
                  {"--dir", data.path().string(), "--backup", (place.path() / "empty").string()})
                  .status,
              0);
}

}  // namespace
}  // namespace quirva
