// Printed documents in the journal: what an entry holds for each kind of print, the order of
// writing, and a journal that cannot be written.
#include "printing/print_journal.hpp"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include "basic/numbers.hpp"
#include "core/colour_scheme.hpp"
#include "core/document.hpp"
#include "core/document_numbers.hpp"
#include "core/program.hpp"
#include "core/setup_record.hpp"
#include "document/document_screens.hpp"
#include "journal/program_journal.hpp"
#include "platform/directory_lock.hpp"
#include "platform/error.hpp"
#include "printing/print_test_support.hpp"
#include "printing/printing_screens.hpp"
#include "tests/test_support.hpp"

namespace quirva {
namespace {

using testing::Harness;

// Prints documents through a test harness and then reads the journal back from disk, to check what
// an entry holds and when it is written. A test calls start(), fills the document, runs the print
// and compares three records of it: the bytes the port received, the journal's entries and the
// number saved in the setup file. The helpers open stores and setup records of their own, so they
// see what reached the files and not what the program holds in memory. Failing prints are made
// with a file size limit, a read-only directory, injected commit errors, a printer status file or
// a removed lock file.
class PrintJournal : public testing::PrintTest {
protected:
    // Fills the current document, so p and d must be set first. The totals are put in by hand and
    // must agree with the lines: 25 + 45 = 70, only the first line is taxable, and 70 + 1.50 tax =
    // 71.50. The journal holds them in cents, as 7000, 2500, 150 and 7150.
    void sample_document() {
        typed_address();
        LineItem& one = d->slot(1);
        one.qty = "2";
        one.description = "WIDGETS";
        one.unit_price = "12.50";
        one.tax_flag = "Y";
        one.extension = " 25";
        LineItem& two = d->slot(2);
        two.qty = "1";
        two.description = "SERVICE CALL";
        two.unit_price = "45";
        two.extension = " 45";
        d->totals.sub_total = 70;
        d->totals.discounted_sub_total = 70;
        d->totals.taxable_total = 25;
        d->totals.sales_tax = 1.5;
        d->totals.total_due = 71.5;
        d->totals.message = "PLEASE PAY WITHIN 30 DAYS";
    }

    // Loads a fresh record from the directory, so a number changed only in p->setup does not show.
    // A number moved on by a print is read with a leading space (" 1002"), while one not yet moved
    // on has none ("1001"), and the tests compare that space too.
    std::string saved_number() const {
        SetupRecord saved;
        load_setup(saved, p->dir);
        return saved.document_number;
    }

    // EXPECT and not ASSERT, since a gtest ASSERT can only be used in a function returning void.
    // With no entry at all it returns an empty one, so the caller's checks fail instead of reading
    // past the list.
    JournalEntry only_entry() {
        JournalStore store(h.dir.path());
        auto all = store.list({}, 0, 100);
        EXPECT_EQ(all.size(), 1u);
        return all.empty() ? JournalEntry{} : *store.entry(all[0].id);
    }

