/*
 * Lays out a statement of account in two ways from the same AccountStatement: as fixed-column text
 * sent line by line to a PrinterChannel, and as a TypesetPage whose fields are filled in for a
 * printer that does its own layout. The text form passes names, addresses and notes through
 * printable and pads its columns with left and right; the typeset form hands the strings on as
 * they are. The byte form runs the text layout against a port in memory, so the two cannot drift
 * apart.
 */
#include "printing/account_print.hpp"

#include <algorithm>
#include <cmath>

#include "basic/cp437.hpp"
#include "journal/journal_reports.hpp"
#include "platform/printer.hpp"
#include "printing/printed_form.hpp"
#include "printing/typeset_entry.hpp"

namespace quirva {

namespace {

// UTF-8 of the journal for the printer: characters without a code page 437 form, and control
// characters, print '?'.
std::string printable(std::string_view utf8) {
    std::string out = utf8_to_cp437_marked(utf8);
    // A control character (a note typed with an escape in it) would be a printer command.
    for (char& c : out) {
        // The cast matters where char is signed: code page 437 letters from 128 up would be
        // negative there, count as below 32 and print as '?'.
        if (static_cast<unsigned char>(c) < 32 || c == 127) c = '?';
    }
    return out;
}

// Pads on the left to align figures: "12.50" in width 12 gets seven spaces before it. Longer text
// comes back whole, so a very large amount pushes the later columns right instead of losing
// digits.
std::string right(std::string text, std::size_t width) {
    return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

// Pads on the right; like right, it never cuts text that is too long.
std::string left(std::string text, std::size_t width) {
    return text.size() >= width ? text : text + std::string(width - text.size(), ' ');
}

// Prints one line from the given column, cut so that at most 80 - column characters go out: 75
// from column 5. The max keeps a column past 80 from turning into a huge unsigned length. Empty
// text still ends the line, so an empty address line takes up its row.
void line(PrinterChannel& printer, int column, std::string_view text) {
    if (!text.empty()) {
        printer.tab(column);
        printer.print(text.substr(0, static_cast<std::size_t>(std::max(0, 80 - column))));
    }
    printer.end_line();
}

// Invoice 1001 with page 2 reads "1001/2"; a page of 0 adds nothing, and an item without a number
// shows "-".
std::string number_words(const OpenItem& i) {
    std::string n = i.number ? std::to_string(*i.number) : "-";
    if (i.page > 0) n += "/" + std::to_string(i.page);
    return n;
}

}  // namespace

void print_account_statement(PrinterChannel& printer, const AccountStatement& s,
                             const AccountPrintSettings& settings) {
    // With the margin held to 1 to 40, an address line has room for at least 40 characters.
    int margin = std::clamp(settings.margin, 1, 40);
    printer.tab(29);
    printer.print("STATEMENT OF ACCOUNT");
    printer.tab(61);
    printer.print("Date: " + s.as_of);
    printer.end_line();
    printer.end_line();
    for (const auto& r : s.return_address) line(printer, margin, printable(r));
    printer.end_line();
    line(printer, margin, "ACCOUNT: " + printable(s.customer_code));
    for (const auto& a : s.customer_address) line(printer, margin, printable(a));
    printer.end_line();
    line(printer, 5, "OPEN INVOICES");
    line(printer, 5, "NUMBER    DATE        DUE DATE        AMOUNT        PAID     BALANCE  DAYS");
    line(printer, 5, std::string(74, '-'));
    for (const auto& i : s.items) {
        // The widths add up to the 74 dashes above: 8+2, 10+2, 10, three amounts of 12, and 6 for
        // the days. Changing one means changing the heading and the rule too, and 75 is the most
        // that line lets through from column 5.
        line(printer, 5,
             left(number_words(i), 8) + "  " + left(i.document_date, 10) + "  " +
                 left(i.due_date, 10) + right(money_text(i.total_due), 12) +
                 right(money_text(i.paid), 12) + right(money_text(i.balance), 12) +
                 right(std::to_string(i.days_overdue), 6));
    }
    if (s.items.empty()) line(printer, 5, "Nothing is open.");
    printer.end_line();
    line(printer, 5, "PAYMENTS OF THE LAST 30 DAYS");
    line(printer, 5, "PAID ON     INVOICE         AMOUNT  NOTE");
    for (const auto& p : s.recent_payments) {
        std::string number = p.number ? std::to_string(*p.number) : "-";
        // The columns before the note take 34 characters, which leaves 41 for the note; line cuts
        // off the rest.
        line(printer, 5,
             left(p.payment.paid_on, 10) + "  " + left(number, 8) +
                 right(money_text(p.payment.amount), 12) + "  " + printable(p.payment.note));
    }
    if (s.recent_payments.empty()) line(printer, 5, "None.");
    printer.end_line();
    line(printer, 5, "     CURRENT   1-30 DAYS  31-60 DAYS  61-90 DAYS     OVER 90");
    line(printer, 5,
         right(money_text(s.aging.current), 12) + right(money_text(s.aging.days_1_30), 12) +
             right(money_text(s.aging.days_31_60), 12) + right(money_text(s.aging.days_61_90), 12) +
             right(money_text(s.aging.over_90), 12));
    printer.end_line();
    line(printer, 51, "BALANCE DUE:" + right(money_text(s.balance), 16));
    if (settings.laser) {
        printer.send(12);  // form feed, with no line end
    } else {
        // The count is a double and may have a fraction: 2.5 gives two line ends, since the loop
        // stops once i passes it. Zero or less gives none, and max_line_feeds caps a large
        // setting.
        double feeds = std::fmin(settings.line_feeds, max_line_feeds);
        for (double i = 1; i <= feeds; ++i) printer.end_line();
    }
}

TypesetPage account_typeset_page(const AccountStatement& s, const SetupRecord& setup,
                                 const DataDirectory& dir, const std::string& printed_at) {
    // Only a few fields of the entry are filled in, because it serves to get the common page from
    // typeset_page_for; the parts that differ for a statement are replaced or cleared below.
    JournalEntry entry;
    entry.kind = JournalKind::statement;
    entry.date_text = s.as_of;
    entry.printed_at = printed_at;
    entry.customer_name = s.customer_name;
    TypesetPage page = typeset_page_for(entry, setup, dir);
    page.title = "STATEMENT OF ACCOUNT";
    page.terms_label = "Account";
    page.terms = s.customer_code;
    page.address_label = "TO";
    page.address = s.customer_address;
    page.ship_to.clear();
    // Emptied first, since the rows below are appended: open invoices, then payments.
    page.items.clear();
    for (const auto& i : s.items) {
        std::string n = i.number ? std::to_string(*i.number) : "-";
        if (i.page > 0) n += " page " + std::to_string(i.page);
        // Stays empty for an invoice that is not yet overdue, so the row then goes straight from
        // the due date to the amount paid.
        std::string late =
            i.days_overdue > 0 ? ", " + std::to_string(i.days_overdue) + " days past due" : "";
        page.items.push_back({"",
                              "Invoice " + n + " of " + i.document_date + ", due " + i.due_date +
                                  late + "; paid " + typeset_money(i.paid),
                              typeset_money(i.total_due), "", typeset_money(i.balance)});
    }
    for (const auto& p : s.recent_payments) {
        std::string n = p.number ? std::to_string(*p.number) : "-";
        std::string note = p.payment.note.empty() ? "" : " (" + p.payment.note + ")";
        // A payment's amount stands only in the description; its price and amount columns stay
        // empty, so they hold figures of invoices alone.
        page.items.push_back({"",
                              "Payment of " + typeset_money(p.payment.amount) + " on " +
                                  p.payment.paid_on + ", invoice " + n + note,
                              "", "", ""});
    }
    page.totals = {
        {"Current", typeset_money(s.aging.current), false},
        {"1-30 days", typeset_money(s.aging.days_1_30), false},
        {"31-60 days", typeset_money(s.aging.days_31_60), false},
        {"61-90 days", typeset_money(s.aging.days_61_90), false},
        {"Over 90 days", typeset_money(s.aging.over_90), false},
        {"Balance Due", typeset_money(s.balance), true},
    };
    page.message.clear();
    page.closing = s.items.empty() ? "Nothing is open. Thank you!" : "";
    page.subject = "Statement of account for " + s.customer_name;
    return page;
}

std::string account_statement_bytes(const AccountStatement& s,
                                    const AccountPrintSettings& settings) {
    // Both ways of sending append to the same string, which keeps single control bytes such as the
    // form feed in their place among the text.
    class Collect : public PrinterPort {
    public:
        void send(std::uint8_t byte) override { bytes += static_cast<char>(byte); }
        void send_bytes(std::string_view b) override { bytes += b; }
        std::string describe() const override { return "memory"; }
        std::string bytes;
    } port;
    PrinterChannel printer(port);
    print_account_statement(printer, s, settings);
    return port.bytes;
}

}  // namespace quirva
