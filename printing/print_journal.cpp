#include "printing/print_journal.hpp"

#include <array>
#include <cmath>
#include <exception>

#include "basic/cp437.hpp"
#include "basic/numbers.hpp"
#include "core/document.hpp"
#include "core/program.hpp"
#include "journal/program_journal.hpp"
#include "platform/error.hpp"
#include "printing/document_name.hpp"
#include "printing/printed_form.hpp"
#include "printing/typeset_entry.hpp"

namespace quirva {

namespace {

// Takes the bytes of a copy in memory, so that the journal has them before the printer.
class MemoryPort : public PrinterPort {
public:
    explicit MemoryPort(const PrinterPort& real) : real_(real) {}
    void send(std::uint8_t byte) override { bytes += static_cast<char>(byte); }
    void send_bytes(std::string_view b) override { bytes += b; }
    // Asks the real port, so code that prints through this one gets the printer's own description.
    std::string describe() const override { return real_.describe(); }
    std::string bytes;

private:
    const PrinterPort& real_;
};

// Drops blanks and NUL bytes from the end only; leading blanks stay. The length 2 is needed
// because the set contains a NUL, which would otherwise end the literal after the blank.
std::string trimmed(std::string_view text) {
    std::size_t end = text.find_last_not_of(std::string_view(" \0", 2));
    return end == std::string_view::npos ? "" : std::string(text.substr(0, end + 1));
}

std::string utf8(std::string_view cp437) {
    return cp437_to_utf8(trimmed(cp437));
}

std::int64_t cents(double amount) {
    // llround rather than a plain cast: 0.29 * 100 is slightly below 29 in binary floating point,
    // and a cast would make it 28.
    return static_cast<std::int64_t>(std::llround(round_to_cents(amount) * 100));
}

JournalKind kind_of(const Document& d) {
    if (d.is_statement()) return JournalKind::statement;
    if (d.is_purchase_order()) return JournalKind::purchase_order;
    return JournalKind::invoice;
}

// header.number_text only tells whether there is a number. Its value comes from printed_number or
// the setup, the same source the printed number line uses.
std::optional<long> number_of(const Program& p) {
    const Document& d = p.document;
    if (d.is_statement() || d.header.number_text.empty()) return std::nullopt;
    // The number fixed for this print (a later page of a run carries the first page's).
    if (!d.header.printed_number.empty())
        return whole_number(numeric_value(d.header.printed_number));
    return whole_number(numeric_value(p.setup.document_number));
}

// The address came from a record of the current record file (the record is in p.record).
bool from_record(const Document::Address& a) {
    // CASH is ruled out first, whatever the source. With other sources, an address_line1 whose
    // numeric value is 1 or more is taken as a record number.
    return a.address_line1 != "CASH" &&
           (a.address_source == AddressSource::search ||
            a.address_source == AddressSource::selected ||
            a.address_source == AddressSource::series || numeric_value(a.address_line1) >= 1);
}

std::vector<std::string> record_address(const AddressRecord& r) {
    std::string zip = trimmed(r.zip);
    std::string zip_form = zip.substr(0, 5);
    // The size test comes first because substr(5) throws on a shorter zip. 616021234 becomes
    // 61602-1234, while 616020000 stays 61602.
    if (zip.size() > 5 && numeric_value(zip.substr(5)) >= 1) zip_form += "-" + zip.substr(5);
    std::vector<std::string> lines{utf8(r.name), utf8(r.addr)};
    if (trimmed(r.opt).empty()) {
        // utf8 trims the blanks address_cut leaves, so the journal has PEORIA, IL 61602 with a
        // single blank and not the spacing of the printed form.
        lines.push_back(utf8(address_cut(r.city)) + " " + cp437_to_utf8(zip_form));
    } else {
        lines.push_back(utf8(r.city));
        lines.push_back(utf8(address_cut(r.opt)) + " " + cp437_to_utf8(zip_form));
    }
    return lines;
}

int whole(double value) {
    // The limits apply before the cast, since converting a double outside the range of int is
    // undefined. A count of 5000000 becomes 1000000.
    return static_cast<int>(std::fmax(0, std::fmin(whole_number(value), 1e6)));
}

// Selects the colours of a cell's attribute again (bit 7 is the blink of foregrounds 16-31).
void select_attribute(Screen& screen, std::uint8_t attr) {
    // For 0x9e the low four bits give 14, bit 7 adds 16 to make foreground 30, and bits 4 to 6
    // give background 1.
    screen.select_colours((attr & 0x0f) + ((attr & 0x80) ? 16 : 0), (attr >> 4) & 7);
}

void show_note(Program& p, int row, std::string_view text) {
    p.text_colours();
    p.blank(row, 2, 78);
    // From column 5, 74 characters end at column 78. With an empty text the row is just cleared,
    // which removes an earlier note.
    if (!text.empty()) p.write_at(row, 5, text.substr(0, 74));
}

}  // namespace

JournalEntry journal_entry_for(const Program& p, std::string bytes) {
    const Document& d = p.document;
    const Document::Address& a = d.address;
    const Document::Totals& t = d.totals;
    JournalEntry e;
    e.kind = kind_of(d);
    e.number = number_of(p);
    e.date_text = cp437_to_utf8(p.setup.saved_date);
    e.printed_at = p.clock.now();
    if (a.address_line1 == "CASH") {
        e.customer_name = "CASH SALE";
        e.address_lines = {"CASH SALE"};
    } else if (from_record(a)) {
        e.record_file = p.record_file_name;
        if (a.address_source == AddressSource::selected) {
            e.record_number = whole_number(numeric_value(p.selected_record));
        } else if (a.address_source == AddressSource::search ||
                   a.address_source == AddressSource::series) {
            // Found by a search or walked by a series: the number of the record read last.
            e.record_number = p.record_number;
        } else {
            e.record_number = whole_number(numeric_value(a.address_line1));
        }
        e.customer_code = utf8(p.record.code);
        e.customer_name = utf8(p.record.name);
        e.address_lines = record_address(p.record);
    } else {
        e.customer_name = utf8(a.address_line1);
        for (const auto* line :
             {&a.address_line1, &a.address_line2, &a.address_line3, &a.address_line4}) {
            e.address_lines.push_back(utf8(*line));
        }
        while (!e.address_lines.empty() && e.address_lines.back().empty()) {
            e.address_lines.pop_back();
        }
    }
    if (!d.is_statement()) e.ship_to = utf8(a.ship_to);
    e.terms = utf8(d.header.terms);
    for (int k = 1; k <= Document::slot_count; ++k) {
        const LineItem& l = d.slot(k);
        if (l.qty.empty() && l.description.empty() && l.unit_price.empty() && l.tax_flag.empty() &&
            l.extension.empty()) {
            continue;
        }
        e.lines.push_back({k, cp437_to_utf8(l.qty), cp437_to_utf8(l.description),
                           cp437_to_utf8(l.unit_price), cp437_to_utf8(l.tax_flag),
                           cp437_to_utf8(l.extension)});
    }
    e.sub_total = cents(t.sub_total);
    e.discount_percent = t.discount_percent;
    e.discount = cents(t.discount_amount);
    if (!d.is_purchase_order()) {
        double rate = numeric_value(t.temporary_tax_rate);
        if (rate <= 0) rate = numeric_value(p.setup.sales_tax_rate);
        e.tax_rate = rate;
        e.taxable_total = cents(t.taxable_total);
        e.sales_tax = cents(t.sales_tax);
    }
    e.ship_hand = cents(t.ship_hand);
    e.amount_paid = cents(t.amount_paid);
    e.total_due = cents(t.total_due);
    e.message = cp437_to_utf8(t.message);
    if (d.run.page_footer_wanted) {
        e.page = d.header.page_number;
        e.page_count = d.header.page_count;
    }
    e.copies = a.address_source == AddressSource::series ? whole(d.series.series_copies)
                                                         : whole(numeric_value(d.run.copies_text));
    e.printer = p.printer.port().describe();
    e.outcome = PrintOutcome::printing;
    e.bytes = std::move(bytes);
    return e;
}

RecordedPrint::RecordedPrint(Program& program, bool in_series)
    : p_(program),
      in_series_(in_series),
      reprint_(program.journal_state.same_one && program.journal_state.last_entry) {
    program.journal_state.same_one = false;
    program.journal_state.printed_note.clear();
}

RecordedPrint::~RecordedPrint() {
    hide_printing();
    // A print abandoned by a printer error (or any other failure after the first byte).
    if (!noted_ && (entry_ != 0 || reprint_id_ != 0)) note(PrintOutcome::printer_error, 0);
}

void RecordedPrint::copy(const std::function<void()>& print_copy) {
    PrinterChannel& printer = p_.printer;
    PrinterPort& real = printer.port();
    ++copies_;
    if (copies_ > 1) {
        try {
            print_copy();
        } catch (const BasicError& e) {
            hide_printing();
            note(PrintOutcome::printer_error, e.number);
            throw;
        }
        return;
    }
    // The page the copy is of, as it stands before its footer moves the run on.
    Document before = p_.document;
    MemoryPort memory(real);
    printer.set_port(memory);
    try {
        print_copy();
    } catch (...) {
        printer.set_port(real);
        throw;
    }
    printer.set_port(real);
    Document after = p_.document;
    // The entry describes the page as it was printed: its page number, not the next one.
    p_.document.header.page_number = before.header.page_number;
    p_.document.header.page_count = before.header.page_count;
    p_.document.run.page_footer_wanted = before.run.page_footer_wanted;
    JournalEntry entry = journal_entry_for(p_, memory.bytes);
    p_.document = after;
    name_ = document_name(entry.kind, entry.number, entry.customer_code,
                          entry.printed_at.substr(0, 10));
    try {
        if (reprint_) {
            reprint_id_ = journal_of(p_).record_reprint(p_.journal_state.last_entry,
                                                        entry.printed_at, entry.printer, 1);
        } else {
            entry_ = journal_of(p_).record(entry);
            printed_at_ = entry.printed_at;
        }
    } catch (const BasicError&) {
        // Nothing went to the printer: the document is as it was before this print.
        p_.document = before;
        throw;
    }
    if (entry_ != 0) p_.journal_state.last_entry = entry_;
    // In a series the entry keeps the number: SETUP2.DAT follows the journal.
    if (in_series_ && entry_ != 0 && entry.number) p_.number_watch.journal_keeps_number = true;
    real.name_job(name_);
    if (real.takes_typeset_pages())
        real.add_typeset_page(typeset_page_for(entry, p_.setup, p_.dir));
    show_printing();
    try {
        send_watched(real, memory.bytes);
    } catch (const BasicError& e) {
        hide_printing();
        note(PrintOutcome::printer_error, e.number);
        throw;
    }
}

// While the printer takes the document, row 23 says so: a printer that takes ten seconds to
// fail would otherwise look like a hang. The row is put back as it was afterwards.
void RecordedPrint::show_printing() {
    // finish calls this again after copy. Saving the row a second time would keep the notice
    // itself as the old contents.
    if (printing_shown_) return;
    for (int c = 0; c < printing_width; ++c) {
        kept_row_[static_cast<std::size_t>(c)] = p_.screen.cell(23, printing_col + c);
    }
    kept_cursor_row_ = p_.screen.cursor_row();
    kept_cursor_col_ = p_.screen.cursor_col();
    kept_cursor_shown_ = p_.screen.cursor_shown();
    kept_attribute_ = p_.screen.current_attribute();
    p_.text_colours();
    p_.write_at(23, printing_col, "Printing...");
    p_.keys.show_screen();
    printing_shown_ = true;
}

void RecordedPrint::hide_printing() {
    if (!printing_shown_) return;
    printing_shown_ = false;
    for (int c = 0; c < printing_width; ++c) {
        const Cell& cell = kept_row_[static_cast<std::size_t>(c)];
        select_attribute(p_.screen, cell.attr);
        p_.screen.put(23, printing_col + c, cell.ch);
    }
    // Restoring the cells has changed the selected colours, so the kept attribute is selected
    // again after the loop.
    select_attribute(p_.screen, kept_attribute_);
    p_.screen.locate(kept_cursor_row_, kept_cursor_col_);
    p_.screen.show_cursor(kept_cursor_shown_);
}

void RecordedPrint::finish() {
    if (copies_ == 0) return;
    // Ports that gather a job hand it over now.
    show_printing();
    try {
        // The pages of a multi-page document go into one file (for ports that keep files).
        if (p_.document.run.multi_page_run) p_.printer.port().continue_job();
        p_.printer.port().end_job();
    } catch (const BasicError& e) {
        hide_printing();
        note(PrintOutcome::printer_error, e.number);
        throw;
    }
    hide_printing();
    // The printer has the document: whatever the journal does now, this was a print.
    int failure = 0;
    bool written = note(PrintOutcome::printed, 0, in_series_, &failure);
    p_.journal_state.printed_note = printed_note(name_, p_.printer.port().destination(), 74);
    if (!written) {
        p_.journal_state.printed_note = "Printed " + name_ + "; the journal notes it later (error " +
                                        std::to_string(failure) + ")";
    }
}

bool RecordedPrint::note(PrintOutcome outcome, int error_number, bool later,
                         int* failure) noexcept {
    noted_ = true;
    try {
        JournalStore& store = journal_of(p_);
        if (reprint_id_ != 0) {
            store.note_reprint_outcome(reprint_id_, outcome, error_number);
        } else if (entry_ != 0) {
            store.note_outcome(entry_, printed_at_, outcome, error_number);
        } else {
            return true;
        }
        if (!later) store.write_noted_outcomes();
        return true;
    } catch (const BasicError& e) {
        if (failure) *failure = e.number;
        return false;
    } catch (const std::exception&) {
        if (failure) *failure = error_number::device_io_error;
        return false;
    }
}

void show_printed_note(Program& program) {
    show_note(program, 24, program.journal_state.printed_note);
}

}  // namespace quirva