    // The current entries, oldest first, with their bytes.
    std::vector<JournalEntry> entries() {
        // A second store on the same directory: an outcome the program's store has only noted, and
        // not yet written, still reads as printing here.
        JournalStore store(h.dir.path());
        std::vector<JournalEntry> out;
        store.for_each({}, [&](const JournalEntry& e) { out.push_back(*store.entry(e.id)); });
        return out;
    }
};

TEST_F(PrintJournal, AnInvoiceHoldsWhatFindsAndReprintsIt) {
    start();
    sample_document();
    run_print_document(*p);
    JournalEntry e = only_entry();
    EXPECT_EQ(e.kind, JournalKind::invoice);
    EXPECT_EQ(e.number, 1001);
    EXPECT_EQ(e.date_text, p->setup.saved_date);
    EXPECT_EQ(e.printed_at, "1991-02-14 12:00:00");
    // A typed address has no record behind it, so the entry's lines come from the address itself
    // and no record file is named.
    EXPECT_EQ(e.record_file, "");
    EXPECT_EQ(e.customer_name, "BAKER BROS.");
    EXPECT_EQ(e.address_lines, (std::vector<std::string>{"BAKER BROS.", "ATTN: MARY BAKER",
                                                         "22 RIVER RD", "DAYTON, OH 45402"}));
    EXPECT_EQ(e.ship_to, "DOCK 4");
    EXPECT_EQ(e.terms, p->setup.saved_terms);
    ASSERT_EQ(e.lines.size(), 2u);
    // The document says "Y" before the print. The entry is built after the copy has run into
    // memory, so it takes the flag as the print left it.
    EXPECT_EQ(e.lines[0].tax_flag, "Tx") << "the flag as printed";
    EXPECT_EQ(e.lines[1].description, "SERVICE CALL");
    EXPECT_EQ(e.sub_total, 7000);
    EXPECT_EQ(e.taxable_total, 2500);
    EXPECT_EQ(e.sales_tax, 150);
    EXPECT_EQ(e.total_due, 7150);
    // No temporary rate is set on the document, so the entry falls back to the rate in the setup.
    EXPECT_DOUBLE_EQ(e.tax_rate, numeric_value(p->setup.sales_tax_rate));
    EXPECT_EQ(e.message, "PLEASE PAY WITHIN 30 DAYS");
    // Page numbers are put in the entry only when a page footer is wanted, so a single page keeps
    // 0.
    EXPECT_EQ(e.page, 0);
    EXPECT_EQ(e.copies, 1);
    EXPECT_EQ(e.printer, h.port->describe());
    EXPECT_EQ(e.outcome, PrintOutcome::printed);
    EXPECT_EQ(e.bytes, h.printed()) << "the exact bytes of the copy, form feed included";
    EXPECT_EQ(saved_number(), " 1002");
    EXPECT_EQ(p->journal_state.printed_note, "Printed INVOICE-1001 to PRINTER.OUT");
    // The note starts at column 5 of a blanked row: 4 spaces, 35 characters of text and 41 spaces
    // make the 80 columns.
    EXPECT_EQ(h.row(24), "    Printed INVOICE-1001 to PRINTER.OUT" + std::string(41, ' '));
}

TEST_F(PrintJournal, StatementAndPurchaseOrder) {
    start("", DocumentKind::statement);
    sample_document();
    run_print_document(*p);
    start("", DocumentKind::purchase_order);
    sample_document();
    // sample_document() sets tax amounts, which are cleared here for the purchase order. Its entry
    // is given no tax fields at all, so tax_rate stays 0 below even though the setup has a rate.
    d->totals.sales_tax = 0;
    d->totals.taxable_total = 0;
    run_print_document(*p);
    auto all = entries();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].kind, JournalKind::statement);
    EXPECT_FALSE(all[0].number) << "a statement carries no number";
    EXPECT_EQ(all[0].ship_to, "") << "a statement prints no ship-to line";
    EXPECT_EQ(all[1].kind, JournalKind::purchase_order);
    // Still the first number: the statement printed before it used none.
    EXPECT_EQ(all[1].number, 1001);
    EXPECT_EQ(all[1].tax_rate, 0.0);
    EXPECT_EQ(all[0].bytes + all[1].bytes, h.printed());
}

TEST_F(PrintJournal, EachDocumentOfASeriesIsAnEntryOfItsOwn) {
    start();
    sample_document();
    d->address.address_source = AddressSource::series;
    // For a series the entry takes its copies from series_copies and not from the copies text of
    // the run.
    d->series.series_copies = 2;
    d->series.series_copies_left = 2;
    const char* codes[] = {"JONES", "SMITH & CO", "ALVAREZ"};
    for (const char* code : codes) {
        p->record = {code,       std::string(code) + " HARDWARE", "12 ELM ST", "PEORIA, IL", "",
                     "616021234"};
        // Through the record's bytes and back, so the fields have the form they have when read
        // from a record file. The entry must still give the code and name without padding.
        p->record = AddressRecord::from_bytes(p->record.to_bytes());
        print_series_record(*p);
    }
    // Each entry carried the outcome of the document before it; the last one's comes with
    // the end of the series.
    auto all = entries();
    // Stops the test here if an entry is missing, as the lines below index up to all[2].
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[1].outcome, PrintOutcome::printed);
    EXPECT_EQ(all[2].outcome, PrintOutcome::printing);
    // Writes the outcome that no later document came to carry. Without this call the last entry
    // would still read as printing.
    write_noted_outcomes(*p);
    all = entries();
    std::string printed;
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(codes[i]);
        EXPECT_EQ(all[i].number, 1001 + i);
        EXPECT_EQ(all[i].customer_code, codes[i]);
        EXPECT_EQ(all[i].record_file, "CUST1");
        EXPECT_EQ(all[i].copies, 2);
        // The nine digits are split after the fifth, and the second part is added only when its
        // value is at least 1: "616021234" gives 61602-1234.
        EXPECT_EQ(all[i].address_lines[2], "PEORIA, IL 61602-1234");
        EXPECT_EQ(all[i].outcome, PrintOutcome::printed);
        printed += all[i].bytes;
    }
    // Two copies of each: the bytes of each document's first copy, as they were sent.
    EXPECT_EQ(h.printed().find(all[0].bytes), 0u);
    EXPECT_NE(h.printed().find(all[1].bytes), std::string::npos);
    EXPECT_NE(h.printed().find(all[2].bytes), std::string::npos);
    // Three documents took 1001 to 1003. The second copies used no numbers.
    EXPECT_EQ(saved_number(), " 1004");
}

