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
            // Only the last invoice is asked for copies and pages, so only that one needs keys: 1
            // copy, 2 pages.
            Program& p = h.start(i == count ? "1<Enter>2<Enter>" : "");
            Document& d = p.document;
            p.colours = read_colour_scheme(p.dir);
            load_setup(p.setup, p.dir);
            d.header.kind = DocumentKind::invoice;
            // The set-up is read afresh for each invoice, and its current number is the one
            // printed; this is how the numbers run on from 1001.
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
            // The last invoice is printed twice, once for each page, which leaves count + 1
            // entries in the journal.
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
    // The view's title names the printer, a file in the test's own directory: the picture
    // shows the path, to the end of the row, as <DIR>.
    Screen directory_hidden() const {
        Screen shown = h.screen;
        const std::string title = h.row_cp437(1);
        const std::string sim = " to sim:";
        const auto at = title.find(sim);
        if (at == std::string::npos) {
            ADD_FAILURE() << "the title names no printer: " << title;
            return shown;
        }
        const std::size_t from = at + sim.size();
        std::string path = title.substr(from);
        while (!path.empty() && path.back() == ' ') path.pop_back();
        const std::string out = (h.dir.path() / "PRINTER.OUT").string();
        EXPECT_EQ(out.substr(0, path.size()), path) << title;
        std::string mark = "<DIR>";
        mark.resize(title.size() - from, ' ');
        for (std::size_t i = 0; i < mark.size(); ++i) {
            const int col = static_cast<int>(from + i) + 1;
            Cell cell = shown.cell(1, col);
            cell.ch = static_cast<std::uint8_t>(mark[i]);
            shown.put_cell(1, col, cell);
        }
        return shown;
    }
    std::string trimmed_row(int r) const {
        std::string row = h.row(r);
        while (!row.empty() && row.back() == ' ') row.pop_back();
        return row;
    }
};

TEST_F(Documents, ListTwentyAPageNewestFirst) {
    run(documents);
    expect_screen(h.screen, "documents_list_twenty_a_page_newest_first_empty");
    print_invoices(22);
    // The list is not counted to show a page: the last page tells the total.
    run(documents);
    expect_screen(h.screen, "documents_list_twenty_a_page_newest_first_page_1");
    run(documents + "<Enter>");
    expect_screen(h.screen, "documents_list_twenty_a_page_newest_first_page_2");
    // Next Pg after the last page shows the first, and the total stays known.
    run(documents + "<Enter><Enter>");
    expect_screen(h.screen, "documents_list_twenty_a_page_newest_first_page_1_again");
    // Prev Pg before the first page shows the last.
    run(documents + "<Right><Enter>");
    expect_screen(h.screen, "documents_list_twenty_a_page_newest_first_page_2");
}

TEST_F(Documents, APageOfExactlyTwentyHasNoNextPage) {
    print_invoices(19);  // and the one the run before the first prints
    run(documents);
    expect_screen(h.screen, "documents_a_page_of_exactly_twenty_has_no_next_page");
    run(documents + "<Enter>");
    expect_screen(h.screen, "documents_a_page_of_exactly_twenty_has_no_next_page");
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
    expect_screen(h.screen, "documents_a_purchase_order_amounts_to_its_sub_total");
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
    expect_screen(h.screen, "documents_names_from_the_journal_show_in_code_page_437");
}

TEST_F(Documents, FindViewAndReprint) {
    print_invoices(3);
    std::string printed = h.printed();
    run(documents + find + "1003<Enter>" + view);
    // The printed text, page by page.
    expect_screen(directory_hidden(), "documents_find_view_and_reprint_view_page_1");
    EXPECT_NE(h.row(23).find(" of " + std::to_string(printed_pages(printed).back().size()) +
                             " "),
              std::string::npos)
        << "the view counts the lines of the page as printed";
    run(documents + find + "1003<Enter>" + view + next_lines + next_lines + next_lines +
        next_lines + next_lines);
    expect_screen(directory_hidden(), "documents_find_view_and_reprint_view_page_2");

    // Found by the start of a name, letter case aside, and printed again.
    std::filesystem::remove(h.dir.path() / "PRINTER.OUT");
    run(documents + find + "customer 2<Enter>" + reprint + yes);
    expect_screen(h.screen, "documents_find_view_and_reprint_reprinted");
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
    expect_screen(h.screen, "documents_find_view_and_reprint_not_found");
}

TEST_F(Documents, PaidRecordsAPaymentOnTheChosenInvoiceWithTheChecksOfTheCommandLine) {
    print_invoices(2);
    run(documents + find + "1001<Enter>" + paid + "0.40<Enter><Enter>");
    expect_screen(h.screen, "documents_paid_a_part_payment");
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
    expect_screen(h.screen, "documents_paid_in_full");
    run(documents + find + "1001<Enter>" + paid);
    expect_screen(h.screen, "documents_paid_nothing_more_is_open");
}

// The Reprint names the document and asks first; a missing or altered copy is refused,
// naming the entry; a journal that cannot be written still gives its documents again, as
// --reprint does.
TEST_F(Documents, ReprintNamesTheDocumentAndAsksFirst) {
    print_invoices(3);
    std::filesystem::remove(h.dir.path() / "PRINTER.OUT");
    run(documents + find + "1001<Enter>" + reprint);
    expect_screen(h.screen, "documents_reprint_names_the_document_and_asks_first");
    EXPECT_FALSE(h.dir.exists("PRINTER.OUT")) << "nothing goes out before the answer";
    run(documents + find + "1001<Enter>" + reprint + "N");
    expect_screen(h.screen, "documents_reprint_answered_no");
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
    ASSERT_EQ(id, 1) << "the pictures name the first entry";
    expect_screen(h.screen, "documents_reprint_refuses_an_altered_copy");
    {
        Database db(h.dir.path(), "JOURNAL.DB");
        db.open(false);
        db.exec("DELETE FROM printed_copies WHERE entry_id = " + std::to_string(id));
    }
    run(documents + find + "1001<Enter>" + reprint + yes);
    expect_screen(h.screen, "documents_reprint_refuses_a_missing_copy");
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
    // The literal is split after \x1b because 2 and B are hexadecimal digits and would be read as
    // part of the escape. ESC 2 shows nothing, the empty line is kept, the form feed closes line
    // C, and the last form feed adds no third page.
    auto pages = printed_pages(
        "A\r\n\x1b"
        "2B\r\n\r\nC\fD\r\n\f");
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(pages[0], (std::vector<std::string>{"A", "B", "", "C"}));
    EXPECT_EQ(pages[1], (std::vector<std::string>{"D"}));
}

}  // namespace
}  // namespace quirva::addrcd
