#include "journal/journal_reports.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <ostream>

#include "basic/numbers.hpp"

namespace quirva {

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
static std::string decimal_text(double value) {
    char buffer[64];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

// A rate as a percentage for people: 0.0725 is "7.25%".
static std::string percent_text(double rate) {
    char buffer[64];
    auto result =
        std::to_chars(buffer, buffer + sizeof buffer, rate * 100, std::chars_format::fixed, 4);
    std::string s(buffer, result.ptr);
    while (!s.empty() && s.back() == '0') s.pop_back();
    if (!s.empty() && s.back() == '.') s.pop_back();
    return s + "%";
}

// An amount typed on a line (a unit price, an extension) as printed: rounded to cents.
static std::string typed_amount(const std::string& text) {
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
static std::size_t width_of(std::string_view text) {
    return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

static std::string column(std::string_view text, std::size_t width, bool right = false) {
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

static std::string number_column(const JournalSummary& s) {
    std::string n = s.number ? std::to_string(*s.number) : "";
    if (s.page_count > 0) n += " " + std::to_string(s.page) + "/" + std::to_string(s.page_count);
    return n;
}

static std::string outcome_text(PrintOutcome outcome, int error) {
    std::string t = print_outcome_word(outcome);
    if (outcome == PrintOutcome::printer_error && error != 0) t += " " + std::to_string(error);
    return t;
}

static std::string address_line(const JournalEntry& e, std::size_t i) {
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

const std::vector<std::string>& document_columns() {
    static const std::vector<std::string> names = {
        "id",           "number",           "kind",          "date",          "printed_at",
        "record_file",  "record_number",    "customer_code", "customer_name", "address_1",
        "address_2",    "address_3",        "address_4",     "ship_to",       "terms",
        "sub_total",    "discount_percent", "discount",      "tax_rate",      "taxable_total",
        "sales_tax",    "ship_hand",        "amount_paid",   "total_due",     "message",
        "page",         "page_count",       "copies",        "printer",       "outcome",
        "error_number", "reprints"};
    return names;
}

const std::vector<std::string>& line_columns() {
    static const std::vector<std::string> names = {
        "id",   "number", "kind", "date",        "printed_at", "customer_code", "customer_name",
        "page", "slot",   "qty",  "description", "unit_price", "tax",           "extension"};
    return names;
}

std::vector<std::string> line_fields(const JournalEntry& e, const JournalLine& l) {
    return {std::to_string(e.id),
            e.number ? std::to_string(*e.number) : "",
            journal_kind_word(e.kind),
            trimmed(e.date_text),
            e.printed_at,
            trimmed(e.customer_code),
            trimmed(e.customer_name),
            std::to_string(e.page),
            std::to_string(l.slot),
            trimmed(l.qty),
            trimmed(l.description),
            typed_amount(l.unit_price),
            l.tax_flag.empty() ? "" : "Tx",
            typed_amount(l.extension)};
}

const std::vector<std::string>& tax_summary_columns() {
    static const std::vector<std::string> names = {
        "tax_rate",      "documents",     "sub_total", "discount",    "sales",
        "taxable_sales", "tax_collected", "ship_hand", "amount_paid", "total_due"};
    return names;
}

static std::vector<std::string> tax_summary_fields(const std::string& rate,
                                                   const TaxSummaryRow& r) {
    return {rate,
            std::to_string(r.documents),
            cents_text(r.sub_total),
            cents_text(r.discount),
            cents_text(r.sub_total - r.discount),
            cents_text(r.taxable_total),
            cents_text(r.sales_tax),
            cents_text(r.ship_hand),
            cents_text(r.amount_paid),
            cents_text(r.total_due)};
}

std::vector<std::vector<std::string>> tax_summary_table(const std::vector<TaxSummaryRow>& rows) {
    std::vector<std::vector<std::string>> out;
    for (const auto& r : rows) out.push_back(tax_summary_fields(decimal_text(r.tax_rate), r));
    out.push_back(tax_summary_fields("all", tax_summary_total(rows)));
    return out;
}

TaxSummaryRow tax_summary_total(const std::vector<TaxSummaryRow>& rows) {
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
    return all;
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

void write_tax_summary(const std::vector<TaxSummaryRow>& rows, const JournalFilter& f,
                       std::ostream& out) {
    TaxSummaryRow all = tax_summary_total(rows);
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

}  // namespace quirva