TEST_F(PrintJournal, EachPageOfARunAndPrintSameOneAsAReprint) {
    // Copies and pages: 1 and 2; later "  Prt Same One  " of the last page, then Print.
    start("1<Enter>2<Enter><Right><Enter><Enter>");
    sample_document();
    run_copies_and_pages(*p);
    d->run.copies_text = d->run.last_copies_text;
    run_print_document(*p);
    clear_lines_and_totals(*d);
    d->slot(1).description = "PAGE TWO ITEM";
    d->slot(1).extension = " 10";
    d->totals.sub_total = 10;
    d->totals.total_due = 10;
    d->run.copies_text = d->run.last_copies_text;
    run_print_document(*p);
    auto pages = entries();
    ASSERT_EQ(pages.size(), 2u);
    for (int k = 0; k < 2; ++k) {
        // A later page keeps the first page's number. The footer moves the run on while the copy
        // prints, so the page number is put back before the entry is built; otherwise the first
        // entry would say page 2.
        EXPECT_EQ(pages[k].number, 1001);
        EXPECT_EQ(pages[k].page, k + 1);
        EXPECT_EQ(pages[k].page_count, 2);
    }
    EXPECT_EQ(pages[0].total_due, 7150);
    EXPECT_EQ(pages[1].total_due, 1000);
    EXPECT_EQ(pages[1].lines[0].description, "PAGE TWO ITEM");
    EXPECT_EQ(pages[0].bytes + pages[1].bytes, h.printed());

    std::string before = h.printed();
    ASSERT_EQ(run_after_print_menu(*p), Next::print_menu);
    ASSERT_EQ(run_print_menu(*p, false), Next::print_document);
    run_print_document(*p);
    EXPECT_GT(h.printed().size(), before.size());
    JournalStore store(h.dir.path());
    EXPECT_EQ(store.count(), 2) << "a reprint is not a new document";
    // The reprint is counted on the entry printed last, which is page two, and that entry keeps
    // its own outcome and bytes.
    EXPECT_EQ(store.entry(pages[1].id)->reprints, 1);
    // The run of two pages used one number and the reprint used none.
    EXPECT_EQ(saved_number(), " 1002");
}

// A printer that takes its time: what the screen shows while it works.
class SlowPrinter : public PrinterPort {
public:
    explicit SlowPrinter(const Screen& screen) : screen_(screen) {}
    void send(std::uint8_t byte) override { bytes += static_cast<char>(byte); }
    // finish() puts up the message before it ends the job, so the row read here is what a user
    // sees while the printer is busy.
    void end_job() override { row_23_meanwhile = screen_.row_text(23); }
    std::string describe() const override { return "slow"; }
    std::string bytes;
    std::string row_23_meanwhile;

private:
    const Screen& screen_;
};

TEST_F(PrintJournal, Row23SaysPrintingWhileThePrinterWorks) {
    SlowPrinter slow(h.screen);
    h.port_override = &slow;
    start();
    sample_document();
    p->text_colours();
    // Text in columns 16 to 34, clear of the message in columns 60 to 70, so the comparison at the
    // end covers the whole row and not just the cells put back.
    p->write_at(23, 16, "Use the cursor keys");
    std::string before = h.screen.row_text(23);
    run_print_document(*p);
    // Column 60 is index 59 of the row's text, and the message is 11 characters long.
    EXPECT_EQ(slow.row_23_meanwhile.substr(59, 11), "Printing...");
    EXPECT_EQ(h.screen.row_text(23), before) << "the row as it was, once the printer is done";
}

