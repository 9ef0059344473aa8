/*
 * Turns journal entries and sums into text: CSV rows for documents, line items and tax sums, and
 * two plain-text reports written to a stream. Amounts arrive as whole cents and rates as doubles,
 * and the small formatters at the top turn them into text, so that the row builders and reports
 * spell them alike. The listing and the tax report widen their columns to the widest value before
 * the first row goes out. The listing reads its rows from the store by itself, while the tax
 * report is handed sums already made. Nothing here changes the journal.
 */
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
    // The magnitude is taken in unsigned arithmetic, because negating the lowest int64 as a signed
    // value would overflow; here it gives 2^63.
    std::uint64_t a =
        cents < 0 ? 0 - static_cast<std::uint64_t>(cents) : static_cast<std::uint64_t>(cents);
    // The remainder loses its leading zero and gets it back on the next line: -123405 cents leaves
    // 5, which becomes "05", for "-1234.05" in all.
    std::string frac = std::to_string(a % 100);
    if (frac.size() < 2) frac = "0" + frac;
    return sign + std::to_string(a / 100) + "." + frac;
}

// The same with commas between groups of three, for the listings.
std::string money_text(std::int64_t cents) {
    std::string plain = cents_text(cents);
    std::size_t start = plain[0] == '-' ? 1 : 0;
    std::size_t point = plain.find('.');
    // Works leftwards from the point, so an insertion never moves a place still to be visited.
    // "1234567.00" has its point at 7: a comma goes in at 4, then at 1, for "1,234,567.00".
    // `start` skips the sign, so that "-123.00" does not become "-,123.00".
    for (std::size_t i = point; i > start + 3; i -= 3) plain.insert(i - 3, ",");
    return plain;
}

