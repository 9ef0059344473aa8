#pragma once
// A statement of account: what one customer owes on a day, made from the books. It is a
// plain record of the figures and texts; the printed form is made from it in printing/.
#include <cstdint>
#include <string>
#include <vector>

#include "journal/money_owed.hpp"

namespace quirva {

struct AccountStatement {
    std::string as_of;                        // "YYYY-MM-DD", the statement's date
    std::vector<std::string> return_address;  // the business's lines; empty: none printed
    std::string customer_code;                // UTF-8, as in the journal
    std::string customer_name;
    std::vector<std::string> customer_address;  // the address block, name first
    std::vector<OpenItem> items;                // the open invoices, oldest first
    std::vector<PaymentRow> recent_payments;    // not voided, paid in the 30 days to as_of
    AgingRow aging;                             // the customer's balance by days past due
    std::int64_t balance = 0;                   // the balance due
};

// The figures of a customer's statement on `as_of`: open items, the payments of the last 30
// days and the aging. The addresses are the caller's to fill in.
AccountStatement account_statement(const JournalStore& store, const std::string& customer_code,
                                   const std::string& as_of);

}  // namespace quirva
