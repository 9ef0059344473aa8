/*
 * Runs the jobs on money owed against the journal: recording and voiding payments, listing
 * payments and open invoices, aging, and printing a statement of account. money_command rejects
 * option mixes that do not fit, opens one JournalStore and passes it to the job chosen. Jobs read
 * balances through a MoneyBook over that store, and a job that changes the store does so before it
 * reads the balance it prints. A wrong mix of options leaves as UsageError, a request that the
 * data or a value rules out as CommandFailure through refuse, and a BasicError from the journal is
 * turned into such a refusal at the end.
 */
#include "app/money_commands.hpp"

#include <algorithm>
#include <cmath>
#include <memory>
#include <ostream>
#include <stdexcept>

#include "addrcd/field_rules.hpp"
#include "addrcd/record_book.hpp"
#include "basic/calendar_date.hpp"
#include "basic/cp437.hpp"
#include "basic/numbers.hpp"
#include "core/setup_record.hpp"
#include "csv/csv_writer.hpp"
#include "journal/account_statement.hpp"
#include "journal/journal_reports.hpp"
#include "journal/journal_store.hpp"
#include "journal/money_owed.hpp"
#include "platform/error.hpp"
#include "platform/printer.hpp"
#include "printing/account_print.hpp"
#include "printing/document_name.hpp"

