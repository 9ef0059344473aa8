#include "addrcd/document_screens.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include "addrcd/record_screens.hpp"
#include "basic/numbers.hpp"
#include "core/colour_scheme.hpp"
#include "core/document.hpp"
#include "core/program.hpp"
#include "core/setup_record.hpp"
#include "journal/journal_store.hpp"
#include "platform/error.hpp"
#include "printing/printing_screens.hpp"
#include "tests/golden_screen.hpp"
#include "tests/test_support.hpp"

namespace quirva::addrcd {
namespace {

using quirva::testing::expect_screen;
using testing::Harness;

// The record list's File item, then D for the documents.
const std::string documents = "<Left><Left><Enter>D<Enter>";
// The documents' menu: Next Pg, Prev Pg, Find, View, Reprint, Paid, Exit.
const std::string find = "<Right><Right><Enter>";
const std::string paid = "<Right><Right><Right><Right><Right><Enter>";
const std::string view = "<Right><Right><Right><Enter>";
const std::string reprint = "<Right><Right><Right><Right><Enter>";
const std::string yes = "Y";
// The view's menu: Next Pg, Prev Pg, Reprint, Back.
const std::string next_lines = "<Enter>";
const std::string view_reprint = "<Right><Right><Enter>";

class Documents : public ::testing::Test {
protected:
    Harness h;

    // Prints invoices 1001 to 1000 + count through the billing program, each for its own
    // typed customer; the last one has two pages.
    void print_invoices(int count) {
        for (int i = 1; i <= count; ++i) {
            Program& p = h.start(i == count ? "1<Enter>2<Enter>" : "");
            Document& d = p.document;
            p.colours = read_colour_scheme(p.dir);
            load_setup(p.setup, p.dir);
            d.header.kind = DocumentKind::invoice;
            d.header.number_text = p.setup.document_number;
            d.run.copies_text = "1";
            d.address.address_source = AddressSource::typed;
            d.address.address_line1 = "CUSTOMER " + std::to_string(i);
            d.address.address_line3 = "SPRINGFIELD";
            d.slot(1).qty = "1";
            d.slot(1).description = "ITEM OF INVOICE " + std::to_string(i);
            d.slot(1).extension = " " + std::to_string(i);
            d.totals.sub_total = i;
            d.totals.total_due = i;
            if (i == count) {
                run_copies_and_pages(p);
                d.run.copies_text = d.run.last_copies_text;
                run_print_document(p);
                d.slot(1).description = "SECOND PAGE ITEM";
            }
            run_print_document(p);
        }
    }

