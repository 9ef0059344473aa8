#include "addrcd/document_screens.hpp"

#include <algorithm>
#include <optional>

#include "addrcd/screen_rows.hpp"
#include "basic/cp437.hpp"
#include "basic/numbers.hpp"
#include "core/document.hpp"
#include "core/program.hpp"
#include "core/setup_record.hpp"
#include "journal/journal_reports.hpp"
#include "journal/journal_store.hpp"
#include "journal/money_owed.hpp"
#include "journal/program_journal.hpp"
#include "platform/error.hpp"
#include "printing/document_name.hpp"
#include "printing/typeset_entry.hpp"
#include "ui/bar_menu.hpp"
#include "ui/screen_areas.hpp"
#include "ui/typed_answer.hpp"

namespace quirva::addrcd {

namespace {

// The rows as on the record list: heading, 20 documents, the question row, a hint, the
// bar, and the message of the last action.
constexpr int text_rows = 20;  // printed lines shown at a time

constexpr int number_col = 2;
constexpr int date_col = 12;
constexpr int kind_col = 24;
constexpr int code_col = 34;
constexpr int code_width = 10;
constexpr int name_col = 45;
constexpr int name_width = 14;
constexpr int total_col = 60;    // ten positions, to column 69
constexpr int balance_col = 70;  // ten positions, to column 79: what is open on an invoice

enum class ListChoice { next_page = 1, previous_page, find, view, reprint, paid, leave };
const BarMenu list_menu{.bar_items = {" Next Pg ", " Prev Pg ", "  Find   ", "  View   ",
                                      " Reprint ", "  Paid   ", "  Exit   "},
                        .bar_row = menu_row,
                        .bar_left = 5,
                        .bar_right = 80,
                        .bar_item_width = 9};

// Paired in the same way with the labels of view_menu.
enum class ViewChoice { next_page = 1, previous_page, reprint, back };
const BarMenu view_menu{.bar_items = {" Next Pg ", " Prev Pg ", " Reprint ", "  Back   "},
                        .bar_row = menu_row,
                        .bar_left = 5,
                        .bar_right = 80,
                        .bar_item_width = 9};

// Payments of any day count for the balance shown.
const std::string open_to_come = "9999-12-31";

struct Session {
    Program& p;
    JournalStore& store;
    long first_shown = 0;              // offset of the first row of the page
    std::optional<long> find_number;   // the list holds the documents of this number
    std::string find_start;            // or those of codes or names starting with this
    std::vector<JournalSummary> page;  // the documents on the screen
    long total = 0;                    // documents the list holds
    std::int64_t current = 0;          // the highlighted document; 0 for none
    std::string last_find;
    std::string message;
    // The list `total` was counted for: the start of the codes or names found, empty for
    // every document. The program holds the directory's lock, so no document is added while
    // the screen is open and a count holds as long as it is open. The list of every
    // document is not counted to show a page (that would read the whole journal): a page
    // asks for one document more than it shows, which tells whether more follow, and the
    // last page tells the total.
    std::optional<std::string> total_of;
    bool more = false;  // documents follow the page shown
    // Next Pg of the list of every document: the page after this document (its time of
    // printing and id), found from there rather than by counting the documents before.
    std::optional<JournalSummary> after;
    // The balances of the invoices listed, its query kept for every page of the screen.
    MoneyBook book{store};
};

// UTF-8 of the journal for the screen: characters without a code page 437 form show as '?'.
std::string for_screen(std::string_view utf8) {
    return utf8_to_cp437_marked(utf8);
}

// Counts bytes, so journal text has to go through for_screen first; cutting UTF-8 directly could
// split a character.
std::string cut(std::string_view text, std::size_t width) {
    return std::string(text.substr(0, width));
}

const char* kind_text(JournalKind kind) {
    switch (kind) {
        case JournalKind::statement:
            return "STATEMENT";
        case JournalKind::account:
            return "ACCOUNT";
        case JournalKind::purchase_order:
            return "PURCH ORD";
        case JournalKind::invoice:
            return "INVOICE";
    }
    return "INVOICE";
}

// Gives "1022 2/2" for page 2 of 2 of document 1022, "1001" when no page count is stored, and "-"
// in place of a missing number.
std::string number_label(const JournalSummary& s) {
    std::string label = s.number ? std::to_string(*s.number) : "-";
    if (s.page_count > 0)
        label += " " + std::to_string(s.page) + "/" + std::to_string(s.page_count);
    return label;
}

// The first ten characters of printed_at are the date, as in "1991-02-14".
std::string name_of(const JournalSummary& s) {
    return document_name(s.kind, s.number, s.customer_code, s.printed_at.substr(0, 10));
}

std::optional<long> whole_number_text(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    // Nine digits at most keeps the value at or below 999999999, which fits even a 32-bit long, so
    // std::stol cannot overflow. Signs are refused by the digit test that follows.
    if (text.empty() || text.size() > 9) return std::nullopt;
    if (!std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    return std::stol(std::string(text));
}

void load_page(Session& s) {
    if (s.find_number) {
        s.page = s.store.find_number(*s.find_number);
        s.total = static_cast<long>(s.page.size());
        s.total_of.reset();
        s.first_shown = 0;
        s.more = false;
    } else if (!s.find_start.empty()) {
        if (s.total_of != s.find_start) {
            s.total = s.store.count_customer(s.find_start);
            s.total_of = s.find_start;
        }
        if (s.first_shown >= s.total) s.first_shown = 0;
        s.page = s.store.find_customer(s.find_start, s.first_shown, documents_per_page);
        s.more = s.first_shown + documents_per_page < s.total;
    } else {
        if (s.total_of == std::string() && s.first_shown >= s.total) s.first_shown = 0;
        if (s.after) {
            s.page =
                s.store.list_after({}, s.after->printed_at, s.after->id, documents_per_page + 1);
        } else {
            s.page = s.store.list({}, s.first_shown, documents_per_page + 1);
        }
        s.after.reset();
        if (s.page.empty() && s.first_shown > 0) {
            s.first_shown = 0;
            s.page = s.store.list({}, 0, documents_per_page + 1);
        }
        s.more = static_cast<long>(s.page.size()) > documents_per_page;
        if (s.more) s.page.pop_back();
        if (!s.more) {
            s.total = s.first_shown + static_cast<long>(s.page.size());
            s.total_of = std::string();
        }
    }
}

// Whether the total of the list shown is known without counting.
bool total_known(const Session& s) {
    return s.find_number || s.total_of == s.find_start;
}

void draw_list(Session& s) {
    Program& p = s.p;
    p.text_colours();
    p.clear_screen();
    p.highlight_colours();
    p.blank(heading_row, 1, 80);
    p.write_at(heading_row, number_col, "NUMBER");
    p.write_at(heading_row, date_col, "DATE");
    p.write_at(heading_row, kind_col, "KIND");
    p.write_at(heading_row, code_col, "CODE");
    p.write_at(heading_row, name_col, "NAME");
    p.write_at(heading_row, total_col + 1, "TOTAL DUE");
    p.write_at(heading_row, balance_col + 3, "BALANCE");
    MoneyBook& book = s.book;
    p.text_colours();
    int row = first_list_row;
    for (const auto& d : s.page) {
        if (d.id == s.current) {
            p.highlight_colours();
            p.blank(row, 1, 80);
        }
        p.write_at(row, number_col, number_label(d));
        p.write_at(row, date_col, cut(for_screen(d.date_text), 11));
        p.write_at(row, kind_col, kind_text(d.kind));
        p.write_at(row, code_col, cut(for_screen(d.customer_code), code_width));
        p.write_at(row, name_col, cut(for_screen(d.customer_name), name_width));
        // A purchase order prints no total due: its amount is its sub total.
        std::int64_t amount = document_amount(d.kind, d.sub_total, d.total_due);
        p.write_at(row, total_col, money_pattern(static_cast<double>(amount) / 100));
        if (d.kind == JournalKind::invoice) {
            if (auto item = book.item(d.id, open_to_come)) {
                p.write_at(row, balance_col,
                           money_pattern(static_cast<double>(item->balance) / 100));
            }
        }
        if (d.id == s.current) p.text_colours();
        ++row;
    }
    std::string hint;
    if (s.page.empty()) {
        hint = s.find_number || !s.find_start.empty() ? "No document found."
                                                      : "No document has been printed yet.";
    } else {
        long last = s.first_shown + static_cast<long>(s.page.size());
        hint = "Documents " + std::to_string(s.first_shown + 1) + " to " + std::to_string(last) +
               (total_known(s) ? " of " + std::to_string(s.total)
                               : " of more than " + std::to_string(last));
        if (s.find_number) hint += " numbered " + std::to_string(*s.find_number);
        if (!s.find_start.empty()) {
            hint += " for codes or names starting with " + for_screen(s.find_start);
        }
        hint += ", newest first.";
    }
    show_hint(p, hint_row, 2, hint.substr(0, message_width));
    if (!s.message.empty()) write_message(p, message_row, s.message);
    s.message.clear();
}

// Replaces the search in force. A match highlights the first document found; a miss drops the
// search again, so the full list returns with a message.
void find_documents(Session& s) {
    std::string help =
        "Type a number, or the start of a code or name; Enter alone shows all. \\ cancels.";
    std::optional<std::string> answer =
        ask_on_status_row(s.p, "Find the number, code or name: ", "", help);
    // Cancelling returns before anything is reset, so the earlier search, page and highlight stay.
    if (!answer) return;
    s.first_shown = 0;
    s.current = 0;
    s.find_number.reset();
    s.find_start.clear();
    std::string typed = *answer;
    while (!typed.empty() && typed.front() == ' ') typed.erase(0, 1);
    while (!typed.empty() && typed.back() == ' ') typed.pop_back();
    // The searches are already cleared, so an empty answer shows the whole journal from its first
    // page.
    if (typed.empty()) return;
    // Up to nine digits are taken as a document number, even where a customer code starts with the
    // same digits. Anything else is looked up as the start of a code or name.
    if (auto number = whole_number_text(typed)) {
        s.find_number = number;
    } else {
        // The typed text is in code page 437, while the journal holds UTF-8.
        s.find_start = cp437_to_utf8(typed);
    }
    // Loaded here only to learn whether anything matches. The main loop loads again before
    // drawing, so clearing the search is enough to bring the full list back.
    load_page(s);
    if (s.page.empty()) {
        s.message = "No document " + std::string(s.find_number ? "numbered " : "of ") + typed +
                    " in the journal.";
        s.find_number.reset();
        s.find_start.clear();
        return;
    }
    s.current = s.page.front().id;
    s.message = "Found " + name_of(s.page.front()) + ". View shows it, Reprint prints it again.";
}

// The entries a document is made of: its pages in order (one for a one-page document).
std::vector<JournalEntry> document_of(Session& s, std::int64_t id) {
    std::vector<JournalEntry> out;
    auto e = s.store.entry(id);
    // An empty result tells view and reprint that there is nothing to do.
    if (!e) return out;
    // Without a number and a page count there is nothing to tie other entries to this one, so it
    // stands alone.
    if (e->number && e->page_count > 0) {
        std::vector<JournalSummary> pages;
        for (const auto& d : s.store.find_number(*e->number)) {
            // Documents of another kind may carry the same number, so the kind has to agree too.
            if (d.kind == e->kind && d.page_count > 0) pages.push_back(d);
        }
        // The store gives the newest entry first, which puts page 2 ahead of page 1; the sort
        // restores reading order.
        std::sort(pages.begin(), pages.end(),
                  [](const JournalSummary& a, const JournalSummary& b) { return a.page < b.page; });
        for (const auto& d : pages) out.push_back(*s.store.entry(d.id));
        if (!out.empty()) return out;
    }
    out.push_back(*e);
    return out;
}

// The document the operator means: the highlighted one, else the one of a typed number.
std::optional<std::int64_t> chosen_document(Session& s, std::string_view what) {
    // A highlighted document is used without asking.
    if (s.current != 0) return s.current;
    std::optional<std::string> answer =
        ask_on_status_row(s.p, std::string(what) + " document number: ", "",
                          "Type the number of a document, or \\ to cancel. Find picks one too.");
    if (!answer) return std::nullopt;
    auto number = whole_number_text(*answer);
    // An answer that is not a number leads to the same empty result, and so the same message, as a
    // number that is not in the journal.
    std::vector<JournalSummary> found =
        number ? s.store.find_number(*number) : std::vector<JournalSummary>{};
    if (found.empty()) {
        s.message = in_quotes(*answer) + " is not the number of a document in the journal.";
        return std::nullopt;
    }
    // Any page of the document will do, since document_of gathers the others.
    return found.front().id;
}

// A yes or no on the status row; Esc is no.
bool yes_on_status_row(Program& p, const std::string& question) {
    write_message(p, status_row, question);
    for (;;) {
        Key key = p.wait_key();
        if (key.is_char(keys::escape)) return false;
        if (key.kind != Key::Kind::character) continue;
        char c = static_cast<char>(key.code);
        if (c == 'Y' || c == 'y') return true;
        if (c == 'N' || c == 'n') return false;
    }
}

// Prints a document's kept copy again, as --reprint does: named and asked first; refused
// when a page's copy is missing or altered; printed even when the journal cannot note the
// reprint (a read-only medium); once the printer has it, a print whatever the journal does.
void reprint(Session& s, std::int64_t id) {
    Program& p = s.p;
    std::vector<JournalEntry> entries = document_of(s, id);
    if (entries.empty()) return;
    const JournalEntry& first = entries.front();
    std::string name = document_name(first.kind, first.number, first.customer_code,
                                     first.printed_at.substr(0, 10));
    for (const auto& e : entries) {
        CopyState state = s.store.check_copy(e.id);
        if (state == CopyState::sound) continue;
        s.message = name + " (entry " + std::to_string(e.id) + ") is not reprinted: its copy is " +
                    (state == CopyState::missing ? "missing." : "altered.");
        return;
    }
    bool yes = yes_on_status_row(p, "Reprint " + name + " of " + first.printed_at.substr(0, 10) +
                                        " for " + cut(for_screen(first.customer_name), 20) +
                                        "? Y/N");
    write_message(p, status_row, "");
    if (!yes) {
        s.message = name + " was not reprinted.";
        return;
    }
    PrinterPort& port = p.printer.port();
    std::vector<std::int64_t> noted;
    std::string not_noted;
    try {
        for (const auto& e : entries) {
            noted.push_back(s.store.record_reprint(e.id, p.clock.now(), port.describe(), 1));
        }
    } catch (const BasicError& e) {
        // A journal on a medium that cannot be written still gives its documents again.
        noted.clear();
        not_noted = " (not noted in the journal: error " + std::to_string(e.number) + ")";
    }
    write_message(p, message_row, "Printing...");
    p.keys.show_screen();
    auto note = [&](PrintOutcome outcome, int number) {
        for (auto r : noted) s.store.note_reprint_outcome(r, outcome, number);
        try {
            s.store.write_noted_outcomes();
        } catch (const BasicError& e) {
            not_noted = "; the journal notes it later (error " + std::to_string(e.number) + ")";
        }
    };
    try {
        port.name_job(name);
        if (port.takes_typeset_pages()) {
            // The letterhead of typeset pages: the setup as it is now.
            SetupRecord setup = p.setup;
            try {
                load_setup(setup, p.dir);
            } catch (const BasicError&) {
            }
            for (const auto& e : entries) port.add_typeset_page(typeset_page_for(e, setup, p.dir));
        }
        for (const auto& e : entries) port.send_bytes(e.bytes);
        port.end_job();
    } catch (const BasicError& e) {
        note(PrintOutcome::printer_error, e.number);
        s.message =
            name + " was not printed: the printer gave error " + std::to_string(e.number) + ".";
        return;
    }
    note(PrintOutcome::printed, 0);
    s.message = not_noted.empty()
                    ? printed_note(name, for_screen(port.destination()), message_width)
                    : "Printed " + name + not_noted;
}

// A refusal of the journal's checks as a sentence for the message row.
std::string sentence(std::string text) {
    if (!text.empty() && text[0] >= 'a' && text[0] <= 'z')
        text[0] = static_cast<char>(text[0] - 32);
    return text + ".";
}

// A payment on the invoice `id`: the amount, then the day (today unless typed), with the
// checks of the command line.
void record_paid(Session& s, std::int64_t id) {
    Program& p = s.p;
    std::string today = p.clock.now().substr(0, 10);
    // Nothing is asked of a document that cannot be paid.
    PaymentCheck first = check_payment(s.store, id, "0.01", today, today);
    if (!first.refusal.empty() && first.open_before <= 0) {
        s.message = sentence(first.refusal);
        return;
    }
    std::optional<std::string> amount =
        ask_on_status_row(p, "Amount paid: ", "",
                          "Type the amount, such as 100.00 (" + money_text(first.open_before) +
                              " is open), or \\ to cancel.");
    if (!amount) return;
    std::optional<std::string> day = ask_on_status_row(p, "Paid on (YYYY-MM-DD): ", today,
                                                       "Enter takes the day shown, \\ cancels.");
    if (!day) return;
    PaymentCheck check = check_payment(s.store, id, *amount, *day, today);
    if (!check.refusal.empty()) {
        s.message = sentence(check.refusal);
        return;
    }
    Payment payment;
    payment.entry_id = id;
    payment.amount = check.amount;
    payment.paid_on = check.paid_on;
    payment.recorded_at = p.clock.now();
    s.store.add_payment(payment);
    auto item = s.book.item(id, open_to_come);
    std::int64_t open = item ? item->balance : 0;
    std::string whose =
        item ? (item->customer_code.empty() ? item->customer_name : item->customer_code)
             : std::string();
    s.message =
        for_screen("Payment of " + money_text(check.amount) + " on " +
                   (item ? invoice_words(*item) : std::string("the invoice")) + " (" + whose +
                   "): " + (open > 0 ? money_text(open) + " still open." : "paid in full."));
}

void view(Session& s, std::int64_t id) {
    Program& p = s.p;
    std::vector<JournalEntry> entries = document_of(s, id);
    if (entries.empty()) return;
    std::vector<std::vector<std::string>> pages;
    for (const auto& e : entries) {
        // One journal entry can hold several paper pages, so the pages shown are counted over all
        // entries together.
        for (auto& page : printed_pages(e.bytes)) pages.push_back(std::move(page));
    }
    // A document with nothing printable still gets one empty page, because the loop below reads
    // pages[page] without a check.
    if (pages.empty()) pages.push_back({});
    const JournalEntry& first = entries.front();
    std::string name = document_name(first.kind, first.number, first.customer_code,
                                     first.printed_at.substr(0, 10));
    std::size_t page = 0;
    // Moves in steps of text_rows and goes back to 0 on each new page.
    std::size_t top = 0;  // the first line shown of the page
    for (;;) {
        const auto& lines = pages[page];
        p.text_colours();
        p.clear_screen();
        p.highlight_colours();
        p.blank(heading_row, 1, 80);
        std::size_t last = std::min(lines.size(), top + text_rows);
        std::string title =
            name + "   printed " + first.printed_at.substr(0, 16) + " to " + first.printer;
        p.write_at(heading_row, 2, cut(for_screen(title), 78));
        p.text_colours();
        for (std::size_t i = top; i < last; ++i) {
            // printed_pages has already limited the line to 80 characters and kept it in code page
            // 437, so it needs neither a cut nor a conversion.
            p.write_at(first_list_row + static_cast<int>(i - top), 1, lines[i]);
        }
        std::string where = "Page " + std::to_string(page + 1) + " of " +
                            std::to_string(pages.size()) + ", lines " + std::to_string(top + 1) +
                            " to " + std::to_string(last) + " of " + std::to_string(lines.size());
        show_hint(p, hint_row, 2, where);
        if (!s.message.empty()) write_message(p, message_row, s.message);
        s.message.clear();
        switch (choose<ViewChoice>(p, view_menu)) {
            case ViewChoice::next_page:
                if (top + text_rows < lines.size()) {
                    top += text_rows;
                } else if (page + 1 < pages.size()) {
                    ++page;
                    top = 0;
                } else {
                    s.message = "That is the end of " + name + ".";
                }
                break;
            case ViewChoice::previous_page:
                if (top >= text_rows) {
                    top -= text_rows;
                } else if (page > 0) {
                    --page;
                    std::size_t n = pages[page].size();
                    // Going back lands on the last group of lines of the page before: 66 lines
                    // give 65 / 20 * 20 = 60, and 40 lines give 20 rather than an empty group at
                    // 40. The test for zero keeps the unsigned n - 1 from wrapping round.
                    top = n > 0 ? (n - 1) / text_rows * text_rows : 0;
                } else {
                    s.message = "That is the start of " + name + ".";
                }
                break;
            case ViewChoice::reprint:
                // The page and line position are kept, so the result message appears over the same
                // text.
                reprint(s, id);
                break;
            default:
                return;
        }
    }
}

}  // namespace

std::vector<std::vector<std::string>> printed_pages(std::string_view bytes) {
    // Starting with one page means that end_line always has a page to add to.
    std::vector<std::vector<std::string>> pages(1);
    std::string line;
    auto end_line = [&] {
        pages.back().push_back(line);
        line.clear();
    };
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        auto c = static_cast<unsigned char>(bytes[i]);
        // Only the line feed ends a line; the carriage return before it is dropped with the other
        // control codes.
        if (c == '\n') {
            end_line();
        } else if (c == '\f') {
            // Text before a form feed without a line end still belongs to the page being closed.
            if (!line.empty()) end_line();
            pages.emplace_back();
        } else if (c == 27) {
            // Skipping the second byte keeps a printable one, such as the '2' of ESC 2, out of the
            // text. An ESC at the very end just finishes the loop.
            ++i;  // a printer command: ESC and the byte after it
        } else if (c >= 32 && c != 127) {
            // Characters beyond the 80th are dropped, not wrapped onto a new line.
            if (line.size() < 80) line += static_cast<char>(c);
        }
    }
    if (!line.empty()) end_line();
    while (!pages.empty() && pages.back().empty()) pages.pop_back();
    // Trailing empty pages are gone by now, so a closing form feed adds no page. The result can be
    // empty, which callers have to allow for.
    return pages;
}

void run_documents(Program& program) {
    Session s{program, journal_of(program), 0, std::nullopt, {}, {}, 0, 0, {}, {}, {}, false, {}};
    for (;;) {
        try {
            load_page(s);
        } catch (const BasicError& e) {
            report_error(program, e);
            program.text_colours();
            program.clear_screen();
            return;
        }
        draw_list(s);
        ListChoice choice = choose<ListChoice>(program, list_menu);
        try {
            switch (choice) {
                case ListChoice::next_page:
                    // After the last page, the first again.
                    s.first_shown = s.more ? s.first_shown + documents_per_page : 0;
                    if (s.more && !s.find_number && s.find_start.empty() && !s.page.empty()) {
                        s.after = s.page.back();
                    }
                    break;
                case ListChoice::previous_page:
                    s.first_shown -= documents_per_page;
                    if (s.first_shown < 0 && !total_known(s)) {
                        // Before the first page, the last: the one time the list is counted.
                        s.total = s.store.count();
                        s.total_of = std::string();
                    }
                    if (s.first_shown < 0) {
                        s.first_shown =
                            s.total == 0 ? 0
                                         : (s.total - 1) / documents_per_page * documents_per_page;
                    }
                    break;
                case ListChoice::find:
                    find_documents(s);
                    break;
                case ListChoice::view:
                    if (auto id = chosen_document(s, "View")) view(s, *id);
                    break;
                case ListChoice::reprint:
                    if (auto id = chosen_document(s, "Reprint")) reprint(s, *id);
                    break;
                case ListChoice::paid:
                    if (auto id = chosen_document(s, "Payment on")) record_paid(s, *id);
                    break;
                default:
                    program.text_colours();
                    program.clear_screen();
                    return;
            }
        } catch (const BasicError& e) {
            report_error(program, e);
        }
    }
}

}  // namespace quirva::addrcd
