// Money owed as a user meets it: the program's command line on a journal of printed
// invoices, read back by Python's csv, the sqlite3 shell and pdftotext.
#include "app/money_commands.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "addrcd/record_book.hpp"
#include "journal/journal_store.hpp"
#include "platform/directory_lock.hpp"
#include "platform/files.hpp"
#include "tests/e2e/tmux.hpp"
#include "tests/test_support.hpp"

namespace quirva {
namespace {

using testing::TempDir;

// Binary mode keeps the CR LF line ends that the tests compare. A file that can't be opened reads
// as an empty string.
std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The tests fill this by position, so the order of the fields matters: a new field belongs at the
// end, with a default, or the rows below shift.
struct Invoice {
    long number;
    std::string date_text;
    std::string terms;
    std::int64_t total_due;  // cents, as printed (after the amount paid on it)
    std::string code;
    std::string name;
    // Cents paid at the counter when the invoice was printed. They are already taken off
    // total_due, so 20577 due with 10000 paid stands for an invoice of 305.77.
    std::int64_t amount_paid = 0;
    PrintOutcome outcome = PrintOutcome::printed;
    JournalKind kind = JournalKind::invoice;
    // Matters when date_text is empty: invoice 1004 of the aging test then counts its days from
    // here.
    std::string printed_at = "2027-01-02 10:00:00";
    std::string record_file = "";  // the record file the address came from
    long record_number = 0;
};

// Writes the entry straight through JournalStore, without running the program, so a test can set
// outcomes and printing times that a command line would not give. The result is what the store's
// record returns.
std::int64_t record(const TempDir& dir, const Invoice& i) {
    JournalEntry e;
    e.kind = i.kind;
    e.number = i.number;
    e.date_text = i.date_text;
    e.printed_at = i.printed_at;
    e.customer_code = i.code;
    e.customer_name = i.name;
    e.address_lines = {i.name, "1 Main St", "Springfield 12345"};
    e.record_file = i.record_file;
    e.record_number = i.record_number;
    e.terms = i.terms;
    e.total_due = i.total_due;
    e.amount_paid = i.amount_paid;
    // The amount before the payment at the counter is rebuilt here: 20577 + 10000 = 30577. The
    // listings later show it as the invoice's 305.77.
    e.sub_total = i.total_due + i.amount_paid;
    e.printer = "file:PRINTER.OUT";
    e.outcome = i.outcome;
    e.bytes = "***INVOICE*** " + std::to_string(i.number) + "\r\n\f";
    return JournalStore(dir.path()).record(e);
}

// Puts --dir ahead of the test's own arguments, so that the command works on the test's temporary
// directory. The result carries the exit status and both output streams.
testing::CommandResult quirva(const TempDir& dir, std::vector<std::string> args) {
    args.insert(args.begin(), {"--dir", dir.path().string()});
    return testing::run_quirva(args);
}

// A CSV as Python's csv module reads it: the rows, fields joined by '|'.
std::string python_csv(const std::string& csv) {
    // The CSV gets a directory of its own, so nothing is added beside the journal under test.
    TempDir io;
    // The stream is a temporary: it is destroyed at the end of this statement, which flushes and
    // closes the file before Python opens it.
    std::ofstream(io.path() / "in.csv", std::ios::binary) << csv;
    auto r = e2e::run_command(
        {"python3", "-c",
         "import csv,sys\n"
         "for row in csv.reader(open(sys.argv[1], newline='', encoding='utf-8')):\n"
         "    print('|'.join(row))\n",
         (io.path() / "in.csv").string()});
    return r.output;
}

// The shell prints a row as its columns joined by '|' and a newline, which is the form the
// expected strings take. The exit status is dropped, so a failed statement shows up just as output
// that doesn't match.
std::string sqlite(const TempDir& dir, const std::string& sql) {
    return e2e::run_command({"sqlite3", (dir.path() / "JOURNAL.DB").string(), sql}).output;
}

// Any status but -1 counts as having the tool, even a failing one. The flag can be chosen because
// pdftotext is asked with -v.
bool have(const char* tool, const char* flag = "--version") {
    return e2e::run_command({tool, flag}).status != -1;
}

// Invoices on days and terms that put a balance at each edge of the aging on 2027-04-30.
void fill_aging_journal(const TempDir& dir) {
    // The due date is the document's date plus the days of its terms. COD, DUE ON RECEIPT and
    // empty terms add none; NET 30 takes Jan 29 to Feb 28, which is 61 days before Apr 30. The
    // amounts differ from row to row, so an invoice in the wrong column changes a figure that can
    // be recognized.
    const Invoice invoices[] = {
        {1001, "Apr 30 2027", "COD", 10000, "BAKER01", "Baker & Sons"},            // 0 days
        {1002, "03/31/2027", "DUE ON RECEIPT", 20000, "BAKER01", "Baker & Sons"},  // 30
        {1003, "03/30/27", "", 30000, "BAKER01", "Baker & Sons"},                  // 31
        {1004, "", "", 40000, "CARTER02", "Carter Ltd", 0, PrintOutcome::printed,  // 60: the
         JournalKind::invoice, "2027-03-01 09:00:00"},                             // day printed
        {1005, "Jan 29 2027", "NET 30", 50000, "CARTER02", "Carter Ltd"},          // 61
        {1006, "Dec 31 2026", "2% 10 NET 30", 60000, "CARTER02", "Carter Ltd"},    // 90
        {1007, "Jan 29 2027", "COD", 70000, "DAVIS03", "=Davis"},                  // 91
        {1008, "Apr 20 2027", "NET 15", 80000, "DAVIS03", "=Davis"},               // not due
        {1009, "May 1 2027", "", 90000, "DAVIS03", "=Davis"},                      // later
        // Nothing owed by a purchase order, an invoice that did not print, or one paid.
        {1010, "Jan 2 2027", "", 5000, "BAKER01", "Baker & Sons", 0, PrintOutcome::printed,
         JournalKind::purchase_order},
        {1011, "Jan 2 2027", "", 5000, "BAKER01", "Baker & Sons", 0, PrintOutcome::printer_error},
        {1012, "Jan 2 2027", "NET 30", 0, "BAKER01", "Baker & Sons", 5000},
    };
    for (const auto& i : invoices) record(dir, i);
}

TEST(MoneyOwed, AgingBucketsAtTheirEdgesAndOpenItemsByDueDate) {
    if (!have("python3")) GTEST_SKIP() << "no python3";
    TempDir dir;
    fill_aging_journal(dir);
    auto aging = quirva(dir, {"--aging", "--as-of", "2027-04-30", "--csv"});
    ASSERT_EQ(aging.status, 0) << aging.err;
    // CARTER02's 1100.00 is 500.00 at 61 days plus 600.00 at 90, both edges of one column. DAVIS03
    // lacks the 900.00 of invoice 1009, dated after the as-of day. The apostrophe before =Davis
    // keeps a spreadsheet from reading the name as a formula.
    EXPECT_EQ(python_csv(aging.out),
              "customer_code|customer_name|current|days_1_30|days_31_60|days_61_90|over_90|"
              "balance\n"
              "BAKER01|Baker & Sons|100.00|200.00|300.00|0.00|0.00|600.00\n"
              "CARTER02|Carter Ltd|0.00|0.00|400.00|1100.00|0.00|1500.00\n"
              "DAVIS03|'=Davis|800.00|0.00|0.00|0.00|700.00|1500.00\n"
              "|TOTAL|900.00|200.00|700.00|1100.00|700.00|3600.00\n");

    // The code is typed in lower case and still finds CARTER02. With a decimal comma the amounts
    // contain commas, so the fields are separated by semicolons.
    auto items = quirva(dir, {"--open-items", "--customer", "carter02", "--as-of", "2027-04-30",
                              "--csv", "--separator", ";", "--decimal-comma"});
    ASSERT_EQ(items.status, 0) << items.err;
    // The raw text is compared here, so the CR LF ends count too. The rows come by due date, the
    // reverse of the order in which these three were recorded: Jan 30, Feb 28, Mar 1.
    EXPECT_EQ(items.out,
              "number;document_date;due_date;customer_code;customer_name;total_due;paid;"
              "balance;days_overdue\r\n"
              "1006;2026-12-31;2027-01-30;CARTER02;Carter Ltd;600,00;0,00;600,00;90\r\n"
              "1005;2027-01-29;2027-02-28;CARTER02;Carter Ltd;500,00;0,00;500,00;61\r\n"
              "1004;2027-03-01;2027-03-01;CARTER02;Carter Ltd;400,00;0,00;400,00;60\r\n");

    // A day earlier everything is a day younger; 1001 is not yet printed.
    auto before = quirva(dir, {"--open-items", "--customer", "BAKER01", "--as-of", "2027-04-29"});
    ASSERT_EQ(before.status, 0) << before.err;
    EXPECT_EQ(before.out.find("1001"), std::string::npos) << before.out;
    // The 500.00 is 200.00 on invoice 1002 plus 300.00 on 1003.
    EXPECT_NE(before.out.find("2 invoices open, 500.00 in all."), std::string::npos) << before.out;

    // The views for SQL tools, beside the tables: open_items as of today.
    if (have("sqlite3")) {
        // The view counts to the day the test runs, so the exact number of days can't be written
        // down. A date in 2000 lets the query ask for more than 9000 instead.
        record(dir, {1020, "Jan 3 2000", "", 1234, "ZED", "Zed"});
        EXPECT_EQ(sqlite(dir,
                         "SELECT number, balance, days_overdue > 9000 FROM open_items"
                         " WHERE customer_code = 'ZED'"),
                  "1020|12.34|1\n");
        // An amount paid on the invoice itself appears as a payment with the source 'invoice'. The
        // other invoices here have none, so 1012 is the one row, its 5000 cents shown as 50.0.
        EXPECT_EQ(sqlite(dir, "SELECT number, amount FROM payments_made WHERE source = 'invoice'"),
                  "1012|50.0\n");
    }
}

TEST(MoneyOwed, PaymentsRecordedRefusedAndVoided) {
    TempDir dir;
    // The worked example of the README: invoice 1001 of 305.77, 100.00 paid at the counter.
    record(dir, {1001, "Dec 16 2026", "NET 30", 20577, "BAKER01", "Baker & Sons", 10000});
    // This purchase order and the invoice below, whose print failed, are there to be refused as
    // targets of a payment.
    record(dir, {1002, "Dec 17 2026", "", 5000, "BAKER01", "Baker & Sons", 0, PrintOutcome::printed,
                 JournalKind::purchase_order});
    record(dir, {1003, "Dec 18 2026", "", 5000, "BAKER01", "Baker & Sons", 0,
                 PrintOutcome::printer_error});

    // This becomes payment 2, since the 100.00 paid at the counter is already payment 1. What
    // stays open is 205.77 - 100.00 = 105.77.
    auto paid = quirva(dir, {"--payment", "1001", "--amount", "100.00", "--date", "2027-01-10",
                             "--note", "cheque 4411"});
    ASSERT_EQ(paid.status, 0) << paid.err;
    EXPECT_EQ(paid.out,
              "Payment of 100.00 on invoice 1001 (BAKER01): 105.77 still open (payment 2)\n");

    struct Refused {
        std::vector<std::string> args;
        const char* message;
    };
    // These commands are well formed but can't be carried out, so they end with status 1 and not
    // the 2 of a usage error. The edges are close: 105.78 is one cent over the open balance, 1.234
    // has a decimal too many, and entry 3 exists but is invoice 1003.
    const Refused refused[] = {
        {{"--payment", "9999", "--amount", "1"}, "there is no invoice 9999 in the journal"},
        {{"--payment", "1002", "--amount", "1"}, "number 1002 is a purchase order"},
        {{"--payment", "1003", "--amount", "1"},
         "invoice 1003 was not delivered (its print ended: printer error)"},
        {{"--payment", "1001", "--amount", "ten"}, "the amount 'ten' is not money"},
        {{"--payment", "1001", "--amount", "1.234"}, "the amount '1.234' is not money"},
        {{"--payment", "1001", "--amount", "0"}, "the amount must be above zero, not 0"},
        {{"--payment", "1001", "--amount", "-5"}, "the amount must be above zero, not -5"},
        {{"--payment", "1001", "--amount", "105.78"},
         "105.78 is more than the 105.77 open on invoice 1001"},
        {{"--payment", "1001", "--amount", "5", "--date", "2027-02-30"},
         "the date '2027-02-30' does not read as a date"},
        {{"--payment", "1001", "--amount", "5", "--entry", "3"},
         "entry 3 is not a current document numbered 1001"},
        {{"--void-payment", "77"}, "there is no payment 77 in the journal"},
    };
    // The whole database file is kept, so a write of whatever kind shows as a difference, not just
    // a new payment. The same copy serves again after the lock test.
    std::string before = read_file(dir.path() / "JOURNAL.DB");
    for (const auto& r : refused) {
        auto result = quirva(dir, r.args);
        EXPECT_EQ(result.status, 1) << r.message;
        EXPECT_NE(result.err.find(r.message), std::string::npos) << result.err;
        EXPECT_EQ(result.out, "");
    }
    EXPECT_EQ(read_file(dir.path() / "JOURNAL.DB"), before) << "a refusal wrote the journal";
    if (have("sqlite3")) {
        // The table holds cents, where the view payments_made showed units. The payment made at
        // the counter takes the invoice's own date, 2026-12-16, as the day it was paid.
        EXPECT_EQ(sqlite(dir, "SELECT source, amount, paid_on, note FROM payments ORDER BY id"),
                  "invoice|10000|2026-12-16|\nentered|10000|2027-01-10|cheque 4411\n");
    }

    // Wrong use of the options is a usage error.
    EXPECT_EQ(quirva(dir, {"--payment", "1001"}).status, 2);
    // An amount without --payment has nothing to apply to, and --payment above lacked its amount.
    // The next line asks for two jobs at once.
    EXPECT_EQ(quirva(dir, {"--amount", "5"}).status, 2);
    EXPECT_EQ(quirva(dir, {"--aging", "--open-items"}).status, 2);

    // Another program holds the directory: the payment waits for nothing and writes nothing.
    {
        // The test process holds the lock while the program runs as another process. The inner
        // block must end before the void below, which has to write.
        auto lock = lock_for_writing(DataDirectory(dir.path()));
        auto locked = quirva(dir, {"--payment", "1001", "--amount", "5"});
        EXPECT_EQ(locked.status, 1) << locked.err;
    }
    EXPECT_EQ(read_file(dir.path() / "JOURNAL.DB"), before);

    // NET 30 from Dec 16 falls due on Jan 15, so on Jan 20 the balance is 5 days late and stands
    // in the second column. Its 105.77 also shows that the refused payments changed nothing.
    auto aging = quirva(dir, {"--aging", "--as-of", "2027-01-20"});
    EXPECT_NE(aging.out.find(
                  "BAKER01       Baker & Sons             0.00     105.77       0.00       0.00"),
              std::string::npos)
        << aging.out;

    // Voiding gives the 100.00 back to the balance: 105.77 + 100.00 = 205.77. Payment 1, made at
    // the counter, still counts.
    auto voided = quirva(dir, {"--void-payment", "2"});
    ASSERT_EQ(voided.status, 0) << voided.err;
    EXPECT_EQ(voided.out, "Payment 2 of 100.00 on invoice 1001 (BAKER01) voided: 205.77 open\n");
    // A second void must be refused, or the same 100.00 could be added to the balance twice.
    auto again = quirva(dir, {"--void-payment", "2"});
    EXPECT_EQ(again.status, 1);
    EXPECT_NE(again.err.find("payment 2 was voided already"), std::string::npos) << again.err;

    auto list = quirva(dir, {"--payments", "--customer", "BAKER01", "--csv"});
    ASSERT_EQ(list.status, 0) << list.err;
    // Just the header line is cut out and compared whole, since the rows below it include a
    // voiding time that changes from run to run.
    EXPECT_EQ(list.out.substr(0, list.out.find("\r\n")),
              "id,paid_on,number,customer_code,customer_name,amount,source,note,voided_at");
    EXPECT_NE(list.out.find("\r\n1,2026-12-16,1001,BAKER01,Baker & Sons,100.00,invoice,,\r\n"),
              std::string::npos)
        << list.out;
    // The last 2 is the first digit of the voiding time. In payment 1's row that field is empty
    // and the line ends there. The voided payment keeps its row.
    EXPECT_NE(list.out.find("2,2027-01-10,1001,BAKER01,Baker & Sons,100.00,entered,cheque 4411,2"),
              std::string::npos)
        << list.out;
    auto text = quirva(dir, {"--payments", "--from", "2027-01-01"});
    EXPECT_NE(text.out.find("VOIDED"), std::string::npos) << text.out;
    // Payment 1 was paid in 2026 and falls before --from. The voided one is still listed and
    // counted, but adds nothing to the sum.
    EXPECT_NE(text.out.find("1 payment, 0.00 not voided."), std::string::npos) << text.out;
}

TEST(MoneyOwed, AnInvoicePrintedAgainOwesOnItsOwnAndTheOldJournalCountsPaidOnce) {
    // The shell is needed to turn the journal back into the older layout further down, so without
    // it the whole test is skipped.
    if (!have("sqlite3")) GTEST_SKIP() << "no sqlite3";
    TempDir dir;
    record(dir, {1001, "Jan 5 2027", "", 20000, "BAKER01", "Baker", 5000});
    ASSERT_EQ(quirva(dir, {"--payment", "1001", "--amount", "50", "--date", "2027-01-06"}).status,
              0);
    // Printed again under its number once delivered (the operator was asked): the books
    // count two invoices, each with its own payments.
    record(dir, {1001, "Jan 5 2027", "", 30000, "BAKER01", "Baker", 1000});
    // The total_due column is the full amount of the invoice, unlike the field of that name in the
    // entry. The first has 200.00 + 50.00 = 250.00, less 50.00 at the counter and 50.00 entered,
    // leaving 150.00. The second has 310.00 less its own 10.00.
    auto items = quirva(dir, {"--open-items", "--as-of", "2027-01-31", "--csv"});
    EXPECT_NE(items.out.find("1001,2027-01-05,2027-01-05,BAKER01,Baker,250.00,100.00,150.00,26"),
              std::string::npos)
        << items.out;
    EXPECT_NE(items.out.find("1001,2027-01-05,2027-01-05,BAKER01,Baker,310.00,10.00,300.00,26"),
              std::string::npos)
        << items.out;
    // The number alone fits two entries, so the program refuses to choose. Naming the entry with
    // --entry settles it.
    auto which = quirva(dir, {"--payment", "1001", "--amount", "5"});
    EXPECT_EQ(which.status, 1);
    EXPECT_NE(which.err.find("number 1001 is on several invoice entries"), std::string::npos)
        << which.err;
    EXPECT_EQ(quirva(dir, {"--payment", "1001", "--amount", "5", "--entry", "1"}).status, 0);

    // A journal of the version before: the amount typed as paid is made its payment once,
    // however often it is opened.
    sqlite(dir,
           "DROP VIEW open_items; DROP VIEW payments_made; DROP INDEX entries_invoice_settled;"
           " ALTER TABLE entries DROP COLUMN settled_on; ALTER TABLE entries DROP COLUMN due_date;"
           " DELETE FROM payments;"
           " PRAGMA user_version=2;");
    // The sqlite helper hides errors, so the version is read back to show that the script reached
    // its last statement.
    ASSERT_EQ(sqlite(dir, "PRAGMA user_version"), "2\n");
    // The first run makes the payments out of the amounts paid; the second finds the work done.
    // Had it been repeated, the second invoice would show 20.00 paid instead of 10.00.
    for (int run = 0; run < 2; ++run) {
        auto again = quirva(dir, {"--open-items", "--as-of", "2027-01-31", "--csv"});
        EXPECT_NE(again.out.find(",310.00,10.00,300.00,"), std::string::npos) << again.out;
    }
    // The sum is 5000 + 1000 cents. The payments of 50.00 and 5.00 entered by command were deleted
    // above and don't come back.
    EXPECT_EQ(sqlite(dir, "SELECT count(*), sum(amount) FROM payments"), "2|6000\n")
        << "one payment for each entry that has an amount paid typed";
}

// The README's worked example: invoices 1001 and 1004 of BAKER01, 100.00 paid on 1001.
TEST(MoneyOwed, StatementOfAccountToAFileAndAPdf) {
    TempDir dir;
    testing::write_standard_files(dir);
    record(dir, {1001, "Dec 16 2026", "NET 30", 20577, "BAKER01", "Baker & Sons", 10000});
    record(dir, {1004, "Nov 1 2026", "", 5000, "BAKER01", "Baker & Sons"});
    // Another customer's invoice, to show that the statement leaves it out while the tax summary
    // counts it.
    record(dir, {1005, "Nov 2 2026", "", 7000, "OTHER", "Other"});
    ASSERT_EQ(quirva(dir, {"--payment", "1001", "--amount", "100.00", "--date", "2027-01-10",
                           "--note", "cheque 4411"})
                  .status,
              0);
    // The figures of the README's worked example.
    auto aging = quirva(dir, {"--aging", "--as-of", "2027-01-20", "--csv"});
    // Invoice 1004 was due on Nov 1, 80 days before, hence 50.00 under 61 to 90 days. With the
    // 105.77 of invoice 1001 that makes 155.77.
    EXPECT_NE(aging.out.find("\r\nBAKER01,Baker & Sons,0.00,105.77,0.00,50.00,0.00,155.77\r\n"),
              std::string::npos)
        << aging.out;
    auto out = dir.path() / "ACCOUNT.TXT";
    // The code is typed in lower case, but the printed document's name carries it as BAKER01.
    auto printed = quirva(dir, {"--statement-of-account", "baker01", "--as-of", "2027-01-20",
                                "--printer", "file:" + out.string()});
    ASSERT_EQ(printed.status, 0) << printed.err;
    EXPECT_NE(printed.out.find("Printed ACCOUNT-BAKER01-2027-01-20 to"), std::string::npos)
        << printed.out;
    EXPECT_NE(printed.out.find(": 155.77 due"), std::string::npos) << printed.out;
    std::string text = read_file(out);
    // Whole lines are compared with their blanks, since the columns must stand in exact places.
    // The 200.00 paid on 1001 joins the counter payment and the cheque; 1004 comes first because
    // it was due earlier.
    for (const char* line : {
             "                            STATEMENT OF ACCOUNT            Date: 2027-01-20\r\n",
             "    ACME SUPPLY\r\n",
             "    SPRINGFIELD, IL 62701\r\n",
             "    ACCOUNT: BAKER01\r\n",
             "    Baker & Sons\r\n",
             "    NUMBER    DATE        DUE DATE        AMOUNT        PAID     BALANCE  DAYS\r\n",
             "    1004      2026-11-01  2026-11-01       50.00        0.00       50.00    80\r\n",
             "    1001      2026-12-16  2027-01-15      305.77      200.00      105.77     5\r\n",
             "    2027-01-10  1001          100.00  cheque 4411\r\n",
             "            0.00      105.77        0.00       50.00        0.00\r\n",
             "                                                  BALANCE DUE:          155.77\r\n",
         }) {
        EXPECT_NE(text.find(line), std::string::npos) << line << "in\n" << text;
    }
    EXPECT_EQ(text.find("OTHER"), std::string::npos);
    // Kept in the journal as its own kind, out of the tax summary.
    auto journal = quirva(dir, {"--journal", "--kind", "account"});
    EXPECT_NE(journal.out.find("BAKER01"), std::string::npos) << journal.out;
    auto tax = quirva(dir, {"--tax-summary", "--csv"});
    // The three are the invoices 1001, 1004 and 1005. The statement just printed is in the journal
    // too and would make four if it counted.
    EXPECT_NE(tax.out.find("all,3,"), std::string::npos) << tax.out;
    EXPECT_EQ(quirva(dir, {"--tax-summary", "--kind", "account"}).status, 1);

    // A skip leaves the test at once, so without pdftotext the checks below on the typeset style,
    // the address and the note don't run either.
    if (!have("pdftotext", "-v")) GTEST_SKIP() << "no pdftotext";
    TempDir pdfs;
    auto pdf = quirva(dir, {"--statement-of-account", "BAKER01", "--as-of", "2027-01-20",
                            "--printer", "pdf:" + pdfs.path().string()});
    // A usage error that mentions pdf is taken to mean that PDF printing can't be had here. Other
    // failures go on to the assertion.
    if (pdf.status == 2 && pdf.err.find("pdf") != std::string::npos) GTEST_SKIP() << pdf.err;
    ASSERT_EQ(pdf.status, 0) << pdf.err;
    auto file = pdfs.path() / "ACCOUNT-BAKER01-2027-01-20.pdf";
    ASSERT_TRUE(std::filesystem::exists(file)) << pdf.out;
    // The words of the PDF's text, one blank between them: pdftotext places the columns
    // only about where they are.
    std::string pdf_text;
    for (char ch : e2e::run_command({"pdftotext", "-layout", file.string(), "-"}).output) {
        // pdftotext ends a page with a form feed, so it counts as a blank like the line end.
        bool blank = ch == ' ' || ch == '\n' || ch == '\f';
        if (!blank) {
            pdf_text += ch;
        } else if (!pdf_text.empty() && pdf_text.back() != ' ') {
            pdf_text += ' ';
        }
    }
    EXPECT_NE(pdf_text.find("STATEMENT OF ACCOUNT"), std::string::npos) << pdf_text;
    EXPECT_NE(pdf_text.find("ACCOUNT: BAKER01 Baker & Sons 1 Main St Springfield 12345"),
              std::string::npos)
        << pdf_text;
    EXPECT_NE(pdf_text.find("1001 2026-12-16 2027-01-15 305.77 200.00 105.77 5"), std::string::npos)
        << pdf_text;
    EXPECT_NE(pdf_text.find("0.00 105.77 0.00 50.00 0.00 BALANCE DUE: 155.77"), std::string::npos)
        << pdf_text;

    // In the typeset style, laid out anew from the same figures.
    TempDir typeset;
    auto laid_out = quirva(dir, {"--statement-of-account", "BAKER01", "--as-of", "2027-01-20",
                                 "--printer", "pdf:" + typeset.path().string() + "?style=typeset"});
    ASSERT_EQ(laid_out.status, 0) << laid_out.err;
    std::string typeset_text;
    // Without -layout the text comes in reading order. Line ends become blanks so that a sentence
    // broken over two lines still matches.
    for (char ch :
         e2e::run_command(
             {"pdftotext", (typeset.path() / "ACCOUNT-BAKER01-2027-01-20.pdf").string(), "-"})
             .output) {
        typeset_text += ch == '\n' ? ' ' : ch;
    }
    for (const char* words :
         {"STATEMENT OF ACCOUNT", "ACME SUPPLY", "BAKER01",
          "Invoice 1001 of 2026-12-16, due 2027-01-15, 5 days past due;",
          "Payment of 100.00 on 2027-01-10, invoice 1001 (cheque 4411)", "155.77"}) {
        EXPECT_NE(typeset_text.find(words), std::string::npos) << words << " in " << typeset_text;
    }

    // The address comes from the customer's record when its invoice was made from one.
    AddressRecord baker;
    baker.code = "BAKER01";
    baker.name = "BAKER & SONS LTD";
    baker.addr = "9 OVEN ROAD";
    baker.city = "BREADTOWN, IL";
    baker.zip = "627011234";
    addrcd::RecordBook book;
    // OTHER goes in first and BAKER01 second, so taking the first record would print the wrong
    // address.
    book.put(1, AddressRecord{"OTHER", "OTHER CO", "", "", "", ""});
    book.put(2, baker);
    book.save(DataDirectory(dir.path()), "CUST1");
    // The entry names CUST1 and record 7, though BAKER01 stands at 2 in that book. The statement
    // must still find it, so the number alone can't decide. The earlier invoices name no record
    // file, which is why the first statements showed 1 Main St.
    record(dir, {1006, "Jan 3 2027", "", 1000, "BAKER01", "Baker & Sons", 0, PrintOutcome::printed,
                 JournalKind::invoice, "2027-01-03 10:00:00", "CUST1", 7});
    // A note is printed as text, never as a printer command.
    ASSERT_EQ(quirva(dir, {"--payment", "1006", "--amount", "1", "--date", "2027-01-15", "--note",
                           "\x1b"
                           "E bold"})
                  .status,
              0);
    auto from_record = quirva(dir, {"--statement-of-account", "BAKER01", "--as-of", "2027-01-20",
                                    "--printer", "file:" + out.string()});
    ASSERT_EQ(from_record.status, 0) << from_record.err;
    // The stored name and street replace those on the invoices, and the nine digits 627011234
    // print as 62701-1234.
    EXPECT_NE(read_file(out).find("    BAKER & SONS LTD\r\n    9 OVEN ROAD\r\n"
                                  "    BREADTOWN, IL 62701-1234\r\n"),
              std::string::npos)
        << read_file(out);
    EXPECT_EQ(read_file(out).find('\x1b'), std::string::npos);
    // The escape character is replaced by a question mark, and the rest of the note stays
    // readable.
    EXPECT_NE(read_file(out).find("?E bold"), std::string::npos);

    auto unknown = quirva(dir, {"--statement-of-account", "NOBODY"});
    EXPECT_EQ(unknown.status, 1);
    EXPECT_NE(unknown.err.find("there is no invoice for the customer NOBODY"), std::string::npos);
}

}  // namespace
}  // namespace quirva