    void run(const std::string& script) {
        Program& p = h.start(script);
        p.colours = read_colour_scheme(p.dir);
        try {
            run_address_records(p);
        } catch (const EndOfInput&) {
        }
    }
    std::string trimmed_row(int r) const {
        std::string row = h.row(r);
        while (!row.empty() && row.back() == ' ') row.pop_back();
        return row;
    }
};

TEST_F(Documents, ListTwentyAPageNewestFirst) {
    run(documents);
    EXPECT_EQ(trimmed_row(23), " No document has been printed yet.");
    print_invoices(22);
    run(documents);
    EXPECT_EQ(trimmed_row(1),
              " NUMBER    DATE        KIND      CODE       NAME            TOTAL DUE   BALANCE");
    EXPECT_EQ(trimmed_row(2).substr(0, 30), " 1022 2/2  2/14/91     INVOICE");
    EXPECT_NE(trimmed_row(2).find("CUSTOMER 22"), std::string::npos);
    EXPECT_NE(trimmed_row(4).find("1021"), std::string::npos);
    // The list is not counted to show a page: the last page tells the total.
    EXPECT_EQ(trimmed_row(23), " Documents 1 to 20 of more than 20, newest first.");
    run(documents + "<Enter>");
    EXPECT_EQ(trimmed_row(23), " Documents 21 to 23 of 23, newest first.");
    EXPECT_NE(trimmed_row(4).find("1001"), std::string::npos);
    // Next Pg after the last page shows the first, and the total stays known.
    run(documents + "<Enter><Enter>");
    EXPECT_EQ(trimmed_row(23), " Documents 1 to 20 of 23, newest first.");
    EXPECT_NE(trimmed_row(2).find("1022"), std::string::npos);
    // Prev Pg before the first page shows the last.
    run(documents + "<Right><Enter>");
    EXPECT_EQ(trimmed_row(23), " Documents 21 to 23 of 23, newest first.");
    EXPECT_NE(trimmed_row(4).find("1001"), std::string::npos);
}

TEST_F(Documents, APageOfExactlyTwentyHasNoNextPage) {
    print_invoices(19);  // and the one the run before the first prints
    run(documents);
    EXPECT_EQ(trimmed_row(23), " Documents 1 to 20 of 20, newest first.");
    run(documents + "<Enter>");
    EXPECT_EQ(trimmed_row(23), " Documents 1 to 20 of 20, newest first.");
}

TEST_F(Documents, APurchaseOrderAmountsToItsSubTotal) {
    JournalEntry po;
    po.kind = JournalKind::purchase_order;
    po.number = 7001;
    po.date_text = "12/10/26";
    po.printed_at = "2026-12-10 09:00:00";
    po.customer_code = "SUPPLY";
    po.customer_name = "SUPPLIES INC";
    po.sub_total = 49000;
    po.outcome = PrintOutcome::printed;
    JournalStore(h.dir.path()).record(po);
    run(documents);
    EXPECT_EQ(trimmed_row(2),
              " 7001      12/10/26    PURCH ORD SUPPLY     SUPPLIES INC       490.00");
}

// The journal keeps names in UTF-8; the screen holds them, and a searched name, in code
// page 437 (0x81 u with two dots, 0x94 o with two dots), shown here in UTF-8 again.
TEST_F(Documents, NamesFromTheJournalShowInCodePage437) {
    print_invoices(1);
    {
        Program& p = h.start("");
        Document& d = p.document;
        p.colours = read_colour_scheme(p.dir);
        load_setup(p.setup, p.dir);
        d.header.kind = DocumentKind::invoice;
        d.header.number_text = p.setup.document_number;
        d.run.copies_text = "1";
        d.address.address_source = AddressSource::typed;
        d.address.address_line1 = "M\x81LLER & S\x94HNE";
        d.slot(1).qty = "1";
        d.slot(1).description = "ITEM";
        d.slot(1).extension = " 1";
        d.totals.sub_total = 1;
        d.totals.total_due = 1;
        run_print_document(p);
    }
    run(documents + find + "m\x81ller<Enter>");
    EXPECT_EQ(trimmed_row(23),
              " Documents 1 to 1 of 1 for codes or names starting with m\u00fcller, newest first.");
    EXPECT_NE(trimmed_row(2).find("M\u00fcLLER & S\u00f6HNE"), std::string::npos) << trimmed_row(2);
}

TEST_F(Documents, FindViewAndReprint) {
    print_invoices(3);
    std::string printed = h.printed();
    run(documents + find + "1003<Enter>" + view);
    // The printed text, page by page.
    EXPECT_NE(trimmed_row(1).find("INVOICE-1003   printed 1991-02-14 12:00 to sim:"),
              std::string::npos)
        << trimmed_row(1);
    EXPECT_NE(h.dump().find("***INVOICE***"), std::string::npos);
    EXPECT_EQ(trimmed_row(23), " Page 1 of 2, lines 1 to 20 of " +
                                   std::to_string(printed_pages(printed).back().size()) + "");
    run(documents + find + "1003<Enter>" + view + next_lines + next_lines + next_lines +
        next_lines + next_lines);
    EXPECT_NE(trimmed_row(23).find("Page 2 of 2"), std::string::npos) << trimmed_row(23);
    EXPECT_NE(h.dump().find("PAGE 2 OF 2"), std::string::npos);

    // Found by the start of a name, letter case aside, and printed again.
    std::filesystem::remove(h.dir.path() / "PRINTER.OUT");
    run(documents + find + "customer 2<Enter>" + reprint + yes);
    EXPECT_EQ(trimmed_row(25), " Printed INVOICE-1002 to PRINTER.OUT");
    JournalStore store(h.dir.path());
    auto entry = store.entry(store.find_number(1002).front().id);
    EXPECT_EQ(h.printed(), entry->bytes);
    EXPECT_EQ(entry->reprints, 1);

    // The two pages of 1003 go out together, from the view.
    std::filesystem::remove(h.dir.path() / "PRINTER.OUT");
    run(documents + find + "1003<Enter>" + view + view_reprint + yes);
    auto pages = store.find_number(1003);
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(h.printed(), store.entry(pages[1].id)->bytes + store.entry(pages[0].id)->bytes);

    run(documents + find + "9999<Enter>");
    EXPECT_EQ(trimmed_row(25), " No document numbered 9999 in the journal.");
}

TEST_F(Documents, PaidRecordsAPaymentOnTheChosenInvoiceWithTheChecksOfTheCommandLine) {
    print_invoices(2);
    run(documents + find + "1001<Enter>" + paid + "0.40<Enter><Enter>");
    EXPECT_EQ(trimmed_row(25), " Payment of 0.40 on invoice 1001 (CUSTOMER 1): 0.60 still open.");
    run(documents);
    expect_screen(h.screen, "documents_the_balance_of_each_invoice_beside_its_total");
    JournalStore store(h.dir.path());
    auto payments = store.payments(store.find_number(1001).front().id);
    ASSERT_EQ(payments.size(), 1u);
    EXPECT_EQ(payments[0].amount, 40);
    EXPECT_EQ(payments[0].paid_on, "1991-02-14");

    // Refused as on the command line, with nothing written.
    std::string journal = h.dir.read("JOURNAL.DB");
    const std::pair<std::string, std::string> refused[] = {
        {"0.61<Enter><Enter>", " 0.61 is more than the 0.60 open on invoice 1001."},
        {"1,00<Enter><Enter>", " The amount '1,00' is not money: type it as 100.00."},
        {"0.10<Enter>1991-02-30<Enter>",
         " The date '1991-02-30' does not read as a date: type it as YYYY-MM-DD."},
    };
    for (const auto& [keys, message] : refused) {
        run(documents + find + "1001<Enter>" + paid + keys);
        EXPECT_EQ(trimmed_row(25), message);
    }
    EXPECT_EQ(h.dir.read("JOURNAL.DB"), journal);

    // Paid in full, then nothing more is asked.
    run(documents + find + "1001<Enter>" + paid + "0.60<Enter>1991-03-01<Enter>");
    EXPECT_EQ(trimmed_row(25), " Payment of 0.60 on invoice 1001 (CUSTOMER 1): paid in full.");
    run(documents + find + "1001<Enter>" + paid);
    EXPECT_EQ(trimmed_row(25), " Invoice 1001 is paid in full: nothing is open on it.");
}

// The Reprint names the document and asks first; a missing or altered copy is refused,
// naming the entry; a journal that cannot be written still gives its documents again, as
// --reprint does.
TEST_F(Documents, ReprintNamesTheDocumentAndAsksFirst) {
    print_invoices(3);
    std::filesystem::remove(h.dir.path() / "PRINTER.OUT");
    run(documents + find + "1001<Enter>" + reprint);
    EXPECT_EQ(trimmed_row(22), " Reprint INVOICE-1001 of 1991-02-14 for CUSTOMER 1? Y/N");
    EXPECT_FALSE(h.dir.exists("PRINTER.OUT")) << "nothing goes out before the answer";
    run(documents + find + "1001<Enter>" + reprint + "N");
    EXPECT_EQ(trimmed_row(25), " INVOICE-1001 was not reprinted.");
    EXPECT_FALSE(h.dir.exists("PRINTER.OUT"));

    JournalStore store(h.dir.path());
    std::int64_t id = store.find_number(1001).front().id;
    {
        Database db(h.dir.path(), "JOURNAL.DB");
        db.open(false);
        db.exec("UPDATE printed_copies SET copy_sha256 = 'x' WHERE entry_id = " +
                std::to_string(id));
    }
    run(documents + find + "1001<Enter>" + reprint + yes);
    EXPECT_EQ(trimmed_row(25), " INVOICE-1001 (entry " + std::to_string(id) +
                                   ") is not reprinted: its copy is altered.");
    {
        Database db(h.dir.path(), "JOURNAL.DB");
        db.open(false);
        db.exec("DELETE FROM printed_copies WHERE entry_id = " + std::to_string(id));
    }
    run(documents + find + "1001<Enter>" + reprint + yes);
    EXPECT_EQ(trimmed_row(25), " INVOICE-1001 (entry " + std::to_string(id) +
                                   ") is not reprinted: its copy is missing.");
    EXPECT_FALSE(h.dir.exists("PRINTER.OUT"));

    // A read-only journal: printed, and said not to be noted.
    std::int64_t second = store.find_number(1002).front().id;
    std::string copy = store.entry(second)->bytes;
    testing::TempDir elsewhere;
    SimulatedPort printer((elsewhere.path() / "OUT").string());
    h.port_override = &printer;
    testing::ReadOnlyDirectory read_only(h.dir.path());
    if (!read_only.ok()) GTEST_SKIP() << "no read-only directory can be made here";
    run(documents + find + "1002<Enter>" + reprint + yes);
    EXPECT_EQ(trimmed_row(25), " Printed INVOICE-1002 (not noted in the journal: error 70)");
    EXPECT_EQ(read_file(elsewhere.path() / "OUT"), copy);
    h.port_override = nullptr;
}

TEST(PrintedPages, LinesAndPagesAsOnPaper) {
    auto pages = printed_pages(
        "A\r\n\x1b"
        "2B\r\n\r\nC\fD\r\n\f");
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(pages[0], (std::vector<std::string>{"A", "B", "", "C"}));
    EXPECT_EQ(pages[1], (std::vector<std::string>{"D"}));
}

}  // namespace
}  // namespace quirva::addrcd