// A double in its shortest exact form: 0.0725, 0.1, 0.
static std::string decimal_text(double value) {
    char buffer[64];
    // Without a format or precision, to_chars writes the fewest digits that read back as the same
    // double, with a point whatever the locale. 64 characters are more than any double needs in
    // this form.
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

// A rate as a percentage for people: 0.0725 is "7.25%".
static std::string percent_text(double rate) {
    char buffer[64];
    // Four fixed decimals hide the small binary error that the multiplication by 100 can bring in.
    // The zeros are then cut from the end: 0.1 gives "10.0000", then "10.", then "10%". The
    // cutting stops at the point, so the zero of the 10 itself stays.
    auto result =
        std::to_chars(buffer, buffer + sizeof buffer, rate * 100, std::chars_format::fixed, 4);
    std::string s(buffer, result.ptr);
    while (!s.empty() && s.back() == '0') s.pop_back();
    if (!s.empty() && s.back() == '.') s.pop_back();
    return s + "%";
}

// An amount typed on a line (a unit price, an extension) as printed: rounded to cents.
static std::string typed_amount(const std::string& text) {
    // A typed value of zero gives an empty field and not "0.00", so a line without a price stays
    // blank in its row.
    double value = numeric_value(text);
    if (value == 0) return "";
    // The product is rounded again before it becomes an integer: 19.99 * 100 can come out just
    // under 1999, and a plain cast would make 1998 cents of it.
    return cents_text(static_cast<std::int64_t>(std::llround(round_to_cents(value) * 100)));
}

// Takes off spaces alone; tabs and line breaks stay. Text that is empty or all spaces gives an
// empty string.
std::string trimmed(std::string_view text) {
    std::size_t a = text.find_first_not_of(' ');
    if (a == std::string_view::npos) return "";
    std::size_t b = text.find_last_not_of(' ');
    return std::string(text.substr(a, b - a + 1));
}

// Characters of UTF-8 text, for lining up columns.
static std::size_t width_of(std::string_view text) {
    // Counts the bytes that do not continue a character (continuation bytes have the top bits 10),
    // so an "é" stored in two bytes counts as one.
    return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

// Cuts or pads `text` to exactly `width` characters. "Zoë" in a width of 2 gives "Zo", and in a
// width of 5 it gets two spaces, after it or, with `right`, before it.
static std::string column(std::string_view text, std::size_t width, bool right = false) {
    // Cut by characters, never inside one.
    std::string cut;
    std::size_t shown = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        bool starts = (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80;
        // The loop ends at the first byte of the character that no longer fits, so the
        // continuation bytes of the last one shown are still copied.
        if (starts && shown == width) break;
        if (starts) ++shown;
        cut += text[i];
    }
    // The pad is reckoned in characters, not bytes. `cut` holds at most `width` of them, so this
    // unsigned subtraction cannot wrap round.
    std::string pad(width - width_of(cut), ' ');
    return right ? pad + cut : cut + pad;
}

// A one-page document is kept as page 0 of 0 and shown as page 1 of 1.
static int shown_page(int page, int page_count) {
    // The page count decides, not the page: a count of 0 marks the one-page document.
    return page_count > 0 ? page : 1;
}
static int shown_page_count(int page_count) {
    return page_count > 0 ? page_count : 1;
}

// The one place that picks the amount, so the "amount" column of the CSV and the AMOUNT of the
// listing agree for the same document.
std::int64_t document_amount(JournalKind kind, std::int64_t sub_total, std::int64_t total_due) {
    return kind == JournalKind::purchase_order ? sub_total : total_due;
}

// The number follows the word just for a printer error with a number other than 0, as in "printer
// error 5"; a number kept with another outcome is not shown.
static std::string outcome_text(PrintOutcome outcome, int error) {
    std::string t = print_outcome_word(outcome);
    if (outcome == PrintOutcome::printer_error && error != 0) t += " " + std::to_string(error);
    return t;
}

// Gives an empty string past the last address line, so that the four address columns are filled
// however many lines the entry has.
static std::string address_line(const JournalEntry& e, std::size_t i) {
    return i < e.address_lines.size() ? trimmed(e.address_lines[i]) : "";
}

// The values stand in the order of document_columns() and are matched by position alone. A column
// added, moved or dropped there must change here in the same place, or the values after it land
// under the wrong headings.
std::vector<CsvField> document_fields(const JournalEntry& e) {
    auto number = [](long n) { return CsvField::number(std::to_string(n)); };
    auto money = [](std::int64_t cents) { return CsvField::money(cents_text(cents)); };
    // Marked as money though it is a rate, so that it is written as a decimal like the amounts;
    // decimal_text keeps the digits that rounding to cents would lose, as in 0.0725.
    auto decimal = [](double v) { return CsvField::money(decimal_text(v)); };
    return {number(static_cast<long>(e.id)),
            e.number ? number(*e.number) : CsvField(""),
            journal_kind_word(e.kind),
            trimmed(e.date_text),
            e.printed_at,
            e.record_file,
            e.record_number ? number(e.record_number) : CsvField(""),
            trimmed(e.customer_code),
            trimmed(e.customer_name),
            address_line(e, 0),
            address_line(e, 1),
            address_line(e, 2),
            address_line(e, 3),
            trimmed(e.ship_to),
            trimmed(e.terms),
            money(e.sub_total),
            decimal(e.discount_percent),
            money(e.discount),
            decimal(e.tax_rate),
            money(e.taxable_total),
            money(e.sales_tax),
            money(e.ship_hand),
            money(e.amount_paid),
            money(e.total_due),
            trimmed(e.message),
            number(shown_page(e.page, e.page_count)),
            number(shown_page_count(e.page_count)),
            number(e.copies),
            e.printer,
            print_outcome_word(e.outcome),
            number(e.error_number),
            number(e.reprints),
            effective_date_of(e),
            money(document_amount(e.kind, e.sub_total, e.total_due))};
}

// The list is built at the first call and kept, so the reference handed out stays valid until the
// program ends. Its order is the order of document_fields().
const std::vector<std::string>& document_columns() {
    static const std::vector<std::string> names = {
        "id",           "number",           "kind",          "date",          "printed_at",
        "record_file",  "record_number",    "customer_code", "customer_name", "address_1",
        "address_2",    "address_3",        "address_4",     "ship_to",       "terms",
        "sub_total",    "discount_percent", "discount",      "tax_rate",      "taxable_total",
        "sales_tax",    "ship_hand",        "amount_paid",   "total_due",     "message",
        "page",         "page_count",       "copies",        "printer",       "outcome",
        "error_number", "reprints",         "document_date", "amount"};
    return names;
}

// These headings pair by position with the values of line_fields().
const std::vector<std::string>& line_columns() {
    static const std::vector<std::string> names = {
        "id",         "number",        "kind",          "date",
        "printed_at", "customer_code", "customer_name", "page",
        "slot",       "qty",           "description",   "unit_price",
        "tax",        "extension",     "document_date"};
    return names;
}

// Repeats the document's own details on each line item, so that a row can be read or sorted
// without the rows around it. Whatever mark the line has as its tax flag comes out as "Tx", and an
// empty one as an empty field.
std::vector<CsvField> line_fields(const JournalEntry& e, const JournalLine& l) {
    auto number = [](long n) { return CsvField::number(std::to_string(n)); };
    return {number(static_cast<long>(e.id)),
            e.number ? number(*e.number) : CsvField(""),
            journal_kind_word(e.kind),
            trimmed(e.date_text),
            e.printed_at,
            trimmed(e.customer_code),
            trimmed(e.customer_name),
            number(shown_page(e.page, e.page_count)),
            number(l.slot),
            trimmed(l.qty),
            trimmed(l.description),
            CsvField::money(typed_amount(l.unit_price)),
            l.tax_flag.empty() ? "" : "Tx",
            CsvField::money(typed_amount(l.extension)),
            effective_date_of(e)};
}

// The word for the kind stands in two headings: a purchase order gives "purchases" and
// "taxable_purchases". The values come from tax_summary_fields() in the same order, which does not
// depend on the kind.
std::vector<std::string> tax_summary_columns(JournalKind kind) {
    std::string amount = kind == JournalKind::purchase_order ? "purchases"
                         : kind == JournalKind::statement    ? "billed"
                                                             : "sales";
    return {"tax_rate",          "documents",     "sub_total", "discount",    amount,
            "taxable_" + amount, "tax_collected", "ship_hand", "amount_paid", "total_due"};
}
// The rate comes in as a finished field, so that the total row can have the word "all" in its
// place. The fifth value is the sub total less the discount: 10000 and 500 cents give "95.00".
static std::vector<CsvField> tax_summary_fields(CsvField rate, const TaxSummaryRow& r) {
    auto money = [](std::int64_t cents) { return CsvField::money(cents_text(cents)); };
    return {std::move(rate),
            CsvField::number(std::to_string(r.documents)),
            money(r.sub_total),
            money(r.discount),
            money(r.sub_total - r.discount),
            money(r.taxable_total),
            money(r.sales_tax),
            money(r.ship_hand),
            money(r.amount_paid),
            money(r.total_due)};
}

std::vector<std::vector<CsvField>> tax_summary_table(const std::vector<TaxSummaryRow>& rows) {
    std::vector<std::vector<CsvField>> out;
    for (const auto& r : rows) {
        out.push_back(tax_summary_fields(CsvField::money(decimal_text(r.tax_rate)), r));
    }
    // The total row is added even when `rows` is empty, so the table has at least this one row.
    out.push_back(tax_summary_fields("all", tax_summary_total(rows)));
    return out;
}

// Adds up the counts and amounts and leaves the tax rate alone, since a sum over several rates has
// none; callers write "all" instead of reading it.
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

// Each part begins with a space, so the result can be put straight after a heading and is empty
// when nothing is asked for.
std::string filter_words(const JournalFilter& f, bool with_kind) {
    std::string w;
    if (with_kind && f.kind) w += std::string(" of kind ") + journal_kind_word(*f.kind);
    if (!f.from.empty()) w += " from " + f.from;
    if (!f.to.empty()) w += " to " + f.to;
    // The basis of the dates is named just when a date limits the listing; date_basis_line()
    // states it in any case.
    if (!f.from.empty() || !f.to.empty()) {
        w += f.by_document_date ? " by document date" : " by day of printing";
    }
    if (!f.customer_code.empty()) w += " for customer " + f.customer_code;
    if (!f.customer_start.empty()) w += " for customer " + f.customer_start;
    return w;
}

std::string date_basis_line(const JournalFilter& f) {
    return f.by_document_date
               ? "Dates: the document's own date (the day of printing where the printed date "
                 "is no date)"
               : "Dates: the day of printing";
}

namespace {

// The columns of the listing: heading, width (widened by the widest value), alignment.
struct ListColumn {
    const char* heading;
    std::size_t width;
    bool right;
};

struct ListRow {
    std::vector<std::string> fields;
    std::string outcome;  // empty for a delivered document
};

// Both passes of list_section() build their rows here, so the widths are measured on the very text
// that is printed. The fields follow the order of the columns there.
ListRow list_row(const JournalSummary& s) {
    ListRow r;
    r.fields = {std::to_string(s.id),
                s.number ? std::to_string(*s.number) : "",
                std::to_string(shown_page(s.page, s.page_count)) + "/" +
                    std::to_string(shown_page_count(s.page_count)),
                s.printed_at.substr(0, 16),
                trimmed(s.date_text),
                journal_kind_word(s.kind),
                trimmed(s.customer_code),
                trimmed(s.customer_name),
                money_text(document_amount(s.kind, s.sub_total, s.total_due))};
    if (s.outcome != PrintOutcome::printed) r.outcome = outcome_text(s.outcome, s.error_number);
    return r;
}

// One section of the listing, in two passes over the journal: the widths, then the rows;
// with `outcomes`, how each print ended.
long list_section(const JournalStore& store, const JournalFilter& f, bool outcomes,
                  std::ostream& out) {
    // The widths are the least ones; the first pass raises them where a value is longer, so that
    // no value of that pass is cut.
    std::vector<ListColumn> columns = {
        {"ID", 5, true},        {"NUMBER", 8, false}, {"PAGE", 5, false},
        {"PRINTED", 16, false}, {"DATE", 10, false},  {"KIND", 9, false},
        {"CODE", 12, false},    {"NAME", 24, false},  {"AMOUNT", 12, true}};
    long rows = 0;
    // The store is read twice so that the rows need not all be held in memory to learn their
    // widths. The count returned is that of this first pass.
    store.for_each_summary(f, [&](const JournalSummary& s) {
        ListRow r = list_row(s);
        for (std::size_t i = 0; i < columns.size(); ++i) {
            columns[i].width = std::max(columns[i].width, width_of(r.fields[i]));
        }
        ++rows;
    });
    // Spaces at the end are taken off, so a short last field leaves none behind; the outcome comes
    // last and is not padded for the same reason.
    auto line = [&](const std::vector<std::string>& fields, const std::string& outcome) {
        std::string text;
        for (std::size_t i = 0; i < columns.size(); ++i) {
            if (i > 0) text += "  ";
            text += column(fields[i], columns[i].width, columns[i].right);
        }
        if (outcomes) text += "  " + outcome;
        while (!text.empty() && text.back() == ' ') text.pop_back();
        out << text << "\n";
    };
    std::vector<std::string> headings;
    for (const auto& c : columns) headings.push_back(c.heading);
    line(headings, "OUTCOME");
    store.for_each_summary(f, [&](const JournalSummary& s) {
        ListRow r = list_row(s);
        line(r.fields, r.outcome);
    });
    return rows;
}

}  // namespace

void list_documents(const JournalStore& store, const JournalFilter& filter, std::ostream& out) {
    // Both copies overwrite the caller's own choice of `delivered`, so the two sections share the
    // other conditions and no entry stands in both.
    JournalFilter delivered = filter;
    delivered.delivered = true;
    JournalFilter not_delivered = filter;
    not_delivered.delivered = false;
    long failed = store.count(not_delivered);
    out << "Delivered documents" << filter_words(filter) << "\n" << date_basis_line(filter) << "\n";
    long total = 0;
    // With nothing delivered there is no row of headings, but the count line below still says "0
    // documents delivered."
    if (store.count(delivered) > 0) {
        total = list_section(store, delivered, false, out);
    }
    out << total << (total == 1 ? " document delivered" : " documents delivered") << ".\n";
    if (failed > 0) {
        out << "\nNot delivered (left out of every sum)" << filter_words(filter) << "\n";
        long n = list_section(store, not_delivered, true, out);
        out << n << (n == 1 ? " print" : " prints")
            << " not delivered (\"printing\": the program ended during the print).\n";
    }
}

static std::string plural(long n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

std::string left_out_line(const LeftOut& l) {
    if (l.total() == 0) return "Left out: none (every print of these documents was delivered).";
    std::vector<std::string> parts;
    // A reason with a count of 0 gets no part, so the sentence names just what occurred.
    if (l.stopped) parts.push_back(std::to_string(l.stopped) + " stopped");
    if (l.printer_error) {
        parts.push_back(std::to_string(l.printer_error) + " failed with a printer error");
    }
    if (l.unfinished) {
        parts.push_back(std::to_string(l.unfinished) +
                        " unfinished (the program ended during the print)");
    }
    if (l.replaced) {
        parts.push_back(std::to_string(l.replaced) + " replaced by a later print of the number");
    }
    std::string text = "Left out: " + plural(l.total(), "print", "prints") + ", ";
    for (std::size_t i = 0; i < parts.size(); ++i) {
        // " and " goes before the last part and a comma before those between: "2 stopped, 1
        // unfinished (...) and 3 replaced by a later print of the number".
        if (i > 0) text += i + 1 == parts.size() ? " and " : ", ";
        text += parts[i];
    }
    return text + ".";
}

void write_tax_summary(const std::vector<TaxSummaryRow>& rows, const LeftOut& left_out,
                       const JournalFilter& f, std::ostream& out) {
    TaxSummaryRow all = tax_summary_total(rows);
    // A filter without a kind is taken as invoices, the same choice JournalStore::tax_summary()
    // makes, so that heading and sums speak of the same documents.
    JournalKind kind = f.kind.value_or(JournalKind::invoice);
    const char* amount = kind == JournalKind::purchase_order ? "PURCHASES"
                         : kind == JournalKind::statement    ? "BILLED"
                                                             : "SALES";
    out << (kind == JournalKind::purchase_order ? "Summary of purchase orders"
            : kind == JournalKind::statement    ? "Summary of statements"
                                                : "Tax summary of invoices")
        << filter_words(f, false) << "\n"
        << date_basis_line(f) << "\n";
    // A value wider than its column widens the column.
    std::vector<std::vector<std::string>> table = {
        {"TAX RATE", "DOCUMENTS", amount, "TAXABLE", "TAX", "SHIPPING", "TOTAL DUE"}};
    // Must give as many values as the heading row, in its order; the amount is the sub total less
    // the discount, as in the CSV.
    auto add = [&](const std::string& rate, const TaxSummaryRow& r) {
        table.push_back({rate, std::to_string(r.documents), money_text(r.sub_total - r.discount),
                         money_text(r.taxable_total), money_text(r.sales_tax),
                         money_text(r.ship_hand), money_text(r.total_due)});
    };
    for (const auto& r : rows) add(percent_text(r.tax_rate), r);
    add("all", all);
    // One least width for each of the seven columns. The loop below indexes this list by the
    // fields of a row, so a new column needs a width here as well.
    std::vector<std::size_t> widths = {8, 9, 12, 12, 10, 10, 12};
    for (const auto& fields : table) {
        for (std::size_t i = 0; i < fields.size(); ++i) {
            widths[i] = std::max(widths[i], width_of(fields[i]));
        }
    }
    // The rate stands to the left and the other columns to the right, so that the cents line up.
    for (const auto& fields : table) {
        std::string text = column(fields[0], widths[0]);
        for (std::size_t i = 1; i < fields.size(); ++i)
            text += "  " + column(fields[i], widths[i], true);
        out << text << "\n";
    }
    out << amount << " is the sub total less discounts; TAXABLE the part of it that carries tax.\n";
    if (kind == JournalKind::statement) {
        out << "Statements restate invoices: these amounts are not sales of their own.\n";
    }
    out << "Only delivered documents are summed, the pages of a document as one.\n";
    out << left_out_line(left_out) << "\n";
}

}  // namespace quirva