// Runs `body` in a child process; its exit status (0: every check held).
template <typename Body>
int in_child(Body body) {
    // The child leaves by _exit, which runs no destructors or exit handlers, so it does not clean
    // up objects that the parent still uses.
    pid_t pid = ::fork();
    if (pid == 0) ::_exit(body());
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A child ended by a signal gives 100, which none of the body's own codes use.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 100;
}

TEST_F(PrintJournal, AJournalThatCannotBeWrittenStopsThePrintBeforeAnything) {
    // A full disk: no file may grow.
    int status = in_child([&] {
        // In a child, since the size limit holds for the whole process and a lowered hard limit
        // cannot be raised again without privileges. start() comes before the limit because it may
        // need to write files. Failures are told by exit codes, as a gtest failure recorded in the
        // child would not reach the parent.
        start();
        sample_document();
        // The default action of SIGXFSZ ends the process. Ignored, it lets the write fail with an
        // error that the journal can report.
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{0, 0};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        try {
            run_print_document(*p);
            return 1;
        } catch (const BasicError& e) {
            if (e.number != error_number::disk_full) return 2;
            if (e.file != "JOURNAL.DB") return 6;  // reported as the journal's, not the printer's
        }
        if (!h.printed().empty()) return 3;
        if (d->header.number_text != p->setup.document_number || saved_number() != "1001") return 4;
        // The copy in memory had already changed the document, as the "Tx" flag of the first test
        // shows, so a "Y" here proves that it was put back.
        if (d->slot(1).tax_flag != "Y") return 5;  // the document as it was
        return 0;
    });
    EXPECT_EQ(status, 0);

    // A read-only data directory.
    Harness ro;
    // Points p and d at a second harness, so sample_document() fills its document. The kind,
    // number and copies are set by hand here.
    p = &ro.start("");
    d = &p->document;
    load_setup(p->setup, p->dir);
    d->header.kind = DocumentKind::invoice;
    d->header.number_text = p->setup.document_number;
    d->run.copies_text = "1";
    sample_document();
    testing::ReadOnlyDirectory read_only(ro.dir.path());
    // A root user can write whatever the mode bits say, so this half may be impossible to run. The
    // full disk half has been checked by then.
    if (!read_only.ok()) GTEST_SKIP() << "no read-only directory can be made here";
    try {
        run_print_document(*p);
        ADD_FAILURE() << "printed without a journal";
    } catch (const BasicError& e) {
        EXPECT_EQ(e.number, error_number::permission_denied) << e.detail;
        EXPECT_EQ(e.file, "JOURNAL.DB");
    }
    EXPECT_EQ(ro.printed(), "");
    EXPECT_EQ(d->header.number_text, "1001");
    EXPECT_FALSE(ro.dir.exists("JOURNAL.DB"));
}


// Once the printer has the document, the print is a print: a journal that cannot note the
// outcome (a full disk, an I/O error) gets it noted at its next write, or at the next start
// when the program ends first.
TEST_F(PrintJournal, ADeliveredPrintWhoseOutcomeCannotBeWrittenIsStillAPrint) {
    start();
    sample_document();
    run_print_document(*p);  // 1001: the journal exists
    struct Healed {
        // The injected failure outlasts the statement that sets it. The destructor lifts it even
        // when an ASSERT leaves the test early, so later tests do not meet it.
        ~Healed() { inject_commit_failure("", 0, 0); }
    } healed;
    const struct {
        const char* what;
        int sqlite_error;
        int error;
    } failures[] = {{"disk full", SQLITE_FULL, error_number::disk_full},
                    {"input/output error", SQLITE_IOERR, error_number::device_io_error}};
    long number = 1002;
    for (const auto& f : failures) {
        SCOPED_TRACE(f.what);
        std::size_t before = h.printed().size();
        // The entry's commit succeeds; the outcome's fails.
        inject_commit_failure("JOURNAL.DB", 1, f.sqlite_error);
        Next next = Next::quit;
        ASSERT_NO_THROW(next = run_print_document(*p));
        EXPECT_EQ(next, Next::after_print_menu);
        EXPECT_GT(h.printed().size(), before) << "the document went to the printer";
        EXPECT_EQ(p->journal_state.printed_note,
                  "Printed INVOICE-" + std::to_string(number) +
                      "; the journal notes it later (error " + std::to_string(f.error) + ")");
        EXPECT_EQ(h.row(24).substr(4, 40), p->journal_state.printed_note.substr(0, 40));
        auto all = entries();
        ASSERT_FALSE(all.empty());
        EXPECT_EQ(all.back().number, number);
        // The file still says printing although the document went out: the outcome is held only as
        // a note.
        EXPECT_EQ(all.back().outcome, PrintOutcome::printing);
        EXPECT_EQ(saved_number(), " " + std::to_string(number + 1)) << "the number is used";
        inject_commit_failure("", 0, 0);
        ++number;
    }
    // The next write carries both outcomes.
    run_print_document(*p);
    auto all = entries();
    // 1001, one for each of the two failures (1002 and 1003), and 1004 just now.
    ASSERT_EQ(all.size(), 4u);
    for (const JournalEntry& e : all) EXPECT_EQ(e.outcome, PrintOutcome::printed) << *e.number;

    // The program ends before the journal can be written again: the outcome is kept beside
    // the journal and noted at the next start.
    inject_commit_failure("JOURNAL.DB", 1, SQLITE_FULL);
    run_print_document(*p);
    // Closed while commits still fail, so the outcome of 1005 cannot get into the journal on the
    // way out and has to be left in the file beside it.
    p->journal_store.reset();
    inject_commit_failure("", 0, 0);
    EXPECT_TRUE(h.dir.exists(noted_outcomes_file_name));
    EXPECT_EQ(entries().back().outcome, PrintOutcome::printing);
    note_outcomes_of_last_run(*p);
    EXPECT_FALSE(h.dir.exists(noted_outcomes_file_name));
    EXPECT_EQ(entries().back().outcome, PrintOutcome::printed);
    EXPECT_EQ(entries().back().number, 1005);
}