namespace quirva {

// Each row with a setter ties an option to its field in o, so o is taken by reference and filled
// later, as options are read. Rows with an empty help text are explained within the text of
// --payment. Options such as --customer, --from, --csv and --entry have no row here: the jobs read
// them from the JournalOptions inside MoneyContext.
std::vector<OptionRow> money_option_rows(MoneyOptions& o) {
    return {
        {"", "", take::nothing, "\nMoney owed on printed invoices (kept in JOURNAL.DB):", {}},
        {"--payment", "N", take::value,
         "record a payment on invoice number N: --amount 100.00\n"
         "[--date YYYY-MM-DD (default today)] [--note TEXT]\n"
         "[--entry ID when the number is on several pages]",
         set(o.payment), "--payment N --amount AMOUNT"},
        {"--amount", "AMOUNT", take::value, "", set(o.amount)},
        {"--date", "DATE", take::value, "", set(o.date)},
        {"--note", "TEXT", take::value, "", set(o.note)},
        {"--payments", "", take::nothing,
         "list the payments (--customer CODE, --from DATE, --to DATE\n"
         "by the day paid, --csv)",
         set(o.payments)},
        {"--void-payment", "ID", take::value,
         "take back payment ID (the first column of --payments); it is\n"
         "kept, marked voided",
         set(o.void_payment)},
        {"--open-items", "", take::nothing,
         "the invoices with something open, by customer (--customer\n"
         "CODE, --as-of DATE, --csv)",
         set(o.open_items)},
        {"--aging", "", take::nothing,
         "what each customer owes by days past the due date: current,\n"
         "1-30, 31-60, 61-90, over 90 (--as-of DATE, --csv)",
         set(o.aging)},
        {"--as-of", "DATE", take::value, "the day the balances are taken on (default today)",
         set(o.as_of)},
        {"--statement-of-account", "CODE", take::value,
         "print a statement of account for the customer CODE\n"
         "(--as-of DATE, --printer PRINTER)",
         set(o.statement_of_account)},
    };
}

namespace {

// Being noreturn lets callers test an optional, refuse when it is empty and dereference it on the
// next line without an else branch.
[[noreturn]] void refuse(const std::string& message) {
    throw CommandFailure{message};
}

// Trims first, then takes digits alone: " 007 " gives 7, while "0", "-3", "+5", "1.5" and a text
// of 13 digits give nothing. Callers turn the empty result into a refusal that quotes the text as
// typed.
std::optional<long> positive_number(const std::string& text) {
    std::string t = trimmed(text);
    if (t.empty() || t.size() > 12) return std::nullopt;
    // std::stol would read "12abc" as 12 and throw on a text without digits, so anything but
    // digits has to be turned away before the call.
    if (!std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    long n = std::stol(t);
    return n > 0 ? std::optional<long>(n) : std::nullopt;
}

// An absent option yields otherwise unchecked, so callers may pass "" for no limit or today's
// date. A given value must parse as an ISO date and is handed back as typed, which keeps it
// comparable as text with other ISO dates.
std::string iso_option(const std::optional<std::string>& value, const char* name,
                       const std::string& otherwise) {
    if (!value) return otherwise;
    if (!CalendarDate::from_iso(*value)) {
        refuse(std::string(name) + " needs a date as YYYY-MM-DD, such as 2027-01-15, not '" +
               *value + "'");
    }
    return *value;
}

// The clock's text starts with the date, so its first ten characters are YYYY-MM-DD.
std::string today_of(const Clock& clock) {
    return clock.now().substr(0, 10);
}

// The customer as named in messages: the code, or the name when the invoice carries no code.
std::string who(const std::string& code, const std::string& name) {
    return code.empty() ? name : code;
}

// The journal entry a payment is for: the current invoice of the number, or the entry named.
std::int64_t invoice_entry(const JournalStore& store, const MoneyOptions& o,
                           const JournalOptions& j) {
    // The dereference relies on money_command, which comes here only when --payment was given.
    auto number = positive_number(*o.payment);
    if (!number) refuse("--payment needs an invoice number, not '" + *o.payment + "'");
    std::vector<JournalSummary> found = store.find_number(*number);
    std::string n = std::to_string(*number);
    // The entry is looked for among the documents found under the number, not in the whole
    // journal, so a mistyped --entry cannot put the payment on a document with another number.
    if (j.entry) {
        auto id = positive_number(*j.entry);
        if (!id) refuse("--entry needs an entry number, not '" + *j.entry + "'");
        for (const auto& s : found) {
            if (s.id == *id) return s.id;
        }
        refuse("entry " + *j.entry + " is not a current document numbered " + n +
               " (see quirva --journal)");
    }
    // Other kinds may share the number. Leaving them out here means that one invoice and one
    // purchase order with number 500 still give a single choice.
    std::vector<JournalSummary> invoices;
    for (const auto& s : found) {
        if (s.kind == JournalKind::invoice) invoices.push_back(s);
    }
    // A purchase order under the number gets its own message, since "there is no invoice" alone
    // would puzzle someone who sees that number in the journal.
    if (invoices.empty()) {
        for (const auto& s : found) {
            if (s.kind == JournalKind::purchase_order) {
                refuse("number " + n + " is a purchase order: payments are for invoices");
            }
        }
        refuse("there is no invoice " + n + " in the journal");
    }
    if (invoices.size() > 1) {
        // The pages of a multi-page invoice, or an invoice printed again under its number.
        std::string ids;
        // Builds the choices for the message, such as "12 (printed ..., page 1), 15 (printed ...,
        // page 2)". The page is left out when it is 0, and the print time, cut to 16 characters,
        // tells apart entries without one.
        for (const auto& s : invoices) {
            ids += (ids.empty() ? "" : ", ") + std::to_string(s.id) + " (printed " +
                   s.printed_at.substr(0, 16) +
                   (s.page > 0 ? ", page " + std::to_string(s.page) : std::string()) + ")";
        }
        refuse("number " + n + " is on several invoice entries, each with its own total: " + ids +
               "; choose one with --entry ID");
    }
    return invoices.front().id;
}

// Works in a fixed order: find the invoice, let check_payment judge amount and date, store the
// payment, then read the balance again for the message. A refusal in the first two steps leaves
// the journal without a new payment.
int record_payment(JournalStore& store, const MoneyOptions& o, const MoneyContext& c,
                   std::ostream& out) {
    if (!o.amount) throw UsageError{"--payment needs --amount, such as --amount 100.00"};
    if (!store.exists()) refuse("the journal " + store.path_text() + " is empty: no invoice yet");
    std::int64_t entry_id = invoice_entry(store, o, c.journal);
    std::string today = today_of(c.clock);
    // check_payment gets amount and date as typed, with "" for a missing date and today beside it.
    // It answers with either a refusal text or the converted amount and day; those converted
    // values are what gets stored, not the option texts.
    PaymentCheck check = check_payment(store, entry_id, *o.amount, o.date.value_or(""), today);
    if (!check.refusal.empty()) refuse(check.refusal);
    Payment p;
    p.entry_id = entry_id;
    p.amount = check.amount;
    p.paid_on = check.paid_on;
    p.note = o.note ? trimmed(*o.note) : "";
    p.source = PaymentSource::entered;
    p.recorded_at = c.clock.now();
    std::int64_t id = store.add_payment(p);
    MoneyBook book(store);
    // Read after add_payment, so that the balance includes the new payment. The date passed is the
    // last one that ISO text with a four-digit year can hold, instead of today.
    auto item = book.item(entry_id, "9999-12-31");
    std::int64_t open = item ? item->balance : 0;
    out << "Payment of " << money_text(p.amount) << " on "
        << (item ? invoice_words(*item) : "the invoice") << " ("
        << (item ? who(item->customer_code, item->customer_name) : "")
        << "): " << (open > 0 ? money_text(open) + " still open" : std::string("paid in full"))
        << " (payment " << id << ")\n";
    return 0;
}

// Reads the payment before changing it, because the messages need its amount, customer and any
// earlier void time. The row is marked with the time of voiding rather than removed, so --payments
// goes on listing it.
int void_payment(JournalStore& store, const MoneyOptions& o, const MoneyContext& c,
                 std::ostream& out) {
    auto id = positive_number(*o.void_payment);
    if (!id) refuse("--void-payment needs a payment number, not '" + *o.void_payment + "'");
    MoneyBook book(store);
    auto row = book.payment(*id);
    if (!row) refuse("there is no payment " + *o.void_payment + " in the journal");
    if (!row->payment.voided_at.empty()) {
        refuse("payment " + *o.void_payment + " was voided already, at " + row->payment.voided_at);
    }
    // The store has the last word: if it reports that nothing was voided, the job refuses, even
    // though the row read above showed no void time.
    if (!store.void_payment(*id, c.clock.now())) {
        refuse("payment " + *o.void_payment + " was voided already");
    }
    // Looked up after the void, so the open amount already counts the payment as taken back. When
    // the invoice has no item, the message falls back on the number in the payment row, or "-" if
    // that is empty too.
    auto item = book.item(row->payment.entry_id, "9999-12-31");
    std::string number = row->number ? std::to_string(*row->number) : "-";
    out << "Payment " << *id << " of " << money_text(row->payment.amount) << " on "
        << (item ? invoice_words(*item) : "invoice " + number) << " ("
        << who(row->customer_code, row->customer_name) << ") voided";
    // An overpaid invoice has a negative balance; it is shown as zero open. With -500 left after
    // the void, the message gives the text for 0.
    if (item) out << ": " << money_text(std::max<std::int64_t>(item->balance, 0)) << " open";
    out << "\n";
    return 0;
}

// The default separator of CsvOptions stays in force unless one was given.
CsvOptions csv_options(const MoneyContext& c, bool decimal_comma) {
    CsvOptions options;
    if (c.separator) options.separator = *c.separator;
    options.decimal_comma = decimal_comma;
    return options;
}

// A missing number becomes an empty text, which leaves the CSV field or the table column blank.
std::string number_text(const std::optional<long>& n) {
    return n ? std::to_string(*n) : "";
}

// Fills with spaces but never cuts: padded("42", 6, true) puts four spaces before 42, and a text
// of the full width or more comes back unchanged. Callers therefore shorten names themselves to
// keep the columns in line.
std::string padded(std::string text, std::size_t width, bool right_aligned = false) {
    if (text.size() >= width) return text;
    std::string fill(width - text.size(), ' ');
    return right_aligned ? fill + text : text + fill;
}

int list_payments(const JournalStore& store, const MoneyContext& c, std::ostream& out) {
    PaymentFilter f;
    f.from = iso_option(c.journal.from, "--from", "");
    f.to = iso_option(c.journal.to, "--to", "");
    // Both are checked ISO dates, so comparing them as text compares them by day. Equal dates pass
    // and select a single day.
    if (!f.from.empty() && !f.to.empty() && f.from > f.to) {
        refuse("--from " + f.from + " is after --to " + f.to);
    }
    if (c.journal.customer) f.customer_code = trimmed(*c.journal.customer);
    std::vector<PaymentRow> rows = MoneyBook(store).payments(f);
    // The CSV carries its header even when there are no rows, so a program reading it gets the
    // same columns each time; the sentence for an empty list belongs to the table only.
    if (c.journal.csv) {
        CsvWriter csv(out, csv_options(c, c.journal.decimal_comma));
        csv.row({"id", "paid_on", "number", "customer_code", "customer_name", "amount", "source",
                 "note", "voided_at"});
        for (const auto& r : rows) {
            csv.row({CsvField::number(std::to_string(r.payment.id)), r.payment.paid_on,
                     CsvField::number(number_text(r.number)), r.customer_code, r.customer_name,
                     CsvField::money(cents_text(r.payment.amount)),
                     r.payment.source == PaymentSource::invoice ? "invoice" : "entered",
                     r.payment.note, r.payment.voided_at});
        }
        return 0;
    }
    if (rows.empty()) {
        out << "No payment in the journal"
            << (f.customer_code.empty() ? "" : " for " + f.customer_code) << ".\n";
        return 0;
    }
    out << "    ID  PAID ON     INVOICE  CODE          NAME                      AMOUNT  NOTE\n";
    std::int64_t sum = 0;
    // Voided payments are listed and counted but left out of the sum. With payments of 10000 and
    // 4000, the second voided, the last line speaks of 2 payments and the sum of 10000.
    for (const auto& r : rows) {
        std::string note =
            r.payment.source == PaymentSource::invoice ? "paid on the invoice" : r.payment.note;
        // The void time goes ahead of the note, as "VOIDED time; note", with the semicolon dropped
        // when there is no note.
        if (!r.payment.voided_at.empty()) {
            note = "VOIDED " + r.payment.voided_at + (note.empty() ? "" : "; " + note);
        } else {
            sum += r.payment.amount;
        }
        out << padded(std::to_string(r.payment.id), 6, true) << "  "
            << padded(r.payment.paid_on, 10) << "  " << padded(number_text(r.number), 7) << "  "
            << padded(r.customer_code, 12) << "  " << padded(r.customer_name.substr(0, 20), 20)
            << padded(money_text(r.payment.amount), 12, true) << "  " << note << "\n";
    }
    out << rows.size() << (rows.size() == 1 ? " payment" : " payments") << ", " << money_text(sum)
        << " not voided.\n";
    return 0;
}

// An empty code means all customers, both for the query and for the wording of the headings. The
// as-of day falls back on today, and the balances and days overdue come ready from the MoneyBook.
int open_items(const JournalStore& store, const MoneyOptions& o, const MoneyContext& c,
               std::ostream& out) {
    std::string as_of = iso_option(o.as_of, "--as-of", today_of(c.clock));
    std::string code = c.journal.customer ? trimmed(*c.journal.customer) : "";
    std::vector<OpenItem> items = MoneyBook(store).open_items(as_of, code);
    if (c.journal.csv) {
        CsvWriter csv(out, csv_options(c, c.journal.decimal_comma));
        csv.row({"number", "document_date", "due_date", "customer_code", "customer_name",
                 "total_due", "paid", "balance", "days_overdue"});
        for (const auto& i : items) {
            csv.row({CsvField::number(number_text(i.number)), i.document_date, i.due_date,
                     i.customer_code, i.customer_name, CsvField::money(cents_text(i.total_due)),
                     CsvField::money(cents_text(i.paid)), CsvField::money(cents_text(i.balance)),
                     CsvField::number(std::to_string(i.days_overdue))});
        }
        return 0;
    }
    if (items.empty()) {
        out << "Nothing is open" << (code.empty() ? "" : " for " + code) << " on " << as_of
            << ".\n";
        return 0;
    }
    out << "Open items on " << as_of << (code.empty() ? "" : " for " + code) << "\n"
        << "NUMBER  DATE        DUE DATE    CODE          NAME                 TOTAL DUE"
           "        PAID     BALANCE  DAYS\n";
    std::int64_t total = 0;
    for (const auto& i : items) {
        std::string n = number_text(i.number);
        // Pages of one invoice are separate items with their own totals, so the table tells them
        // apart as number/page: page 2 of invoice 1234 shows as 1234/2. Page 0 adds nothing.
        if (i.page > 0) n += "/" + std::to_string(i.page);
        out << padded(n, 6) << "  " << i.document_date << "  " << i.due_date << "  "
            << padded(i.customer_code, 12) << "  " << padded(i.customer_name.substr(0, 18), 18)
            << padded(money_text(i.total_due), 12, true) << padded(money_text(i.paid), 12, true)
            << padded(money_text(i.balance), 12, true)
            << padded(std::to_string(i.days_overdue), 6, true) << "\n";
        total += i.balance;
    }
    out << items.size() << (items.size() == 1 ? " invoice" : " invoices") << " open, "
        << money_text(total) << " in all.\n";
    return 0;
}

// MoneyBook has already sorted the amounts into the columns by days past due; this only lays out
// one row for each customer, as CSV or as a table.
int aging(const JournalStore& store, const MoneyOptions& o, const MoneyContext& c,
          std::ostream& out) {
    std::string as_of = iso_option(o.as_of, "--as-of", today_of(c.clock));
    std::vector<AgingRow> rows = MoneyBook(store).aging(as_of);
    if (c.journal.csv) {
        CsvWriter csv(out, csv_options(c, c.journal.decimal_comma));
        csv.row({"customer_code", "customer_name", "current", "days_1_30", "days_31_60",
                 "days_61_90", "over_90", "balance"});
        for (const auto& r : rows) {
            csv.row({r.customer_code, r.customer_name, CsvField::money(cents_text(r.current)),
                     CsvField::money(cents_text(r.days_1_30)),
                     CsvField::money(cents_text(r.days_31_60)),
                     CsvField::money(cents_text(r.days_61_90)),
                     CsvField::money(cents_text(r.over_90)),
                     CsvField::money(cents_text(r.balance))});
        }
        return 0;
    }
    if (rows.empty()) {
        out << "Nothing is open on " << as_of << ".\n";
        return 0;
    }
    // The heading is spaced by hand to match the widths given to padded below: 12 and 18 for code
    // and name, 11 for each column of days, 12 for the balance. A change to one needs the same
    // change to the other.
    out << "Aging on " << as_of << ", by days past the due date\n"
        << "CODE          NAME                    CURRENT     1-30      31-60      61-90"
           "    OVER 90     BALANCE\n";
    for (const auto& r : rows) {
        out << padded(r.customer_code, 12) << "  " << padded(r.customer_name.substr(0, 18), 18)
            << padded(money_text(r.current), 11, true) << padded(money_text(r.days_1_30), 11, true)
            << padded(money_text(r.days_31_60), 11, true)
            << padded(money_text(r.days_61_90), 11, true) << padded(money_text(r.over_90), 11, true)
            << padded(money_text(r.balance), 12, true) << "\n";
    }
    return 0;
}

// Record fields are stored padded and in code page 437, so the padding goes first and the rest is
// then converted for output.
std::string utf8_of(std::string_view stored) {
    return cp437_to_utf8(addrcd::trim_padding(stored));
}

// Only a to z change, by the distance of 32 between ASCII cases. Other code page 437 bytes stay as
// they are, whatever the locale.
std::string upper(std::string text) {
    for (char& ch : text) {
        if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 32);
    }
    return text;
}

// The customer's address: from its record (the record file and number of its newest
// invoice, else a record of that file with its code), else as printed on that invoice.
std::vector<std::string> customer_address(const Path& dir, const JournalEntry& newest,
                                          const std::string& code) {
    if (!newest.record_file.empty() && addrcd::record_file_number(newest.record_file)) {
        try {
            DataDirectory data(dir);
            addrcd::RecordBook book = addrcd::RecordBook::load(data, newest.record_file);
            auto cp437_code = utf8_to_cp437(code);
            long number = 0;
            // The record number saved with the invoice counts only if that record still has the
            // customer's code, compared without regard to case. The record may have been given to
            // someone else since, and the statement would then carry a stranger's address.
            if (newest.record_number > 0 &&
                upper(addrcd::trim_padding(book.record(newest.record_number).code)) ==
                    upper(cp437_code.value_or(""))) {
                number = newest.record_number;
            } else if (cp437_code) {
                // The saved number did not fit, so the first record with the code is taken. A code
                // that cannot be written in code page 437 skips this search, and number stays 0,
                // meaning no record.
                auto numbers = book.numbers_with_code(*cp437_code);
                if (!numbers.empty()) number = numbers.front();
            }
            if (number > 0) {
                AddressRecord r = book.record(number);
                std::vector<std::string> lines;
                for (const std::string* f : {&r.name, &r.addr, &r.city, &r.opt}) {
                    std::string line = utf8_of(*f);
                    if (!line.empty()) lines.push_back(line);
                }
                std::string zip = utf8_of(r.zip);
                // The digits after the fifth are joined with a hyphen only when they amount to
                // something: "123456789" becomes "12345-6789", while "123450000" becomes "12345".
                if (zip.size() > 5 && numeric_value(zip.substr(5)) >= 1) {
                    zip = zip.substr(0, 5) + "-" + zip.substr(5);
                } else {
                    zip = zip.substr(0, 5);
                }
                // The zip goes at the end of the last line that was not blank, which is the city
                // line unless the optional line after it is filled.
                if (!zip.empty() && !lines.empty()) lines.back() += " " + zip;
                return lines;
            }
        } catch (const BasicError&) {
            // The record file cannot be read: the address as printed serves.
        }
    }
    // Also reached when the file could be read but no record in it matched the code.
    return newest.address_lines;
}

// An empty specification means the default printer of the data directory. Failures to make the
// port become a UsageError that names the specification, as the cause is normally the --printer
// text.
std::unique_ptr<PrinterPort> printer_for(const Path& dir, const MoneyContext& c) {
    try {
        if (c.printer_spec.empty()) return make_default_printer_port(dir.string());
        return make_printer_port(c.printer_spec);
    } catch (const std::exception& e) {
        throw UsageError{"printer '" + c.printer_spec + "': " + e.what()};
    }
}

// Gathers and lays out the whole statement first, then opens the printer, records the document in
// the journal and sends it. Failures before the record step leave no journal entry; later ones
// leave an entry whose outcome tells what happened.
int statement_of_account(const Path& dir, JournalStore& store, const MoneyOptions& o,
                         const MoneyContext& c, std::ostream& out) {
    std::string code = trimmed(*o.statement_of_account);
    if (code.empty()) refuse("--statement-of-account needs a customer code");
    std::string as_of = iso_option(o.as_of, "--as-of", today_of(c.clock));
    JournalFilter f;
    f.kind = JournalKind::invoice;
    f.customer_code = code;
    // One row is enough: this invoice supplies the customer's code, name, address and record
    // reference for the statement.
    std::vector<JournalSummary> newest = store.list(f, 0, 1);
    if (newest.empty()) refuse("there is no invoice for the customer " + code + " in the journal");
    auto entry = store.entry(newest.front().id);
    AccountStatement s = account_statement(store, entry->customer_code, as_of);
    // From here on the code is the one stored with the invoice, not the text typed on the command
    // line.
    s.customer_code = entry->customer_code;
    if (s.customer_name.empty()) s.customer_name = entry->customer_name;
    s.customer_address = customer_address(dir, *entry, entry->customer_code);
    SetupRecord setup;
    try {
        load_setup(setup, DataDirectory(dir));
    } catch (const BasicError&) {
        // No setup: the statement goes without the return address, as documents do.
        setup.print_return_address = "N";
    }
    // Anything but N or n, a blank included, prints the return address. Lines that are empty after
    // trimming are left out.
    if (setup.print_return_address != "N" && setup.print_return_address != "n") {
        for (const std::string* line : {&setup.return_name, &setup.return_street,
                                        &setup.return_city_state_zip, &setup.return_line4}) {
            std::string text = cp437_to_utf8(trimmed(*line));
            if (!text.empty()) s.return_address.push_back(text);
        }
    }
    AccountPrintSettings settings;
    settings.laser = setup.laser_printer == "Y";
    settings.line_feeds = numeric_value(setup.document_line_feeds);
    double margin = numeric_value(setup.left_margin);
    // A margin below 1, which includes an empty setting read as 0, becomes 5, and a large one is
    // held at 40: 0 gives 5, 12 gives 12, 60 gives 40.
    settings.margin = margin < 1 ? 5 : static_cast<int>(std::fmin(whole_number(margin), 40));
    std::string bytes = account_statement_bytes(s, settings);

    std::unique_ptr<PrinterPort> port = printer_for(dir, c);
    JournalEntry e;
    e.kind = JournalKind::account;
    e.date_text = as_of;
    e.printed_at = c.clock.now();
    e.customer_code = s.customer_code;
    e.customer_name = s.customer_name;
    e.address_lines = s.customer_address;
    e.record_file = entry->record_file;
    e.record_number = entry->record_number;
    e.total_due = s.balance;
    e.printer = port->describe();
    e.bytes = bytes;
    // Recorded before a byte is sent, so that a failed print still leaves a trace. The id is kept
    // to set the outcome afterwards.
    std::int64_t id = store.record(e);
    std::string name = document_name(JournalKind::account, std::nullopt, s.customer_code, as_of);
    try {
        port->name_job(name);
        // A port that takes typeset pages gets one in addition to the plain bytes, which are sent
        // in either case. The page uses the print time of the journal entry, so the two agree.
        if (port->takes_typeset_pages()) {
            port->add_typeset_page(
                account_typeset_page(s, setup, DataDirectory(dir), e.printed_at));
        }
        send_watched(*port, bytes);
        port->end_job();
    } catch (const BasicError& failure) {
        // A second failure while noting the outcome is swallowed on purpose: the user needs to
        // hear of the printer error, which the refusal below reports.
        try {
            store.set_outcome(id, PrintOutcome::printer_error, failure.number);
        } catch (const BasicError&) {
        }
        refuse(name + " was not printed: error " + std::to_string(failure.number) + " " +
               failure.detail);
    }
    // Kept outside the try above, so that a journal error here is not taken for a printer error;
    // it goes up to money_command, which reports it as trouble with the journal.
    store.set_outcome(id, PrintOutcome::printed);
    out << "Printed " << name << " to " << port->destination() << ": " << money_text(s.balance)
        << " due\n";
    return 0;
}

}  // namespace

// The option checks come before the store is opened, so a wrong command line touches no data. The
// order of the checks decides which message appears when several things are wrong at once.
int money_command(const Path& dir, const MoneyOptions& o, const MoneyContext& c,
                  std::ostream& out) {
    const JournalOptions& j = c.journal;
    // Counts the jobs asked for: --payments with --aging gives 2 and is refused below, while
    // --amount alone gives 0 and gets the hint about what it belongs to.
    int jobs = (o.payment ? 1 : 0) + (o.payments ? 1 : 0) + (o.void_payment ? 1 : 0) +
               (o.open_items ? 1 : 0) + (o.aging ? 1 : 0) + (o.statement_of_account ? 1 : 0);
    if (jobs == 0) {
        throw UsageError{
            "--amount, --date, --note and --as-of go with --payment, "
            "--open-items, --aging or --statement-of-account"};
    }
    if (jobs > 1 || j.journal || j.tax_summary || j.reprint || j.lines) {
        throw UsageError{
            "--payment, --payments, --void-payment, --open-items, --aging and "
            "--statement-of-account go alone, one at a time"};
    }
    if ((o.amount || o.date || o.note) && !o.payment) {
        throw UsageError{"--amount, --date and --note go with --payment"};
    }
    if (j.entry && !o.payment) throw UsageError{"--entry goes with --payment here"};
    if (o.as_of && !(o.open_items || o.aging || o.statement_of_account)) {
        throw UsageError{"--as-of goes with --open-items, --aging or --statement-of-account"};
    }
    if (j.csv && !(o.payments || o.open_items || o.aging)) {
        throw UsageError{"--csv goes with --payments, --open-items or --aging"};
    }
    if ((c.separator || j.decimal_comma) && !j.csv) {
        throw UsageError{"--separator and --decimal-comma go with --csv"};
    }
    if (j.customer && !(o.payments || o.open_items)) {
        throw UsageError{"--customer goes with --payments or --open-items"};
    }
    if ((j.from || j.to) && !o.payments) throw UsageError{"--from and --to go with --payments"};
    if (j.kind || j.by) throw UsageError{"--kind and --by do not go with the jobs on money owed"};
    // A code of blanks would reach the listings as an empty text, which they treat as no customer
    // at all, so it is refused here instead of listing everyone.
    if (j.customer && trimmed(*j.customer).empty()) refuse("--customer needs a customer code");

    JournalStore store(dir);
    int status = 0;
    try {
        if (o.payment) {
            status = record_payment(store, o, c, out);
        } else if (o.void_payment) {
            status = void_payment(store, o, c, out);
        } else if (o.payments) {
            status = list_payments(store, c, out);
        } else if (o.open_items) {
            status = open_items(store, o, c, out);
        } else if (o.aging) {
            status = aging(store, o, c, out);
        } else {
            // Reached only for --statement-of-account, since exactly one job is set by now and the
            // others were tested above. A new job needs its own branch before this one, besides
            // its place in the count.
            status = statement_of_account(dir, store, o, c, out);
        }
    } catch (const BasicError& e) {
        refuse("cannot use the journal " + store.path_text() + ": error " +
               std::to_string(e.number) + " " + e.detail);
    }
    // Buffered output may fail only when it is written out, so the stream is flushed before it is
    // tested. By then the job is done: a payment recorded above stays in the journal even if its
    // message could not be written.
    out.flush();
    if (!out) refuse("cannot write to standard output (a full disk?)");
    return status;
}

}  // namespace quirva
