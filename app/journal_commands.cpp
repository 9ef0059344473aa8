#include "app/journal_commands.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <vector>

#include "addrcd/record_csv.hpp"
#include "basic/numbers.hpp"
#include "core/setup_record.hpp"
#include "platform/clock.hpp"
#include "platform/database/journal_store.hpp"
#include "platform/error.hpp"
#include "platform/printer.hpp"
#include "printing/document_name.hpp"
#include "printing/typeset_entry.hpp"

namespace quirva {

const char* const journal_usage =
    "\n"
    "The journal of printed documents (JOURNAL.DB in the data directory):\n"
    "  --journal          list the documents, newest first\n"
    "  --journal --csv    the same as CSV, one row a document\n"
    "  --journal --lines --csv\n"
    "                     CSV with one row a line item\n"
    "  --tax-summary      taxable sales, tax collected and totals per tax rate (--csv too)\n"
    "    filters:  --from DATE, --to DATE (YYYY-MM-DD, the day of printing),\n"
    "              --kind invoice|statement|po, --customer CODE\n"
    "  --reprint N        send document number N again, byte for byte, to the printer\n"
    "                     (--printer SPEC; --kind when kinds share the number)\n"
    "  --entry ID         the same for the journal entry ID (the first column of --journal)\n";

bool take_journal_option(JournalOptions& o, const std::string& arg,
                         const std::function<std::string()>& value) {
    if (arg == "--journal") {
        o.journal = true;
    } else if (arg == "--csv") {
        o.csv = true;
    } else if (arg == "--lines") {
        o.lines = true;
    } else if (arg == "--tax-summary") {
        o.tax_summary = true;
    } else if (arg == "--from") {
        o.from = value();
    } else if (arg == "--to") {
        o.to = value();
    } else if (arg == "--kind") {
        o.kind = value();
    } else if (arg == "--customer") {
        o.customer = value();
    } else if (arg == "--reprint") {
        o.reprint = value();
    } else if (arg == "--entry") {
        o.entry = value();
    } else {
        return false;
    }
    return true;
}

bool is_iso_date(const std::string& t) {
    if (t.size() != 10 || t[4] != '-' || t[7] != '-') return false;
    for (std::size_t i : {0, 1, 2, 3, 5, 6, 8, 9}) {
        if (t[i] < '0' || t[i] > '9') return false;
    }
    int year = std::stoi(t.substr(0, 4));
    int month = std::stoi(t.substr(5, 2));
    int day = std::stoi(t.substr(8, 2));
    if (month < 1 || month > 12 || day < 1) return false;
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    int last = days[month - 1] + (month == 2 && leap ? 1 : 0);
    return day <= last;
}

namespace {

// Whole cents as a plain decimal: -1234.5 dollars is "-1234.50".
std::string cents_text(std::int64_t cents) {
    std::string sign = cents < 0 ? "-" : "";
    std::uint64_t a =
        cents < 0 ? 0 - static_cast<std::uint64_t>(cents) : static_cast<std::uint64_t>(cents);
    std::string frac = std::to_string(a % 100);
    if (frac.size() < 2) frac = "0" + frac;
    return sign + std::to_string(a / 100) + "." + frac;
}

// The same with commas between groups of three, for the listings.
std::string money_text(std::int64_t cents) {
    std::string plain = cents_text(cents);
    std::size_t start = plain[0] == '-' ? 1 : 0;
    std::size_t point = plain.find('.');
    for (std::size_t i = point; i > start + 3; i -= 3) plain.insert(i - 3, ",");
    return plain;
}

// A double in its shortest exact form: 0.0725, 0.1, 0.
std::string decimal_text(double value) {
    char buffer[64];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

// A rate as a percentage for people: 0.0725 is "7.25%".
std::string percent_text(double rate) {
    char buffer[64];
    auto result =
        std::to_chars(buffer, buffer + sizeof buffer, rate * 100, std::chars_format::fixed, 4);
    std::string s(buffer, result.ptr);
    while (!s.empty() && s.back() == '0') s.pop_back();
    if (!s.empty() && s.back() == '.') s.pop_back();
    return s + "%";
}

// An amount typed on a line (a unit price, an extension) as printed: rounded to cents.
std::string typed_amount(const std::string& text) {
    double value = numeric_value(text);
    if (value == 0) return "";
    return cents_text(static_cast<std::int64_t>(std::llround(round_to_cents(value) * 100)));
}

std::string trimmed(std::string_view text) {
    std::size_t a = text.find_first_not_of(' ');
    if (a == std::string_view::npos) return "";
    std::size_t b = text.find_last_not_of(' ');
    return std::string(text.substr(a, b - a + 1));
}

// Characters of UTF-8 text, for lining up columns.
std::size_t width_of(std::string_view text) {
    return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

std::string column(std::string_view text, std::size_t width, bool right = false) {
    // Cut by characters, never inside one.
    std::string cut;
    std::size_t shown = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        bool starts = (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80;
        if (starts && shown == width) break;
        if (starts) ++shown;
        cut += text[i];
    }
    std::string pad(width - width_of(cut), ' ');
    return right ? pad + cut : cut + pad;
}

std::string number_column(const JournalSummary& s) {
    std::string n = s.number ? std::to_string(*s.number) : "";
    if (s.page_count > 0) n += " " + std::to_string(s.page) + "/" + std::to_string(s.page_count);
    return n;
}

std::string outcome_text(PrintOutcome outcome, int error) {
    std::string t = print_outcome_word(outcome);
    if (outcome == PrintOutcome::printer_error && error != 0) t += " " + std::to_string(error);
    return t;
}

std::string csv_row(const std::vector<std::string>& fields) {
    std::string row;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i > 0) row += ',';
        row += addrcd::csv_field(fields[i]);
    }
    return row + "\r\n";
}

std::string address_line(const JournalEntry& e, std::size_t i) {
    return i < e.address_lines.size() ? trimmed(e.address_lines[i]) : "";
}

std::vector<std::string> document_fields(const JournalEntry& e) {
    return {std::to_string(e.id),
            e.number ? std::to_string(*e.number) : "",
            journal_kind_word(e.kind),
            trimmed(e.date_text),
            e.printed_at,
            e.record_file,
            e.record_number ? std::to_string(e.record_number) : "",
            trimmed(e.customer_code),
            trimmed(e.customer_name),
            address_line(e, 0),
            address_line(e, 1),
            address_line(e, 2),
            address_line(e, 3),
            trimmed(e.ship_to),
            trimmed(e.terms),
            cents_text(e.sub_total),
            decimal_text(e.discount_percent),
            cents_text(e.discount),
            decimal_text(e.tax_rate),
            cents_text(e.taxable_total),
            cents_text(e.sales_tax),
            cents_text(e.ship_hand),
            cents_text(e.amount_paid),
            cents_text(e.total_due),
            trimmed(e.message),
            std::to_string(e.page),
            std::to_string(e.page_count),
            std::to_string(e.copies),
            e.printer,
            print_outcome_word(e.outcome),
            std::to_string(e.error_number),
            std::to_string(e.reprints)};
}

const char* const document_header =
    "id,number,kind,date,printed_at,record_file,record_number,customer_code,customer_name,"
    "address_1,address_2,address_3,address_4,ship_to,terms,sub_total,discount_percent,"
    "discount,tax_rate,taxable_total,sales_tax,ship_hand,amount_paid,total_due,message,page,"
    "page_count,copies,printer,outcome,error_number,reprints\r\n";

const char* const line_header =
    "id,number,kind,date,printed_at,customer_code,customer_name,page,slot,qty,description,"
    "unit_price,tax,extension\r\n";

struct Fail {
    int status;
    std::string message;
};

JournalFilter filter_of(const JournalOptions& o) {
    JournalFilter f;
    for (auto [value, name] : {std::pair{&o.from, "--from"}, std::pair{&o.to, "--to"}}) {
        if (*value && !is_iso_date(**value)) {
            throw Fail{1, std::string(name) +
                              " needs a date as YYYY-MM-DD, such as 2026-12-20, "
                              "not '" +
                              **value + "'"};
        }
    }
    if (o.from) f.from = *o.from;
    if (o.to) f.to = *o.to;
    if (o.from && o.to && *o.from > *o.to) {
        throw Fail{1, "--from " + *o.from + " is after --to " + *o.to};
    }
    if (o.kind) {
        f.kind = journal_kind_from_word(*o.kind);
        if (!f.kind) {
            throw Fail{1, "--kind needs invoice, statement or po, not '" + *o.kind + "'"};
        }
    }
    if (o.customer) {
        f.customer_code = trimmed(*o.customer);
        if (f.customer_code.empty()) throw Fail{1, "--customer needs a customer code"};
    }
    return f;
}

// "" when the filter asks for nothing in particular, else " matching ...".
std::string filter_words(const JournalFilter& f) {
    std::string w;
    if (!f.from.empty()) w += " from " + f.from;
    if (!f.to.empty()) w += " to " + f.to;
    if (f.kind) w += std::string(" of kind ") + journal_kind_word(*f.kind);
    if (!f.customer_code.empty()) w += " for customer " + f.customer_code;
    return w;
}

void require_documents(const JournalStore& store, const JournalFilter& f) {
    if (!store.exists() || store.count() == 0) {
        throw Fail{1, "the journal " + store.path().string() +
                          " is empty: no document has been printed yet"};
    }
    if (store.count(f) == 0) throw Fail{1, "no document in the journal" + filter_words(f)};
}

void list_documents(const JournalStore& store, const JournalFilter& f, std::ostream& out) {
    out << column("ID", 7, true) << "  " << column("NUMBER", 10) << column("PRINTED", 18)
        << column("DATE", 12) << column("KIND", 11) << column("CODE", 14) << column("NAME", 26)
        << column("TOTAL DUE", 13, true) << "\n";
    long total = 0;
    store.for_each_summary(f, [&](const JournalSummary& s) {
        ++total;
        out << column(std::to_string(s.id), 7, true) << "  " << column(number_column(s), 10)
            << column(s.printed_at.substr(0, 16), 18) << column(trimmed(s.date_text), 12)
            << column(journal_kind_word(s.kind), 11) << column(trimmed(s.customer_code), 14)
            << column(trimmed(s.customer_name), 26) << column(money_text(s.total_due), 13, true);
        if (s.outcome != PrintOutcome::printed) {
            out << "  (" << outcome_text(s.outcome, s.error_number) << ")";
        }
        out << "\n";
    });
    out << total << (total == 1 ? " document" : " documents") << filter_words(f) << ".\n";
}

void documents_csv(const JournalStore& store, const JournalFilter& f, std::ostream& out) {
    out << document_header;
    store.for_each(f, [&](const JournalEntry& e) { out << csv_row(document_fields(e)); });
}

void lines_csv(const JournalStore& store, const JournalFilter& f, std::ostream& out) {
    out << line_header;
    store.for_each(f, [&](const JournalEntry& e) {
        for (const auto& l : e.lines) {
            out << csv_row({std::to_string(e.id), e.number ? std::to_string(*e.number) : "",
                            journal_kind_word(e.kind), trimmed(e.date_text), e.printed_at,
                            trimmed(e.customer_code), trimmed(e.customer_name),
                            std::to_string(e.page), std::to_string(l.slot), trimmed(l.qty),
                            trimmed(l.description), typed_amount(l.unit_price),
                            l.tax_flag.empty() ? "" : "Tx", typed_amount(l.extension)});
        }
    });
}

void tax_summary(const JournalStore& store, const JournalFilter& f, bool csv, std::ostream& out) {
    std::vector<TaxSummaryRow> rows = store.tax_summary(f);
    if (rows.empty()) throw Fail{1, "no invoice or statement in the journal" + filter_words(f)};
    TaxSummaryRow all;
    for (const auto& r : rows) {
        all.documents += r.documents;
        all.sub_total += r.sub_total;
        all.discount += r.discount;
        all.taxable_total += r.taxable_total;
        all.sales_tax += r.sales_tax;
        all.ship_hand += r.ship_hand;
        all.amount_paid += r.amount_paid;
        all.total_due += r.total_due;
    }
    if (csv) {
        out << "tax_rate,documents,sub_total,discount,sales,taxable_sales,tax_collected,"
               "ship_hand,amount_paid,total_due\r\n";
        auto row = [&](const std::string& rate, const TaxSummaryRow& r) {
            out << csv_row({rate, std::to_string(r.documents), cents_text(r.sub_total),
                            cents_text(r.discount), cents_text(r.sub_total - r.discount),
                            cents_text(r.taxable_total), cents_text(r.sales_tax),
                            cents_text(r.ship_hand), cents_text(r.amount_paid),
                            cents_text(r.total_due)});
        };
        for (const auto& r : rows) row(decimal_text(r.tax_rate), r);
        row("all", all);
        return;
    }
    out << "Tax summary of "
        << (f.kind ? std::string(journal_kind_word(*f.kind)) + " documents"
                   : std::string("invoices and statements"))
        << filter_words(f) << "\n";
    out << column("TAX RATE", 10) << column("DOCUMENTS", 10, true) << column("SALES", 14, true)
        << column("TAXABLE", 14, true) << column("TAX", 12, true) << column("SHIPPING", 12, true)
        << column("TOTAL DUE", 14, true) << "\n";
    auto row = [&](const std::string& rate, const TaxSummaryRow& r) {
        out << column(rate, 10) << column(std::to_string(r.documents), 10, true)
            << column(money_text(r.sub_total - r.discount), 14, true)
            << column(money_text(r.taxable_total), 14, true)
            << column(money_text(r.sales_tax), 12, true)
            << column(money_text(r.ship_hand), 12, true)
            << column(money_text(r.total_due), 14, true) << "\n";
    };
    for (const auto& r : rows) row(percent_text(r.tax_rate), r);
    row("all", all);
    out << "SALES is the sub total less discounts; TAXABLE the part of it that carries tax.\n";
}

std::optional<long> positive_number(const std::string& text) {
    if (text.empty() || text.size() > 12) return std::nullopt;
    if (!std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    long n = std::stol(text);
    return n > 0 ? std::optional<long>(n) : std::nullopt;
}

// The entries a reprint sends, in page order.
std::vector<JournalEntry> entries_to_reprint(const JournalStore& store, const JournalOptions& o) {
    std::vector<JournalEntry> out;
    if (o.entry) {
        auto id = positive_number(*o.entry);
        if (!id) throw Fail{1, "--entry needs an entry number, not '" + *o.entry + "'"};
        auto e = store.entry(*id);
        if (!e) throw Fail{1, "no entry " + *o.entry + " in the journal"};
        out.push_back(*e);
        return out;
    }
    auto number = positive_number(*o.reprint);
    if (!number) throw Fail{1, "--reprint needs a document number, not '" + *o.reprint + "'"};
    std::optional<JournalKind> kind;
    if (o.kind) {
        kind = journal_kind_from_word(*o.kind);
        if (!kind) throw Fail{1, "--kind needs invoice, statement or po, not '" + *o.kind + "'"};
    }
    std::map<JournalKind, std::vector<JournalSummary>> by_kind;
    for (const auto& s : store.find_number(*number)) {
        if (!kind || s.kind == *kind) by_kind[s.kind].push_back(s);
    }
    if (by_kind.empty()) {
        throw Fail{1, "no document number " + *o.reprint + " in the journal" +
                          (kind ? std::string(" of kind ") + journal_kind_word(*kind) : "")};
    }
    if (by_kind.size() > 1) {
        throw Fail{1, "number " + *o.reprint +
                          " belongs to documents of several kinds: add --kind invoice or po"};
    }
    auto& pages = by_kind.begin()->second;
    std::sort(pages.begin(), pages.end(),
              [](const JournalSummary& a, const JournalSummary& b) { return a.page < b.page; });
    for (const auto& s : pages) out.push_back(*store.entry(s.id));
    return out;
}

// The typeset pages of a reprint take the letterhead of the setup as it is now.
std::vector<TypesetPage> typeset_pages(const std::filesystem::path& dir,
                                       const std::vector<JournalEntry>& entries) {
    DataDirectory data(dir);
    SetupRecord setup;
    try {
        load_setup(setup, data);
    } catch (const BasicError&) {
        setup = SetupRecord{};  // no letterhead
    }
    std::vector<TypesetPage> pages;
    for (const auto& e : entries) pages.push_back(typeset_page_for(e, setup, data));
    return pages;
}

int reprint(JournalStore& store, const std::filesystem::path& dir, const JournalOptions& o,
            const std::string& printer_spec, std::ostream& out, std::ostream& err) {
    if (o.reprint && o.entry) throw Fail{2, "--reprint N and --entry ID: give one of them"};
    std::vector<JournalEntry> entries = entries_to_reprint(store, o);
    std::unique_ptr<PrinterPort> port;
    try {
        port = make_printer_port(printer_spec);
    } catch (const std::exception& e) {
        throw Fail{2, "printer '" + printer_spec + "': " + e.what()};
    }
    const JournalEntry& first = entries.front();
    std::string name = document_name(first.kind, first.number, first.customer_code,
                                     first.printed_at.substr(0, 10));
    std::string now = SystemClock().now();
    std::vector<std::int64_t> reprint_ids;
    try {
        for (const auto& e : entries) {
            reprint_ids.push_back(store.record_reprint(e.id, now, port->describe(), 1));
        }
    } catch (const BasicError& e) {
        // A journal on a medium that cannot be written still gives its documents again.
        err << "quirva: the reprint is not noted in the journal: error " << e.number << " "
            << e.detail << "\n";
        reprint_ids.clear();
    }
    auto note = [&](PrintOutcome outcome, int number) {
        for (auto id : reprint_ids) {
            try {
                store.set_reprint_outcome(id, outcome, number);
            } catch (const BasicError&) {
            }
        }
    };
    try {
        port->name_job(name);
        if (port->takes_typeset_pages()) {
            for (const auto& page : typeset_pages(dir, entries)) port->add_typeset_page(page);
        }
        for (const auto& e : entries) port->send_bytes(e.bytes);
        port->end_job();
    } catch (const BasicError& e) {
        note(PrintOutcome::printer_error, e.number);
        err << "quirva: " << name << " was not printed: error " << e.number << " " << e.detail
            << "\n";
        return 1;
    }
    note(PrintOutcome::printed, 0);
    out << "Printed " << name << " to " << port->destination() << " (" << port->describe() << ")\n";
    return 0;
}

}  // namespace

int journal_command(const std::filesystem::path& dir, const JournalOptions& o,
                    const std::string& printer_spec, std::ostream& out, std::ostream& err) {
    JournalStore store(dir);
    try {
        if (o.reprint || o.entry) {
            if (o.journal || o.tax_summary || o.csv || o.lines) {
                throw Fail{2, "--reprint and --entry do not go with --journal or --tax-summary"};
            }
            return reprint(store, dir, o, printer_spec, out, err);
        }
        if (o.journal && o.tax_summary) {
            throw Fail{2, "--journal and --tax-summary: give one of them"};
        }
        if (!o.journal && !o.tax_summary) {
            throw Fail{2, "--csv, --lines and the filters go with --journal or --tax-summary"};
        }
        if (o.lines && (!o.journal || !o.csv)) throw Fail{2, "--lines goes with --journal --csv"};
        JournalFilter f = filter_of(o);
        require_documents(store, f);
        if (o.tax_summary) {
            tax_summary(store, f, o.csv, out);
        } else if (o.lines) {
            lines_csv(store, f, out);
        } else if (o.csv) {
            documents_csv(store, f, out);
        } else {
            list_documents(store, f, out);
        }
        out.flush();
        if (!out) {
            err << "quirva: cannot write to standard output (a full disk?)\n";
            return 1;
        }
        return 0;
    } catch (const Fail& f) {
        err << "quirva: " << f.message << "\n";
        if (f.status == 2) err << "Try 'quirva --help'.\n";
        return f.status;
    } catch (const BasicError& e) {
        err << "quirva: cannot use the journal " << store.path().string() << ": error " << e.number
            << " " << e.detail << "\n";
        return 1;
    }
}

}  // namespace quirva