// A series costs one commit a document: each entry carries the outcome of the one before.
TEST_F(PrintJournal, ASeriesCommitsOnceADocument) {
    start();
    sample_document();
    d->address.address_source = AddressSource::series;
    d->series.series_copies = 1;
    d->series.series_copies_left = 1;
    // Printed before the failure is set, so creating the journal does not use up any of the three
    // commits allowed below.
    run_print_document(*p);  // the journal exists
    struct Healed {
        ~Healed() { inject_commit_failure("", 0, 0); }
    } healed;
    // Three documents, three commits: a fourth would fail.
    inject_commit_failure("JOURNAL.DB", 3, SQLITE_IOERR);
    for (const char* code : {"JONES", "SMITH", "ALVAREZ"}) {
        p->record = AddressRecord::from_bytes(
            AddressRecord{code, code, "12 ELM ST", "PEORIA, IL", "", "61602"}.to_bytes());
        ASSERT_NO_THROW(print_series_record(*p)) << code;
    }
    // Lifted before the last outcome is written, as that needs a fourth commit.
    inject_commit_failure("", 0, 0);
    write_noted_outcomes(*p);
    auto all = entries();
    ASSERT_EQ(all.size(), 4u);
    for (const JournalEntry& e : all) EXPECT_EQ(e.outcome, PrintOutcome::printed) << *e.number;
    // In a series the setup file follows the journal's number without a sync, so it is brought up
    // to date before it is read. 1001 to 1004 are used, which leaves 1005.
    p->number_watch.make_durable();
    EXPECT_EQ(saved_number(), " 1005");
}

