/*
 * Works out what customers owe on delivered invoices, and checks a typed payment before it is
 * recorded. Small functions build the SQL in layers: the invoices with what was paid on them by a
 * given day, then balance and days overdue. The journal's views and the queries of MoneyBook share
 * those layers, so a change to one reaches both. The aging table and a customer's balance are
 * summed from the open items, while check_payment looks up its one invoice with item. Money is in
 * whole cents until a view turns it into dollars, and days are text compared as text, so they must
 * be written YYYY-MM-DD.
 */
#include "journal/money_owed.hpp"

#include <algorithm>

#include "basic/calendar_date.hpp"
#include "journal/journal_reports.hpp"
#include "journal/journal_views.hpp"
#include "platform/error.hpp"

namespace quirva {

namespace {

// The invoice's amount before any payment.
const char* const amount_sql = "(e.total_due + max(e.amount_paid, 0))";

// An invoice's columns with what was paid on it by the day `as_of` (an SQL expression):
// entry_id, number, page, document_date, due_date, customer_code, customer_name, total_due,
// paid, from the entries as `e`.
std::string invoice_select(const std::string& as_of) {
    // The amount already taken off on the invoice is added back: a total_due of 7000 with an
    // amount_paid of 3000 gives 10000. What was paid then comes from the payments table alone,
    // without voided payments or those dated after as_of. With no payments, coalesce makes the sum
    // 0, not NULL, which would make the balance NULL too.
    return std::string(
               "SELECT e.id AS entry_id, e.number AS number, e.page AS page,"
               " e.effective_date AS document_date, e.due_date AS due_date,"
               " e.customer_code AS customer_code,"
               " e.customer_name AS customer_name, ") +
           amount_sql +
           " AS total_due, (SELECT coalesce(sum(p.amount), 0) FROM payments p"
           " WHERE p.entry_id = e.id AND p.voided_at IS NULL AND p.paid_on <= " +
           as_of + ") AS paid FROM entries e";
}

// The SELECT of the invoices owing money on the day `as_of` (an SQL expression), with what
// was paid by then: the columns of invoice_select. Invoices settled by that day are not
// looked at.
std::string items_sql(const std::string& as_of, const std::string& more_where = {}) {
    // as_of is pasted in several times, so a caller that binds it passes the numbered "?1": one
    // bind then fills every place.
    std::string select = invoice_select(as_of);
    std::string where = std::string(" WHERE ") + delivered_current_invoice_sql() +
                        " AND e.effective_date <= " + as_of + more_where;
    // A customer's invoices are found by the code; all of them by the index of the invoices
    // not settled, which holds few of the many printed.
    std::string by = more_where.empty() ? " INDEXED BY entries_invoice_settled"
                                        : " INDEXED BY entries_customer_code";
    // An invoice settled after as_of was still open on that day, so the second half brings it
    // back. The halves cannot overlap, as settled_on is either NULL or a later day, so UNION ALL
    // repeats nothing. SQLite refuses a query whose INDEXED BY index is missing or unusable, so
    // renaming either index or changing these conditions can stop the query from being prepared.
    return select + by + where + " AND e.settled_on IS NULL UNION ALL " + select + by + where +
           " AND e.settled_on > " + as_of;
}

// The open items' columns over `invoices` (a SELECT of invoice_select's columns), days
// counted to `as_of`.
std::string open_columns(const std::string& as_of, const std::string& invoices) {
    // An invoice due ten days before as_of is 10 days overdue; one due ten days after gives -10,
    // which max raises to 0.
    return "SELECT entry_id, number, page, document_date, due_date, customer_code,"
           " customer_name, total_due, paid, total_due - paid AS balance,"
           " max(CAST(julianday(" +
           as_of + ") - julianday(due_date) AS INTEGER), 0) AS days_overdue FROM (" + invoices +
           ")";
}

// The open items' columns over items_sql's.
std::string open_sql(const std::string& as_of, const std::string& more_where = {}) {
    // The text ends right after the subquery, so callers can add their own WHERE and ORDER BY.
    return open_columns(as_of, items_sql(as_of, more_where));
}

// aging compares each item only with the row before it, so it relies on a customer's invoices
// standing together in this order.
const char* const open_order =
    " ORDER BY customer_code, customer_name, document_date, number, page";

// Reads columns by position, so it must change together with the column list in open_columns.
OpenItem item_from(const Statement& s) {
    OpenItem i;
    i.entry_id = s.integer(0);
    if (!s.is_null(1)) i.number = static_cast<long>(s.integer(1));
    i.page = s.whole(2);
    i.document_date = s.text(3);
    i.due_date = s.text(4);
    i.customer_code = s.text(5);
    i.customer_name = s.text(6);
    i.total_due = s.integer(7);
    i.paid = s.integer(8);
    i.balance = s.integer(9);
    i.days_overdue = static_cast<long>(s.integer(10));
    return i;
}

// The order is fixed by the positions payment_from reads; the queries using it must name the
// tables p and e.
const char* const payment_columns =
    "p.id, p.entry_id, p.amount, p.paid_on, p.note, p.source, p.recorded_at, p.voided_at,"
    " e.number, e.customer_code, e.customer_name";

PaymentRow payment_from(const Statement& s) {
    PaymentRow r;
    r.payment.id = s.integer(0);
    r.payment.entry_id = s.integer(1);
    r.payment.amount = s.integer(2);
    r.payment.paid_on = s.text(3);
    r.payment.note = s.text(4);
    // Any source other than 'invoice' reads as entered.
    r.payment.source = s.text(5) == "invoice" ? PaymentSource::invoice : PaymentSource::entered;
    r.payment.recorded_at = s.text(6);
    r.payment.voided_at = s.text(7);
    if (!s.is_null(8)) r.number = static_cast<long>(s.integer(8));
    r.customer_code = s.text(9);
    r.customer_name = s.text(10);
    return r;
}

// Dividing by 100.0 forces real arithmetic: 1234 becomes 12.34, where dividing by the integer 100
// would give 12.
std::string dollars(const char* column) {
    return std::string("round(") + column + " / 100.0, 2) AS " + column;
}

}  // namespace

// Expects the entries under the alias e. Only replaced = 1 is left out, so an earlier invoice kept
// beside a later one of its number (replaced = 2) still owes its money.
std::string delivered_current_invoice_sql() {
    return "e.kind = 'invoice' AND e.replaced <> 1 AND " + delivered_condition("e");
}

// The day is an SQL expression, not a fixed value, so the view counts to the current local day
// each time it is read.
std::string open_items_view_select() {
    return "SELECT entry_id, number, page, document_date, due_date, customer_code, "
           "customer_name, " +
           dollars("total_due") + ", " + dollars("paid") + ", " + dollars("balance") +
           ", days_overdue FROM (" + open_sql("date('now', 'localtime')") + ") WHERE balance > 0";
}

// Voided payments are listed too, with their voided_at, so a report that sums the amounts has to
// leave them out itself.
std::string payments_made_view_select() {
    return "SELECT p.id AS id, p.entry_id AS entry_id, e.number AS number,"
           " e.customer_code AS customer_code, e.customer_name AS customer_name,"
           " round(p.amount / 100.0, 2) AS amount, p.paid_on AS paid_on, p.note AS note,"
           " p.source AS source, p.recorded_at AS recorded_at, p.voided_at AS voided_at"
           " FROM payments p JOIN entries e ON e.id = p.entry_id";
}

// Takes plain digits with at most two decimals: "12.5" gives 1250 and ".5" gives 50. Signs, spaces
// and thousands separators give no value, so callers trim first.
std::optional<std::int64_t> cents_typed(std::string_view text) {
    std::size_t point = text.find('.');
    std::string_view whole = text.substr(0, point);
    std::string_view frac = point == std::string_view::npos ? "" : text.substr(point + 1);
    auto digits = [](std::string_view t) {
        return std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    if (whole.empty() && frac.empty()) return std::nullopt;
    // Ten digits before the point keep the result below 10^12 cents, far inside 64 bits. A second
    // point fails here as well, since it ends up in frac and is not a digit.
    if (whole.size() > 10 || frac.size() > 2 || !digits(whole) || !digits(frac)) {
        return std::nullopt;
    }
    // "12." is refused as unfinished; a lone "." was already refused above.
    if (point != std::string_view::npos && frac.empty()) return std::nullopt;
    std::int64_t cents = 0;
    for (char c : whole) cents = cents * 10 + (c - '0');
    cents *= 100;
    // The first decimal counts tens of cents, so "12.5" means 12.50 and not 12.05.
    if (frac.size() >= 1) cents += (frac[0] - '0') * 10;
    if (frac.size() == 2) cents += frac[1] - '0';
    return cents;
}

std::vector<OpenItem> MoneyBook::open_items(const std::string& as_of,
                                            const std::string& customer_code) const {
    std::vector<OpenItem> out;
    if (!store_.open(false)) return out;
    // An empty code means all customers. The text of the condition also decides which index
    // items_sql names.
    std::string where = customer_code.empty() ? "" : " AND e.customer_code = ?2";
    Statement s(store_.db_, open_sql("?1", where) + " WHERE balance > 0" + open_order);
    s.bind(1, std::string_view(as_of));
    if (!customer_code.empty()) s.bind(2, std::string_view(customer_code));
    while (s.step()) out.push_back(item_from(s));
    return out;
}

std::optional<OpenItem> MoneyBook::item(std::int64_t entry_id, const std::string& as_of) const {
    if (!store_.open(false)) return std::nullopt;
    if (!item_query_) {
        // Settled invoices too: the condition on settled_on is left out.
        item_query_ = std::make_unique<Statement>(
            store_.db_, open_columns("?1", invoice_select("?1") + " WHERE e.id = ?2 AND " +
                                               delivered_current_invoice_sql()));
    }
    Statement& s = *item_query_;
    std::optional<OpenItem> out;
    try {
        s.bind(1, std::string_view(as_of)).bind(2, entry_id);
        if (s.step()) out = item_from(s);
        // The statement is kept for the next call, so its run is ended here, after item_from has
        // copied the row out.
        s.run();
    } catch (...) {
        item_query_.reset();  // prepared again at the next call, not left half run
        throw;
    }
    return out;
}

// Upper bounds belong to their bucket: 30 days falls in days_1_30 and 31 in days_31_60.
AgingBucket aging_bucket(long days) {
    if (days <= 0) return AgingBucket::current;
    if (days <= 30) return AgingBucket::days_1_30;
    if (days <= 60) return AgingBucket::days_31_60;
    if (days <= 90) return AgingBucket::days_61_90;
    return AgingBucket::over_90;
}

std::vector<AgingRow> MoneyBook::aging(const std::string& as_of) const {
    std::vector<AgingRow> out;
    AgingRow total;
    total.customer_name = "TOTAL";
    for (const auto& i : open_items(as_of)) {
        // Customers with a code are told apart by the code alone, so invoices under differing
        // names share one row, headed by the first name in the order. Without a code the name
        // decides.
        bool same = !out.empty() &&
                    (i.customer_code.empty() ? out.back().customer_code.empty() &&
                                                   out.back().customer_name == i.customer_name
                                             : out.back().customer_code == i.customer_code);
        if (!same) out.push_back({i.customer_code, i.customer_name});
        // The pointer to the last row is taken after any push_back, which may move the rows; each
        // balance goes to the customer and the total alike.
        for (AgingRow* row : {&out.back(), &total}) {
            switch (aging_bucket(i.days_overdue)) {
                case AgingBucket::current:
                    row->current += i.balance;
                    break;
                case AgingBucket::days_1_30:
                    row->days_1_30 += i.balance;
                    break;
                case AgingBucket::days_31_60:
                    row->days_31_60 += i.balance;
                    break;
                case AgingBucket::days_61_90:
                    row->days_61_90 += i.balance;
                    break;
                case AgingBucket::over_90:
                    row->over_90 += i.balance;
                    break;
            }
            row->balance += i.balance;
        }
    }
    // With nothing open the result stays empty, without a TOTAL row of zeros.
    if (!out.empty()) out.push_back(total);
    return out;
}

std::vector<PaymentRow> MoneyBook::payments(const PaymentFilter& f) const {
    std::vector<PaymentRow> out;
    if (!store_.open(false)) return out;
    // WHERE 1 is always true, so each filter can simply add its own AND.
    std::string sql = std::string("SELECT ") + payment_columns +
                      " FROM payments p JOIN entries e ON e.id = p.entry_id WHERE 1";
    std::vector<std::string> values;
    if (!f.from.empty()) {
        sql += " AND p.paid_on >= ?";
        values.push_back(f.from);
    }
    if (!f.to.empty()) {
        sql += " AND p.paid_on <= ?";
        values.push_back(f.to);
    }
    if (!f.customer_code.empty()) {
        sql += " AND e.customer_code = ?";
        values.push_back(f.customer_code);
    }
    // Values were collected in the order their question marks were added, which is the order they
    // are bound in. The id settles the order of payments of the same day.
    Statement s(store_.db_, sql + " ORDER BY p.paid_on, p.id");
    int i = 1;
    for (const auto& v : values) s.bind(i++, std::string_view(v));
    while (s.step()) out.push_back(payment_from(s));
    return out;
}

std::optional<PaymentRow> MoneyBook::payment(std::int64_t id) const {
    if (!store_.open(false)) return std::nullopt;
    Statement s(store_.db_, std::string("SELECT ") + payment_columns +
                                " FROM payments p JOIN entries e ON e.id = p.entry_id"
                                " WHERE p.id = ?");
    s.bind(1, id);
    std::optional<PaymentRow> out;
    if (s.step()) out = payment_from(s);
    s.run();
    return out;
}

std::int64_t MoneyBook::customer_balance(const std::string& customer_code,
                                         const std::string& as_of) const {
    std::int64_t sum = 0;
    // Without this an empty code would reach open_items, where it means everyone, and return the
    // whole journal's balance.
    if (customer_code.empty()) return 0;
    for (const auto& i : open_items(as_of, customer_code)) sum += i.balance;
    return sum;
}

std::string invoice_words(const OpenItem& i) {
    if (!i.number) return "the invoice without a number (entry " + std::to_string(i.entry_id) + ")";
    std::string words = "invoice " + std::to_string(*i.number);
    if (i.page > 0) words += " page " + std::to_string(i.page);
    return words;
}

// Checks run from the entry to the amount to the date, and the first failure returns with its
// refusal. Amount and paid_on are filled in only when all pass; nothing is written to the journal.
PaymentCheck check_payment(const JournalStore& store, std::int64_t entry_id,
                           std::string_view amount_text, std::string_view date_text,
                           const std::string& today) {
    PaymentCheck c;
    auto entry = store.entry(entry_id);
    if (!entry) {
        c.refusal = "there is no entry " + std::to_string(entry_id) + " in the journal";
        return c;
    }
    std::string name = entry->number ? std::to_string(*entry->number) : std::string("-");
    switch (entry->kind) {
        case JournalKind::purchase_order:
            c.refusal = "number " + name + " is a purchase order: payments are for invoices";
            return c;
        case JournalKind::statement:
        case JournalKind::account:
            c.refusal =
                "entry " + std::to_string(entry_id) + " is a statement: payments are for invoices";
            return c;
        case JournalKind::invoice:
            break;
    }
    MoneyBook book(store);
    // The far-off day makes every payment not voided count, even one dated ahead, so the same
    // money cannot be accepted twice.
    auto item = book.item(entry_id, "9999-12-31");
    if (!item) {
        if (entry->outcome != PrintOutcome::printed) {
            c.refusal = "invoice " + name + " was not delivered (its print ended: " +
                        print_outcome_word(entry->outcome) + "): it owes nothing";
        } else {
            c.refusal = "entry " + std::to_string(entry_id) + " of invoice " + name +
                        " was replaced by a later print of that number: pay the current one";
        }
        return c;
    }
    // Set before the amount is looked at, so later refusals also carry the open balance.
    c.open_before = item->balance;
    std::string words = invoice_words(*item);
    if (item->balance <= 0) {
        c.refusal = words + " is paid in full: nothing is open on it";
        return c;
    }
    std::string amount = trimmed(amount_text);
    auto cents = cents_typed(amount);
    // A negative amount such as "-5" becomes 0, so it is refused below as not above zero rather
    // than as not being money.
    if (!cents && amount.size() > 1 && amount[0] == '-' && cents_typed(amount.substr(1))) {
        cents = 0;
    }
    if (!cents) {
        c.refusal = "the amount '" + amount + "' is not money: type it as 100.00";
        return c;
    }
    if (*cents <= 0) {
        c.refusal = "the amount must be above zero, not " + amount;
        return c;
    }
    // Paying the exact balance is allowed: with 5000 open, "50.00" passes and "50.01" is refused.
    if (*cents > item->balance) {
        c.refusal = money_text(*cents) + " is more than the " + money_text(item->balance) +
                    " open on " + words;
        return c;
    }
    std::string day = trimmed(date_text);
    if (day.empty()) day = today;
    // The queries compare paid_on as text, so a day in another form must not get through; today,
    // used for a blank date, is checked as well.
    if (!CalendarDate::from_iso(day)) {
        c.refusal = "the date '" + day + "' does not read as a date: type it as YYYY-MM-DD";
        return c;
    }
    c.amount = *cents;
    c.paid_on = day;
    return c;
}

}  // namespace quirva
