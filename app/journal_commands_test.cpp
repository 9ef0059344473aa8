/*
 * Tests the journal's command line from the parsed options to the exit status, the two output
 * streams and the bytes that reach the printer. The first tests record made-up entries straight
 * into a journal in a temporary directory; the last two let the program print documents itself and
 * then read the journal it left. Amounts in the entries are whole cents, while the expected texts
 * show them with two decimals. The tests that need python3 or pdftotext skip themselves where the
 * tool cannot be run.
 */
#include "app/journal_commands.hpp"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <set>
#include <sstream>
#include <tuple>

#include "basic/numbers.hpp"
#include "core/colour_scheme.hpp"
#include "core/document.hpp"
#include "core/program.hpp"
#include "core/setup_record.hpp"
#include "journal/journal_store.hpp"
#include "platform/error.hpp"
#include "platform/printers/heavy/pdf_port.hpp"
#include "printing/printing_screens.hpp"
#include "tests/e2e/tmux.hpp"
#include "tests/test_support.hpp"

namespace quirva {
namespace {

using testing::TempDir;

struct Result {
    int status = 0;
    std::string out, err;
};

// Goes through the real option table, so the spelling of the options is tested too. Without a
// printer the output goes to PRINTER.OUT in the test's own directory, and whether that file exists
// tells whether anything was sent.
Result run(const TempDir& dir, std::initializer_list<std::string> args,
           const std::string& printer = "") {
    JournalOptions o;
    EXPECT_NO_THROW(OptionTable(journal_option_rows(o)).parse(std::vector<std::string>(args)));
    std::ostringstream out, err;
    std::string address =
        printer.empty() ? "file:" + (dir.path() / "PRINTER.OUT").string() : printer;
    int status = journal_command(dir.path(), o, address, out, err);
    return {status, out.str(), err.str()};
}

// Builds a delivered entry whose amounts agree with its lines: 2 at 10.00 and 1 at 3.50 make 2350
// cents, 6 % on the taxed 2000 is 120, and the total is 2470. The document's own date is the same
// for all entries, whatever `printed_at` says, which matters to the tests that filter by date.
JournalEntry document(JournalKind kind, std::optional<long> number, std::string printed_at,
                      std::string code, std::string name) {
    JournalEntry e;
    e.kind = kind;
    e.number = number;
    e.date_text = "12-20-2026";
    e.printed_at = std::move(printed_at);
    e.customer_code = std::move(code);
    e.customer_name = std::move(name);
    e.address_lines = {e.customer_name, "1 Main St", "Town, ST 12345"};
    e.lines = {{1, "2", "Widget, large", "10", "Tx", " 20"},
               {2, "1", "Say \"hi\"", "3.5", "", " 3.5"}};
    e.sub_total = 2350;
    e.taxable_total = 2000;
    e.tax_rate = 0.06;
    e.sales_tax = 120;
    e.total_due = 2470;
    e.printer = "file:PRINTER.OUT";
    e.outcome = PrintOutcome::printed;
    // The number is part of the bytes, so that copies of different documents can be told apart. An
    // entry without a number has a 0 there.
    e.bytes = "***INVOICE*** " + std::to_string(number.value_or(0)) + "\r\n\f";
    return e;
}

// Runs the refusals first in a directory without a journal, then with one invoice in it, because
// the two situations have different messages.
TEST(JournalCommands, ClearMessagesAndExit1ForBadInputOrNothingFound) {
    TempDir dir;
    struct Case {
        std::vector<std::string> args;
        int status;
        const char* message;
    };
    // The directory is empty for all of these, yet a bad date or kind is reported as such and not
    // as an empty journal, since the filter is checked first. Status 2 marks options that do not
    // go together, 1 a bad value or nothing found.
    const Case empty_cases[] = {
        {{"--journal"}, 1, "is empty: no document has been printed yet"},
        {{"--reprint", "1001"}, 1, "no document number 1001"},
        {{"--journal", "--from", "2026-02-30"}, 1, "--from needs a date as YYYY-MM-DD"},
        {{"--journal", "--to", "20.12.2026"}, 1, "--to needs a date"},
        {{"--journal", "--kind", "bill"}, 1, "--kind needs invoice, statement, po or account"},
        {{"--reprint", "12a"}, 1, "--reprint needs a document number"},
        {{"--csv"}, 2, "go with --journal or --tax-summary"},
        {{"--journal", "--lines"}, 2, "--lines goes with --journal --csv"},
    };
    for (const auto& c : empty_cases) {
        SCOPED_TRACE(c.args[0] + " " + (c.args.size() > 1 ? c.args[1] : ""));
        JournalOptions o;
        OptionTable(journal_option_rows(o)).parse(c.args);
        std::ostringstream out, err;
        EXPECT_EQ(journal_command(dir.path(), o, "file:/dev/null", out, err), c.status);
        EXPECT_NE(err.str().find(c.message), std::string::npos) << err.str();
        // A refused command leaves standard output empty, so a script that redirects it does not
        // take an error text for data.
        EXPECT_TRUE(out.str().empty());
    }
    // Asking about a journal must not create one.
    EXPECT_FALSE(dir.exists("JOURNAL.DB"));

    JournalStore store(dir.path());
    store.record(document(JournalKind::invoice, 1001, "2026-12-20 09:00:00", "ACME01", "Acme"));
    // The invoice is dated 2026-12-20, before the range, so the message must now speak of the
    // filter and not of an empty journal.
    Result r = run(dir, {"--journal", "--from", "2027-01-01"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("no document in the journal from 2027-01-01"), std::string::npos);
    // Both dates are valid and the first is later than the second, so the range itself is refused.
    EXPECT_EQ(run(dir, {"--journal", "--from", "2026-12-21", "--to", "2026-12-01"}).status, 1);
    EXPECT_EQ(run(dir, {"--reprint", "1002"}).status, 1);
    EXPECT_EQ(run(dir, {"--entry", "99"}).status, 1);
    // None of the failed reprints above may have opened the printer's file.
    EXPECT_FALSE(dir.exists("PRINTER.OUT"));
}

// Records an invoice, a statement and a purchase order a month apart, oldest first, so that the
// list has to turn the order round.
TEST(JournalCommands, ListsNewestFirstWithFilters) {
    TempDir dir;
    JournalStore store(dir.path());
    store.record(document(JournalKind::invoice, 1001, "2026-10-01 09:00:00", "ACME01", "Acme"));
    store.record(
        document(JournalKind::statement, std::nullopt, "2026-11-01 09:00:00", "ACME01", "Acme"));
    store.record(
        document(JournalKind::purchase_order, 1002, "2026-12-01 09:00:00", "BOLT", "Bolt & Nut"));
    Result all = run(dir, {"--journal"});
    ASSERT_EQ(all.status, 0) << all.err;
    // Each position is that of a text found in one of the three documents; the newest has to come
    // first in the output.
    auto po = all.out.find("Bolt & Nut");
    auto statement = all.out.find("statement");
    auto invoice = all.out.find("1001");
    EXPECT_LT(po, statement);
    EXPECT_LT(statement, invoice);
    EXPECT_NE(all.out.find("24.70"), std::string::npos);
    EXPECT_NE(all.out.find("3 documents delivered."), std::string::npos);

    // The code is typed in small letters and still has to find ACME01. The same customer also has
    // a statement, which --kind must keep out.
    Result acme = run(dir, {"--journal", "--customer", "acme01", "--kind", "invoice"});
    EXPECT_EQ(acme.status, 0);
    EXPECT_NE(acme.out.find("1001"), std::string::npos);
    EXPECT_EQ(acme.out.find("statement"), std::string::npos);
    Result autumn = run(dir, {"--journal", "--csv", "--from", "2026-10-01", "--to", "2026-11-01",
                              "--by", "printed"});
    // Three line ends are the header and the two documents printed on 1 October and 1 November, so
    // the last day belongs to the range although that document was printed at 09:00. --by printed
    // is needed because the documents' own date, 20 December, lies outside it.
    EXPECT_EQ(std::count(autumn.out.begin(), autumn.out.end(), '\n'), 3);
}

// Lets an independent CSV reader judge the quoting, instead of comparing with text this program
// would have written itself.
TEST(JournalCommands, CsvReadsBackInPythonsCsvModule) {
    TempDir dir;
    JournalStore store(dir.path());
    // The name holds a comma, quotation marks and letters outside ASCII as UTF-8 bytes, and the
    // message a line break. These are the places where a field without proper quoting would fall
    // apart or shift its neighbours.
    JournalEntry tricky = document(JournalKind::invoice, 1001, "2026-12-20 09:00:00", "ACME01",
                                   "M\xc3\xbcller, \"Caf\xc3\xa9\" & Co");
    tricky.message = "Thanks,\nsee you";
    store.record(tricky);
    store.record(document(JournalKind::invoice, 1002, "2026-12-20 10:00:00", "B,2", "Plain"));
    Result docs = run(dir, {"--journal", "--csv"});
    Result lines = run(dir, {"--journal", "--lines", "--csv"});
    ASSERT_EQ(docs.status, 0) << docs.err;
    ASSERT_EQ(lines.status, 0) << lines.err;
    dir.write("docs.csv", docs.out);
    dir.write("lines.csv", lines.out);
    // Python prints what it read, one field a line, for the comparison below.
    const char* script =
        "import csv, sys\n"
        "for name in sys.argv[1:]:\n"
        "    with open(name, newline='', encoding='utf-8') as f:\n"
        "        rows = list(csv.DictReader(f))\n"
        "    print(len(rows))\n"
        "    for r in rows:\n"
        "        for k in ('number','customer_code','customer_name','message','total_due',\n"
        "                  'description','unit_price','extension','tax'):\n"
        "            if k in r: print(k + '=' + repr(r[k]))\n";
    // The two paths become sys.argv[1:] of the script, which reads them in this order; the
    // expected text starts with the documents for that reason.
    auto py = e2e::run_command({"python3", "-c", script, (dir.path() / "docs.csv").string(),
                                (dir.path() / "lines.csv").string()});
    // A status of -1 means that the command could not be started; any other failure of the script
    // is a failed test.
    if (py.status == -1) GTEST_SKIP() << "python3 is not installed";
    ASSERT_EQ(py.status, 0);
    // The script prints a key only when the file has that column, so the text covers the column
    // names too. There are 2 documents, then 4 rows for two lines each, and amounts entered as
    // "10" or " 20" come out as 10.00 and 20.00.
    std::string expected =
        "2\n"
        "number='1001'\ncustomer_code='ACME01'\n"
        "customer_name='Müller, \"Café\" & Co'\nmessage='Thanks,\\nsee you'\n"
        "total_due='24.70'\n"
        "number='1002'\ncustomer_code='B,2'\ncustomer_name='Plain'\nmessage=''\n"
        "total_due='24.70'\n"
        "4\n"
        "number='1001'\ncustomer_code='ACME01'\ncustomer_name='Müller, \"Café\" & Co'\n"
        "description='Widget, large'\nunit_price='10.00'\nextension='20.00'\ntax='Tx'\n"
        "number='1001'\ncustomer_code='ACME01'\ncustomer_name='Müller, \"Café\" & Co'\n"
        "description='Say \"hi\"'\nunit_price='3.50'\nextension='3.50'\ntax=''\n"
        "number='1002'\ncustomer_code='B,2'\ncustomer_name='Plain'\n"
        "description='Widget, large'\nunit_price='10.00'\nextension='20.00'\ntax='Tx'\n"
        "number='1002'\ncustomer_code='B,2'\ncustomer_name='Plain'\n"
        "description='Say \"hi\"'\nunit_price='3.50'\nextension='3.50'\ntax=''\n";
    EXPECT_EQ(py.output, expected);
}

// Follows reprints by number, by number and kind, and by entry, and compares the printer's file
// with the kept bytes.
TEST(JournalCommands, ReprintSendsTheSameBytesAndNotesIt) {
    TempDir dir;
    JournalStore store(dir.path());
    auto id =
        store.record(document(JournalKind::invoice, 1001, "2026-12-20 09:00:00", "ACME01", "Acme"));
    // A document of two pages is two entries with the same number that differ in page and bytes.
    JournalEntry page1 = document(JournalKind::invoice, 1002, "2026-12-20 10:00:00", "B", "B");
    page1.page = 1;
    page1.page_count = 2;
    page1.bytes = "page one\f";
    JournalEntry page2 = page1;
    page2.page = 2;
    page2.bytes = "page two\f";
    store.record(page2);  // the order of recording does not matter
    store.record(page1);
    // Has the number of the two-page invoice on purpose, so that --reprint 1002 alone is
    // ambiguous.
    JournalEntry po = document(JournalKind::purchase_order, 1002, "2026-12-20 11:00:00", "B", "B");
    store.record(po);

    Result r = run(dir, {"--reprint", "1001"});
    ASSERT_EQ(r.status, 0) << r.err;
    // Compared with the copy in the journal, so the test holds whatever bytes the helper makes.
    EXPECT_EQ(dir.read("PRINTER.OUT"), store.entry(id)->bytes);
    EXPECT_EQ(r.out, "Printed INVOICE-1001-ACME01 to PRINTER.OUT (file:" +
                         (dir.path() / "PRINTER.OUT").string() + ")\n");
    // The journal counts the reprint on the entry that was sent again.
    EXPECT_EQ(store.entry(id)->reprints, 1);

    Result shared = run(dir, {"--reprint", "1002"});
    EXPECT_EQ(shared.status, 1);
    EXPECT_NE(shared.err.find("several kinds"), std::string::npos);
    // Removed before each further reprint, so that what is read next comes from that run alone.
    std::filesystem::remove(dir.path() / "PRINTER.OUT");
    ASSERT_EQ(run(dir, {"--reprint", "1002", "--kind", "invoice"}).status, 0);
    // Page 1 comes first although page 2 was recorded first, and nothing of the purchase order is
    // in between.
    EXPECT_EQ(dir.read("PRINTER.OUT"), "page one\fpage two\f");
    std::filesystem::remove(dir.path() / "PRINTER.OUT");
    ASSERT_EQ(run(dir, {"--entry", std::to_string(id)}).status, 0);
    EXPECT_EQ(dir.read("PRINTER.OUT"), store.entry(id)->bytes);

    // A printer address that cannot be understood is wrong use, hence 2 and not 1.
    Result bad = run(dir, {"--reprint", "1001"}, "nowhere:x");
    EXPECT_EQ(bad.status, 2);
}

// Changes the journal behind the program's back and expects both ways of asking for a reprint to
// refuse, name the entry and send nothing.
TEST(JournalCommands, ReprintRefusesAMissingOrAlteredCopyNamingTheEntry) {
    struct Case {
        const char* what;
        const char* sql;  // run by SQLite itself on the journal, as another tool would
        const char* says;
    };
    // The first statement replaces the bytes but leaves the recorded length and SHA-256 as they
    // were, so the two no longer agree; the second removes the copy and keeps the entry.
    const Case cases[] = {
        {"205.77 edited to 999.99",
         "UPDATE printed_copies SET copy_format = 'raw',"
         " bytes = CAST('***INVOICE*** 999.99' AS BLOB)",
         "its kept copy is altered"},
        {"the copy deleted", "DELETE FROM printed_copies", "its kept copy is missing"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        // The store is a temporary that is gone at the end of this statement, so SQLite below
        // opens a journal that this test no longer holds open.
        auto id = JournalStore(dir.path())
                      .record(document(JournalKind::invoice, 1001, "2026-12-20 09:00:00", "ACME01",
                                       "Acme"));
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open((dir.path() / "JOURNAL.DB").c_str(), &db), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(db, c.sql, nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
        for (auto args : {std::initializer_list<std::string>{"--reprint", "1001"},
                          std::initializer_list<std::string>{"--entry", std::to_string(id)}}) {
            Result r = run(dir, args);
            EXPECT_EQ(r.status, 1);
            EXPECT_EQ(r.out, "");
            EXPECT_NE(r.err.find("INVOICE-1001-ACME01 (entry " + std::to_string(id) +
                                 ") is not reprinted: " + c.says),
                      std::string::npos)
                << r.err;
            EXPECT_FALSE(dir.exists("PRINTER.OUT")) << "something was sent";
        }
        // A refused reprint must not be counted as one.
        EXPECT_EQ(JournalStore(dir.path()).entry(id)->reprints, 0);
    }
}

// Uses made-up totals, so that grouping by rate and adding up are tested apart from the program's
// own calculation.
TEST(JournalCommands, TaxSummaryPerRateWithTotals) {
    TempDir dir;
    JournalStore store(dir.path());
    // The amounts are in cents, and the total due is worked out from them, so a case cannot
    // contradict itself.
    auto doc = [&](long n, double rate, std::int64_t sub, std::int64_t discount,
                   std::int64_t taxable, std::int64_t tax) {
        JournalEntry e = document(JournalKind::invoice, n, "2026-12-20 09:00:00", "A", "A");
        e.tax_rate = rate;
        e.sub_total = sub;
        e.discount = discount;
        e.taxable_total = taxable;
        e.sales_tax = tax;
        e.total_due = sub - discount + tax;
        store.record(e);
    };
    // At 6 % the two invoices give 100.00 and 50.00 less 5.00, so 145.00 of sales, tax 6.00 + 2.70
    // = 8.70 and 106.00 + 47.70 = 153.70 due. The third is half taxed: sales are 20.00 but taxable
    // sales 10.00, which shows that the two columns are not mixed up.
    doc(1, 0.06, 10000, 0, 10000, 600);
    doc(2, 0.06, 5000, 500, 4500, 270);
    doc(3, 0.0725, 2000, 0, 1000, 73);
    Result r = run(dir, {"--tax-summary", "--csv"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out,
              "tax_rate,documents,sub_total,discount,sales,taxable_sales,tax_collected,"
              "ship_hand,amount_paid,total_due\r\n"
              "0.06,2,150.00,5.00,145.00,145.00,8.70,0.00,0.00,153.70\r\n"
              "0.0725,1,20.00,0.00,20.00,10.00,0.73,0.00,0.00,20.73\r\n"
              "all,3,170.00,5.00,165.00,155.00,9.43,0.00,0.00,174.43\r\n");
    Result text = run(dir, {"--tax-summary"});
    // The text form shows the rate as a percentage, where the CSV has 0.0725.
    EXPECT_NE(text.out.find("7.25%"), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("6%"), std::string::npos);
}

// The program printing to PDF files: one file per document, the pages of a run in one, and a
// reprint through pdf: giving the same text.
TEST(JournalPdf, OneFilePerDocumentAndTheSameTextAgain) {
    // The command is tried before anything is printed; without it the texts of the PDF files could
    // not be compared.
    if (e2e::run_command({"pdftotext", "-v"}).status == -1) GTEST_SKIP() << "no pdftotext";
    testing::Harness h;
    TempDir pdfs;
    PdfPort pdf(pdfs.path().string(), paper_a4);
    h.port_override = &pdf;
    // These keys answer run_copies_and_pages further down: one copy, two pages. The series before
    // it takes no keys.
    Program& p = h.start("1<Enter>2<Enter>");
    Document& d = p.document;
    p.colours = read_colour_scheme(p.dir);
    load_setup(p.setup, p.dir);
    d.header.kind = DocumentKind::invoice;
    d.header.number_text = p.setup.document_number;
    p.record_file_name = "CUST1";
    d.slot(1).qty = "1";
    d.slot(1).description = "WIDGETS";
    d.slot(1).extension = " 25";
    d.totals.sub_total = 25;
    d.totals.total_due = 25;
    // A series of three.
    d.address.address_source = AddressSource::series;
    d.series.series_copies = 1;
    d.series.series_copies_left = 1;
    for (const char* code : {"JONES", "SMITH & CO", "ALVAREZ"}) {
        p.record = {code,       std::string(code) + " HARDWARE", "12 ELM ST", "PEORIA, IL", "",
                    "61602    "};
        // The trip through bytes and back gives the record the form it has when it is read from
        // its stored bytes.
        p.record = AddressRecord::from_bytes(p.record.to_bytes());
        print_series_record(p);
    }
    // A two-page run for a typed address.
    d.address.address_source = AddressSource::typed;
    d.address.address_line1 = "BAKER BROS.";
    d.address.address_line3 = "DAYTON, OH";
    run_copies_and_pages(p);
    d.run.copies_text = d.run.last_copies_text;
    run_print_document(p);
    // The second page gets another item while the run goes on, so the two pages have different
    // text and still belong to one number and one file.
    d.slot(1).description = "PAGE TWO ITEM";
    run_print_document(p);
    EXPECT_EQ(p.journal_state.printed_note, "Printed INVOICE-1004 to PDF INVOICE-1004.pdf");

    // Collected in a set because a directory is listed in no particular order.
    std::set<std::string> files;
    for (const auto& f : std::filesystem::directory_iterator(pdfs.path())) {
        files.insert(f.path().filename().string());
    }
    // Five prints give four files, since the two-page run shares one. The customer's code is part
    // of the name and "SMITH & CO" becomes SMITH_CO; the typed address has no code, so its file is
    // INVOICE-1004.pdf.
    EXPECT_EQ(files, (std::set<std::string>{"INVOICE-1001-JONES.pdf", "INVOICE-1002-SMITH_CO.pdf",
                                            "INVOICE-1003-ALVAREZ.pdf", "INVOICE-1004.pdf"}));
    // The extracted text is compared and not the files themselves, so the test does not depend on
    // two PDF files being equal byte for byte.
    auto text = [](const std::filesystem::path& file) {
        return e2e::run_command({"pdftotext", "-layout", file.string(), "-"}).output;
    };
    std::string run_text = text(pdfs.path() / "INVOICE-1004.pdf");
    EXPECT_NE(run_text.find("PAGE 1 OF 2"), std::string::npos);
    EXPECT_NE(run_text.find("PAGE 2 OF 2"), std::string::npos);

    TempDir again;
    // One document of a single page and one of two. They are written to a directory of their own,
    // so a reprint cannot pass by finding the first file still there.
    for (const char* number : {"1002", "1004"}) {
        SCOPED_TRACE(number);
        std::ostringstream out, err;
        JournalOptions o;
        o.reprint = number;
        ASSERT_EQ(journal_command(h.dir.path(), o, "pdf:" + again.path().string(), out, err), 0)
            << err.str();
    }
    EXPECT_EQ(text(again.path() / "INVOICE-1002-SMITH_CO.pdf"),
              text(pdfs.path() / "INVOICE-1002-SMITH_CO.pdf"));
    EXPECT_EQ(text(again.path() / "INVOICE-1004.pdf"), run_text);
}

// A handful of documents printed by the program, their totals worked out by its totals
// screen: two tax rates and a discount. The sums below are worked by hand.
TEST(JournalTaxSummary, PrintedDocumentsMatchTheSumsByHand) {
    // One harness serves all the documents, so they end up in one journal and the invoices take
    // the numbers 1001 to 1003 one after the other.
    testing::Harness h;
    struct Doc {
        DocumentKind kind;
        std::vector<std::tuple<std::string, std::string, bool>> lines;  // qty, price, taxed
        std::string totals_keys;  // on the totals menu, ending with Cont
    };
    const Doc docs[] = {
        // 1001: 20.00 taxed and 5.00 not: tax 1.20, total 26.20.
        {DocumentKind::invoice, {{"2", "10", true}, {"1", "5", false}}, "<Enter>"},
        // 1002: 100.00 taxed, 10 % discount: 90.00 taxed, tax 5.40, total 95.40.
        {DocumentKind::invoice, {{"1", "100", true}}, "<Right><Enter>.1<Enter><Enter>"},
        // 1003: 10.00 taxed at a rate of its own, 7.25 %: tax 0.725, printed 0.73.
        {DocumentKind::invoice, {{"4", "2.5", true}}, "<Right><Right><Enter>.0725<Enter><Enter>"},
        // A statement: 50.00 taxed, tax 3.00, total 53.00.
        {DocumentKind::statement, {{"1", "50", true}}, "<Enter>"},
        // A purchase order: not a sale.
        {DocumentKind::purchase_order, {{"3", "7", false}}, "<Enter>"},
    };
    for (const auto& doc : docs) {
        Program& p = h.start(doc.totals_keys);
        Document& d = p.document;
        p.colours = read_colour_scheme(p.dir);
        // Loaded again for each document, because the next number comes from the setup.
        load_setup(p.setup, p.dir);
        d.header.kind = doc.kind;
        d.header.number_text = p.setup.document_number;
        d.run.copies_text = "1";
        d.address.address_source = AddressSource::typed;
        d.address.address_line1 = "CUSTOMER";
        d.address.address_line3 = "TOWN";
        int slot = 1;
        for (const auto& [qty, price, taxed] : doc.lines) {
            LineItem& l = d.slot(slot++);
            l.qty = qty;
            l.unit_price = price;
            l.description = "ITEM";
            // Quantity and price go through the program's own conversion of text to number, so the
            // extension is stored in the form the totals screen reads.
            double amount = numeric_value(qty) * numeric_value(price);
            l.extension = number_text(amount);
            // A line that is not taxed keeps its empty flag and adds nothing to the taxable
            // amount, as with the 5.00 on document 1001.
            if (taxed) {
                l.tax_flag = "Y";
                l.taxable_amount = amount;
            }
        }
        try {
            // Works out discount, tax and total from the lines and the scripted keys. If the keys
            // run out, the script no longer fits the menu, and the test stops here instead of
            // printing a document with unfinished totals.
            run_totals(p);
        } catch (const EndOfInput&) {
            FAIL() << "the totals menu wanted more keys";
        }
        run_print_document(p);
    }
    std::ostringstream out, err;
    JournalOptions o;
    // No kind is given, so the summary has to confine itself to invoices; the statement's 50.00
    // and the purchase order's 21.00 must not show up in it.
    o.tax_summary = o.csv = true;
    ASSERT_EQ(journal_command(h.dir.path(), o, "file:/dev/null", out, err), 0) << err.str();
    EXPECT_EQ(out.str(),
              "tax_rate,documents,sub_total,discount,sales,taxable_sales,tax_collected,"
              "ship_hand,amount_paid,total_due\r\n"
              // Invoices alone, the statement and the purchase order apart: at 6 %
              // 1001 (25.00, 20.00 taxed, tax 1.20, due 26.20) and 1002 (100.00 less 10.00,
              // 90.00 taxed, tax 5.40, due 95.40); at 7.25 % 1003 (10.00, tax 0.73, due
              // 10.73). All: 135.00 less 10.00 is 125.00, 120.00 taxed, tax 7.33, due
              // 26.20 + 95.40 + 10.73 = 132.33.
              "0.06,2,125.00,10.00,115.00,110.00,6.60,0.00,0.00,121.60\r\n"
              "0.0725,1,10.00,0.00,10.00,10.00,0.73,0.00,0.00,10.73\r\n"
              "all,3,135.00,10.00,125.00,120.00,7.33,0.00,0.00,132.33\r\n");
    // The amounts of the summary are those on paper.
    EXPECT_NE(h.printed().find("Sales Tax :       0.73"), std::string::npos);
    // This is document 1002: 100.00 less 10.00 plus 5.40 tax. Together with the 26.20 of document
    // 1001 it makes the 121.60 in the row for 6 %.
    EXPECT_NE(h.printed().find("Total Due $      95.40"), std::string::npos);
}

}  // namespace
}  // namespace quirva