// A number already printed is asked about before it goes on another document; printed
// again, both documents stay in the journal: listed, summed and reprintable by entry.
TEST_F(PrintJournal, ANumberPrintedBeforeIsAskedAboutAndBothAreKept) {
    start();
    sample_document();
    run_print_document(*p);  // 1001 for BAKER BROS.
    auto typed_again = [&](const std::string& answer) {
        // The string holds the keys to come, here the answer to the question. Each call starts
        // again on the same directory, so the journal still has the first 1001.
        start(answer);
        sample_document();
        d->address.address_line1 = "SMITH & SONS";
        p->setup.document_number = "1001";  // typed at Date/Term
        save_setup(p->setup, p->dir);
        return run_print_document(*p);
    };
    std::size_t before = h.printed().size();
    // With no keys to read, the wait for an answer throws, which leaves the question on the screen
    // for the two row checks.
    EXPECT_THROW(typed_again(""), EndOfInput);  // the question waits for its answer
    EXPECT_EQ(h.row(22), "    No. 1001 was printed on 1991-02-14 for BAKER BROS." +
                             std::string(26, ' '));
    EXPECT_EQ(h.row(23), "    Print this document as 1001 too? Y/N" + std::string(40, ' '));
    EXPECT_EQ(typed_again("N"), Next::print_menu);
    EXPECT_EQ(h.row(23), "    Not printed: type another number at Date/Term." +
                             std::string(30, ' '));
    EXPECT_EQ(h.printed().size(), before) << "nothing went out";
    // No leading space: the number is still as it was typed, so the refused print did not move it
    // on.
    EXPECT_EQ(saved_number(), "1001");
    EXPECT_EQ(entries().size(), 1u);

    EXPECT_EQ(typed_again("Y"), Next::after_print_menu);
    EXPECT_GT(h.printed().size(), before);
    EXPECT_EQ(saved_number(), " 1002");
    auto all = entries();
    ASSERT_EQ(all.size(), 2u) << "both documents are listed";
    EXPECT_EQ(all[0].customer_name, "BAKER BROS.");
    EXPECT_EQ(all[1].customer_name, "SMITH & SONS");
    JournalStore store(h.dir.path());
    EXPECT_EQ(store.find_number(1001).size(), 2u);
    auto sums = store.tax_summary({});
    ASSERT_EQ(sums.size(), 1u);
    EXPECT_EQ(sums[0].documents, 2);
    // The second document is summed as well and does not replace the first: 14300 cents.
    EXPECT_EQ(sums[0].total_due, 2 * 7150);

    // --reprint names both and takes --entry.
    testing::TempDir out;
    std::string printer = "file:" + (out.path() / "OUT").string();
    testing::CommandResult r = testing::run_quirva(
        {"--dir", h.dir.path().string(), "--reprint", "1001", "--printer", printer});
    EXPECT_EQ(r.status, 1);
    // The number alone does not say which document is meant, so the command fails and lists both
    // with their entry ids, the latest first. entries() gives the oldest first, hence all[1]
    // before all[0].
    EXPECT_NE(r.err.find("No. 1001 is on 2 documents (entry " + std::to_string(all[1].id) +
                         ", printed 1991-02-14 for SMITH & SONS; entry " +
                         std::to_string(all[0].id) + ", printed 1991-02-14 for BAKER BROS.)"),
              std::string::npos)
        << r.err;
    r = testing::run_quirva({"--dir", h.dir.path().string(), "--reprint", "1001", "--entry",
                             std::to_string(all[0].id), "--printer", printer});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(read_file(out.path() / "OUT"), all[0].bytes);

    // A print that never reached the printer gives its number back without a question.
    start();
    sample_document();
    p->setup.document_number = "1002";
    save_setup(p->setup, p->dir);
    // With this status file present the print fails. It is removed again before the second try.
    h.dir.write("PRINTER.OUT.status", "27");
    EXPECT_THROW(run_print_document(*p), BasicError);
    std::filesystem::remove(h.dir.path() / "PRINTER.OUT.status");
    EXPECT_EQ(saved_number(), "1002");
    start();
    sample_document();
    // start() was given no answer, so a question about 1002 would throw EndOfInput here. The
    // failed print does not count as an earlier one, and only one document is found under the
    // number below.
    EXPECT_EQ(run_print_document(*p), Next::after_print_menu);
    EXPECT_EQ(JournalStore(h.dir.path()).find_number(1002).size(), 1u);
}

// QUIRVA.LCK removed while the program runs (a second program could then lock a new one):
// the print stops before anything goes out, naming the lock file.
TEST_F(PrintJournal, APrintStopsWhenTheLockFileIsGone) {
    start();
    sample_document();
    // Taken after start() and checked as held, so the print fails because the file is gone and not
    // because the lock was never obtained.
    DirectoryLock lock(h.dir.path());
    ASSERT_TRUE(lock.held());
    std::filesystem::remove(h.dir.path() / lock_file_name);
    try {
        run_print_document(*p);
        ADD_FAILURE() << "printed without the lock";
    } catch (const BasicError& e) {
        EXPECT_EQ(e.number, error_number::permission_denied);
        EXPECT_EQ(e.file, lock_file_name);
        EXPECT_NE(e.message.find("QUIRVA.LCK is gone"), std::string::npos) << e.message;
    }
    EXPECT_EQ(h.printed(), "");
    // The number stays free for the next try, as the print stopped before it was used.
    EXPECT_EQ(saved_number(), "1001");
}

}  // namespace
}  // namespace quirva
