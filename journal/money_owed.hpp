#pragma once
// Money owed: the payments against printed invoices, what is still open on each, and the
// aging of what is open by the days past its due date.
//
// An invoice owes money when it was delivered and is a document of its own, as the books
// count them (see delivered_current_invoice_sql). Its amount is what it came to before any
// payment: the total due as printed plus the amount typed as paid on it, which is kept as a
// payment of the invoice's own date. It is due on its document date (the typed date when it
// reads as a date, else the day of printing), or the number of days after it that follows
// NET in its terms ("NET 30", "2% 10 NET 30"). Amounts are whole cents; dates "YYYY-MM-DD".
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "journal/journal_store.hpp"

namespace quirva {

// The condition, on entries as `e`, of an invoice that owes money: a document of its own as
// the books count it (not replaced by a later print; an earlier print of a number printed
// again stays one) and delivered (journal_views.hpp's delivered_condition: its print ended
// as printed, or a reprint of its copy did).
std::string delivered_current_invoice_sql();

// An invoice's due date from its columns: the effective date, plus the days after NET in the
// terms (at most a hundred years); kept with the invoice when it is recorded.
inline constexpr const char* invoice_due_date_sql =
    "date(effective_date, '+' || (CASE WHEN instr(upper(terms), 'NET') > 0 THEN"
    " min(max(CAST(ltrim(substr(terms, instr(upper(terms), 'NET') + 3)) AS INTEGER), 0), 36500)"
    " ELSE 0 END) || ' days')";

struct OpenItem {
    std::int64_t entry_id = 0;
    std::optional<long> number;
    int page = 0;  // of a multi-page invoice, each page owing its own total; else 0
    std::string document_date;
    std::string due_date;
    std::string customer_code;
    std::string customer_name;
    std::int64_t total_due = 0;  // the invoice's amount before any payment
    std::int64_t paid = 0;       // payments not voided, up to the day asked about
    std::int64_t balance = 0;    // total_due - paid
    long days_overdue = 0;       // days past the due date; 0 while not yet due
};

// One customer's open balance by days past the due date.
struct AgingRow {
    std::string customer_code;
    std::string customer_name;
    std::int64_t current = 0;  // not yet due (due that day included)
    std::int64_t days_1_30 = 0;
    std::int64_t days_31_60 = 0;
    std::int64_t days_61_90 = 0;
    std::int64_t over_90 = 0;
    std::int64_t balance = 0;
};

// A payment with the invoice it is against.
struct PaymentRow {
    Payment payment;
    std::optional<long> number;
    std::string customer_code;
    std::string customer_name;
};

struct PaymentFilter {
    std::string from;  // paid on or after; empty: no limit
    std::string to;    // paid on or before
    std::string customer_code;
};

// The SELECTs of the views for SQL tools (entries of journal_views()): open_items, the
// columns of the open items as of today in dollars; payments_made, every payment with its
// invoice's number and customer.
std::string open_items_view_select();
std::string payments_made_view_select();

// What this version keeps for money owed, made for the entries that lack it (as when the
// journal is brought up to this version): each invoice's due date, the amount typed as paid
// on it as its payment, and the day it was settled. Running it again changes nothing.
void fill_money_owed(Database& db);

// An amount as typed: digits with at most two after a point ("100", "100.5", "100.00"), at
// most ten before it; none for anything else.
std::optional<std::int64_t> cents_typed(std::string_view text);

class MoneyBook {
public:
    explicit MoneyBook(const JournalStore& store) : store_(store) {}

    // The invoices with something open on `as_of`, by customer, then date and number.
    // An empty `customer_code` is every customer.
    std::vector<OpenItem> open_items(const std::string& as_of,
                                     const std::string& customer_code = {}) const;
    // One invoice as it stands on `as_of`, settled or not; none unless it is an invoice that
    // owes money (delivered and current).
    std::optional<OpenItem> item(std::int64_t entry_id, const std::string& as_of) const;
    // A row a customer with something open, by customer code (then name), and the total row
    // (code empty, name "TOTAL") last; nothing when nothing is open.
    std::vector<AgingRow> aging(const std::string& as_of) const;
    // Payments paid from and to, by day paid, voided ones too.
    std::vector<PaymentRow> payments(const PaymentFilter& filter) const;
    std::optional<PaymentRow> payment(std::int64_t id) const;
    // What a customer owes today, every invoice of the code together.
    std::int64_t customer_balance(const std::string& customer_code, const std::string& as_of) const;

private:
    const JournalStore& store_;
    // The query of item(), prepared at its first use and kept for the next ones: a list of
    // documents asks it once a row (its compiling costs some forty rows' worth of reading).
    mutable std::unique_ptr<Statement> item_query_;
};

// The aging's bucket of a balance `days_overdue` days past its due date (0 while not due).
enum class AgingBucket { current, days_1_30, days_31_60, days_61_90, over_90 };
AgingBucket aging_bucket(long days_overdue);

// A payment about to be recorded on an invoice: either what to record, or why not.
struct PaymentCheck {
    std::string refusal;  // empty when the payment may be recorded
    std::int64_t amount = 0;
    std::string paid_on;
    std::int64_t open_before = 0;
};
// Checks an amount and a day typed for the invoice `entry_id` ("" as the day: `today`):
// the invoice owes money, the amount is money above zero and not above what is open, the
// day reads as a date ("YYYY-MM-DD"). Each refusal names its cause.
PaymentCheck check_payment(const JournalStore& store, std::int64_t entry_id,
                           std::string_view amount_text, std::string_view date_text,
                           const std::string& today);

// "invoice 1001", "invoice 1001 page 2", "the invoice without a number (entry 7)".
std::string invoice_words(const OpenItem& item);

}  // namespace quirva
