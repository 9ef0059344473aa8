/*
 * Builds one customer's statement by reading two lists from a MoneyBook over the journal store:
 * the items open on the given day and the payments up to it. Each open item's balance goes both
 * into one aging bucket and into the total, so the buckets add up to the balance due.
 */
#include "journal/account_statement.hpp"

#include "basic/calendar_date.hpp"

namespace quirva {

AccountStatement account_statement(const JournalStore& store, const std::string& customer_code,
                                   const std::string& as_of) {
    AccountStatement s;
    s.as_of = as_of;
    s.customer_code = customer_code;
    MoneyBook book(store);
    s.items = book.open_items(as_of, customer_code);
    s.aging.customer_code = customer_code;
    for (const auto& i : s.items) {
        if (s.customer_name.empty()) s.customer_name = i.customer_name;
        // Every AgingBucket value needs a case below, since the pointer is used right after the
        // switch.
        std::int64_t* bucket = nullptr;
        switch (aging_bucket(i.days_overdue)) {
            case AgingBucket::current:
                bucket = &s.aging.current;
                break;
            case AgingBucket::days_1_30:
                bucket = &s.aging.days_1_30;
                break;
            case AgingBucket::days_31_60:
                bucket = &s.aging.days_31_60;
                break;
            case AgingBucket::days_61_90:
                bucket = &s.aging.days_61_90;
                break;
            case AgingBucket::over_90:
                bucket = &s.aging.over_90;
                break;
        }
        *bucket += i.balance;
        s.aging.balance += i.balance;
    }
    s.balance = s.aging.balance;
    s.aging.customer_name = s.customer_name;
    auto day = CalendarDate::from_iso(as_of);
    PaymentFilter f;
    // The day itself counts, so 29 days back makes 30: for 2027-01-30 the window starts on
    // 2027-01-01. A date that does not parse narrows the window to as_of alone.
    f.from = day ? day->plus_days(-29).iso() : as_of;
    f.to = as_of;
    f.customer_code = customer_code;
    for (auto& p : book.payments(f)) {
        if (p.payment.voided_at.empty()) s.recent_payments.push_back(std::move(p));
    }
    return s;
}

}  // namespace quirva
