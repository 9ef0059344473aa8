// The print run: the copies and pages questions, the copies of a document with the
// separator that suits the printer, and the copies of a series document for one record.
#include <cmath>
#include <exception>
#include <string>

#include "basic/cp437.hpp"
#include "basic/numbers.hpp"
#include "core/document.hpp"
#include "core/document_numbers.hpp"
#include "core/program.hpp"
#include "journal/program_journal.hpp"
#include "printing/print_journal.hpp"
#include "printing/printed_form.hpp"
#include "printing/printing_screens.hpp"
#include "ui/screen_areas.hpp"
#include "ui/typed_answer.hpp"

namespace quirva {

namespace {

// A print abandoned by a printer error leaves the channel's column count somewhere in a
// line. The next print then starts from a fresh count, so that it comes out exactly as it
// would on a printer that never failed.
class FreshCountIfAbandoned {
public:
    explicit FreshCountIfAbandoned(PrinterChannel& printer)
        : printer_(printer), failures_(std::uncaught_exceptions()) {}
    ~FreshCountIfAbandoned() {
        if (std::uncaught_exceptions() > failures_) printer_.reset_position();
    }
    FreshCountIfAbandoned(const FreshCountIfAbandoned&) = delete;
    FreshCountIfAbandoned& operator=(const FreshCountIfAbandoned&) = delete;

private:
    PrinterChannel& printer_;
    int failures_;
};

// Esc typed while a document prints stops the run after the copy being printed; other keys
// typed meanwhile are taken and dropped, as in a series print.
bool stop_asked(Program& p) {
    for (Key key = p.read_key_now(); !key.is_none(); key = p.read_key_now()) {
        if (key.is_char(27)) return true;
    }
    return false;
}

// A stopped run is over: no later page of it follows.
void end_stopped_run(Document& d) {
    d.run.multi_page_run = false;
    d.run.pages_left = 0;
    d.run.run_sheets = 0;
    d.run.sheets_before_last_page = 0;
    d.run.page_copies_left = 0;
    d.run.copies_left = 0;
    d.run.page_footer_wanted = false;
    d.run.page_footer_done = false;
    d.header.page_number = 0;
    d.header.page_count = 0;
}

void print_one_copy_body(Program& p) {
    print_ship_to_and_columns(p);
    print_line_items(p);
    print_totals_block(p);
    print_foot(p);
}

// The pages answer stays left of " \ = Change Copies " at column 55.
constexpr int pages_last_col = 54;

// A whole number of copies or pages: 2.5 copies are two copies, as the print loop counts
// them, so the counters of a multi-page run always reach their ends.
double whole_count(const std::string& answer) {
    return std::trunc(numeric_value(answer));
}

// A number already printed on a document of the same kind (typed again at Date/Term, or
// SETUP2.DAT set back) is asked about before it goes on another one: true to print it
// again, both documents then staying in the journal. Only a print that never reached the
// printer gives its number back without a question.
bool number_may_be_printed(Program& p) {
    Document& d = p.document;
    if (d.is_statement() || d.header.printed_number.empty()) return true;
    double value = numeric_value(d.header.printed_number);
    if (value != std::trunc(value) || value < 1 || value > 2e9) return true;
    JournalKind kind = d.is_purchase_order() ? JournalKind::purchase_order : JournalKind::invoice;
    int page = d.run.page_footer_wanted ? d.header.page_number : 0;
    auto before = journal_of(p).printed_before(kind, static_cast<long>(value), page);
    if (!before) return true;
    std::string number = std::to_string(static_cast<long>(value));
    std::string whom = before->customer_code.empty() ? before->customer_name : before->customer_code;
    p.text_colours();
    p.blank(22, 2, 78);
    p.blank(23, 2, 78);
    std::string said = "No. " + number + " was printed on " + before->printed_at.substr(0, 10) +
                       " for " + utf8_to_cp437(whom).value_or(whom);
    if (said.back() != '.') said += '.';
    p.write_at(22, 5, said.substr(0, 74));
    p.write_at(23, 5, "Print this document as " + number + " too? Y/N");
    bool yes = false;
    for (;;) {
        Key key = p.wait_key();
        if (key.is_char(27)) break;
        if (key.kind != Key::Kind::character) continue;
        if (key.code == 'Y' || key.code == 'y') {
            yes = true;
            break;
        }
        if (key.code == 'N' || key.code == 'n') break;
    }
    p.blank(22, 2, 78);
    p.blank(23, 2, 78);
    if (!yes) {
        p.number_watch.disarm();
        p.write_at(23, 5, "Not printed: type another number at Date/Term.");
    }
    return yes;
}

}  // namespace

Next run_copies_and_pages(Program& program) {
    Program& p = program;
    Document& d = p.document;
    if (d.run.pages_left > 0) {
        // A later page of a running multi-page run keeps the first page's copies.
        d.run.copies_text = d.run.last_copies_text;
        clear_message_area(p);
        return Next::print_menu;
    }
    for (;;) {
        p.text_colours();
        p.blank(21, 10, 60);
        p.blank(23, 10, 62);
        p.write_at(21, 41, "1");
        p.highlight_colours();
        p.write_at(21, 20, " HOW MANY COPIES ? ");
        p.text_colours();
        // "\" is never a number of copies or pages: typed as the copies it asks them
        // again, typed as the pages it goes back to the copies, which show the answer
        // taken and keep it on Enter alone.
        std::string shown_copies = "1";
        bool went_back = false;
        for (;;) {
            std::string copies =
                read_over(p.screen, p.keys, {21, 41, answer_last_col, shown_copies.size()});
            if (copies == "\\") {
                write_over(p.screen, 21, 41, shown_copies, copies.size(), answer_last_col);
                continue;
            }
            if (copies.empty() && went_back) copies = d.run.copies_text;
            d.run.copies_text = copies;
            d.run.copies_left = whole_count(d.run.copies_text);
            p.highlight_colours();
            p.write_at(22, 20, " HOW MANY PAGES ?  ");
            p.text_colours();
            p.write_at(22, 55, " \\ = Change Copies ");
            p.write_at(22, 41, "1");
            std::string pages = read_over(p.screen, p.keys, {22, 41, pages_last_col, 1});
            d.run.page_footer_wanted = false;
            if (pages != "\\") {
                d.run.pages_text = pages;
                break;
            }
            went_back = true;
            shown_copies = copies.empty() ? "1" : copies;
        }
        if (d.run.pages_text.empty()) d.run.pages_text = "1";
        if (d.run.copies_text.empty()) d.run.copies_text = "1";
        if (numeric_value(d.run.copies_text) >= 1 && numeric_value(d.run.pages_text) >= 1) break;
    }
    double copies = whole_count(d.run.copies_text);
    double pages = whole_count(d.run.pages_text);
    if (pages > 1) {
        d.run.pages_left = pages;
        d.header.page_number = 1;
        d.header.page_count = static_cast<int>(std::fmin(pages, 1e9));
        d.run.page_footer_wanted = true;
        d.run.multi_page_run = true;
        d.run.page_copies_left = copies;
        d.run.run_sheets = pages * copies;
        d.run.sheets_before_last_page = d.run.run_sheets - copies;
    }
    // With several copies a page of a multi-page run is counted off when the operator
    // leaves the after-print menu. (The number moved on with the first byte printed.)
    if (copies > 1) d.run.advance_number_later = true;
    d.run.last_copies_text = d.run.copies_text;
    clear_message_area(p);
    return Next::print_menu;
}

Next run_print_document(Program& program) {
    Program& p = program;
    Document& d = p.document;
    FreshCountIfAbandoned fresh_count(p.printer);
    // A reprint and the later pages of a multi-page run carry the number already used.
    bool same_document = d.run.same_one || d.run.reprint_running_page || d.run.reprint_after_run ||
                         (d.run.multi_page_run && d.header.page_number > 1);
    d.run.same_one = false;
    begin_document_print(p, same_document);
    if (!same_document && !number_may_be_printed(p)) return Next::print_menu;
    RecordedPrint print(p);
    bool stopped = false;
    double copies = numeric_value(d.run.copies_text);
    for (double copy = 1; copy <= copies; ++copy) {
        print.copy([&] {
            d.run.left_margin = numeric_value(p.setup.left_margin);
            print_document_top(p);
            print_one_copy_body(p);
            print_copy_separator(p);
        });
        if (!d.run.advance_number_later) count_printed_page(d);
        if (copy + 1 <= copies && stop_asked(p)) {
            stopped = true;
            end_stopped_run(d);
            d.run.advance_number_later = false;
            break;
        }
    }
    print.finish();
    show_printed_note(p);
    if (stopped) {
        p.text_colours();
        p.blank(23, 2, 78);
        p.write_at(23, 5, "Printing stopped");
    }
    return Next::after_print_menu;
}

void print_copy_separator(Program& p) {
    if (p.setup.laser_printer == "Y") {
        p.printer.send(12);  // form feed, with no line end
        return;
    }
    double line_feeds = std::fmin(numeric_value(p.setup.document_line_feeds), max_line_feeds);
    for (double i = 1; i <= line_feeds; ++i) p.printer.end_line();
}

void print_series_record(Program& program) {
    Program& p = program;
    Document& d = p.document;
    FreshCountIfAbandoned fresh_count(p.printer);
    if (d.series.series_copies <= 0) {
        // No copies wanted: nothing is printed, so no document number is used up either.
        if (d.series.series_copies < 0) clear_series_state(d);
        d.series.series_copies_left = d.series.series_copies;
        return;
    }
    begin_document_print(p, false);
    if (!number_may_be_printed(p)) {
        // No: the rest of the series is not printed either.
        clear_series_state(d);
        return;
    }
    // Each document of the series is a job of its own: one PDF file per document.
    RecordedPrint print(p, true);
    while (d.series.series_copies_left > 0) {
        print.copy([&] {
            print_document_top(p);
            print_record_address(p);
            print_one_copy_body(p);
            print_copy_separator(p);
        });
        d.series.series_copies_left -= 1;
    }
    print.finish();
    d.series.series_copies_left = d.series.series_copies;
    count_printed_page(d);
}

}  // namespace quirva
