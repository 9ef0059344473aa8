/*
 * Turns a journal entry into the texts of a typeset page, which a printer module can lay out
 * without knowing about documents. typeset_page_for copies and trims the entry's fields, adds the
 * letterhead and logo, and chooses labels, totals rows and closing line by kind of document and
 * page number. Amounts typed by the user arrive as text and sums as whole cents; both end up in
 * typeset_money, so they look alike on the page.
 */
#include "printing/typeset_entry.hpp"

#include <cmath>
#include <cstdio>

#include "basic/cp437.hpp"
#include "basic/numbers.hpp"
#include "platform/error.hpp"

namespace quirva {

namespace {

// Takes off spaces only; tabs and line ends stay. A text of nothing but spaces becomes empty,
// which the callers use to leave it out.
std::string trimmed(std::string_view text) {
    std::size_t start = text.find_first_not_of(' ');
    if (start == std::string_view::npos) return "";
    std::size_t end = text.find_last_not_of(' ');
    return std::string(text.substr(start, end - start + 1));
}

// A money text as typed ("2.5", "1000"), shown as money; empty when its value is 0.
std::string typed_money(const std::string& text) {
    double value = numeric_value(text);
    if (value == 0) return "";
    // llround is needed because a product such as 1.15 * 100 can come out just under 115, and a
    // plain cast would lose a cent. "12.5" becomes 1250 and then "12.50".
    return typeset_money(static_cast<std::int64_t>(std::llround(round_to_cents(value) * 100)));
}

// An empty result means a page without a logo. A clash of names must not stop the printing, so the
// error ends here.
std::string logo_of(const DataDirectory& dir) {
    try {
        if (dir.exists("LOGO.PNG")) return dir.path("LOGO.PNG").string();
    } catch (const BasicError&) {
        // Two logos that differ only in case: none is chosen.
    }
    return "";
}

}  // namespace

std::string typeset_money(std::int64_t cents) {
    bool negative = cents < 0;
    std::uint64_t magnitude =
        negative ? static_cast<std::uint64_t>(-(cents + 1)) + 1 : static_cast<std::uint64_t>(cents);
    std::string whole = std::to_string(magnitude / 100);
    // Works from the right so that the positions still to come do not shift: "1000000" gets a
    // comma at 4, then at 1. Stopping at 0 keeps "100" from becoming ",100".
    for (int i = static_cast<int>(whole.size()) - 3; i > 0; i -= 3) whole.insert(i, ",");
    std::uint64_t part = magnitude % 100;
    std::string text = whole + "." + (part < 10 ? "0" : "") + std::to_string(part);
    return negative ? "-" + text : text;
}

std::string typeset_percent(double fraction) {
    char buffer[64];
    // Three decimals hide binary noise and give the trimming below a fixed shape: 0.0625 gives
    // "6.250" and then "6.25", 0.1 gives "10.000" and then "10". The point stops the loop, so the
    // zeros of 10 or 100 itself are not eaten.
    std::snprintf(buffer, sizeof buffer, "%.3f", fraction * 100);
    std::string text = buffer;
    while (text.back() == '0') text.pop_back();
    if (text.back() == '.') text.pop_back();
    return text + "%";
}

TypesetPage typeset_page_for(const JournalEntry& e, const SetupRecord& setup,
                             const DataDirectory& dir) {
    TypesetPage p;
    bool po = e.kind == JournalKind::purchase_order;
    bool statement = e.kind == JournalKind::statement;
    p.title = statement ? "STATEMENT" : po ? "PURCHASE ORDER" : "INVOICE";
    // The letterhead of a typeset page is the business's return address whatever the setting
    // for printed forms says: that setting is for stationery that already carries it.
    for (const auto* line : {&setup.return_name, &setup.return_street, &setup.return_city_state_zip,
                             &setup.return_line4}) {
        // The setup lines are held in code page 437 and the page wants UTF-8. Trimming comes
        // first, so a line of blanks is dropped and leaves no gap.
        std::string text = cp437_to_utf8(trimmed(*line));
        if (!text.empty()) p.letterhead.push_back(text);
    }
    p.logo = logo_of(dir);
    if (e.number) p.number = std::to_string(*e.number);
    p.date = trimmed(e.date_text);
    p.terms = trimmed(e.terms);
    p.terms_label = "Terms";
    // An entry without page numbers counts as page 1 of 1, and so as a last page below.
    p.page = e.page > 0 ? e.page : 1;
    p.page_count = e.page_count > 0 ? e.page_count : 1;
    p.copies = std::max(1, e.copies);
    p.address_label = po ? "VENDOR" : "SOLD TO";
    for (const auto& line : e.address_lines) {
        std::string text = trimmed(line);
        if (!text.empty()) p.address.push_back(text);
    }
    p.ship_to = statement ? "" : trimmed(e.ship_to);
    for (const auto& l : e.lines) {
        TypesetItem item;
        item.quantity = trimmed(l.qty);
        item.description = trimmed(l.description);
        item.unit_price = typed_money(l.unit_price);
        std::string flag = trimmed(l.tax_flag);
        item.tax_mark = flag == "Tx" || flag == "Y" || flag == "y" ? "Tx" : "";
        item.amount = typed_money(l.extension);
        // A price or amount of 0 is already empty here, so a slot holding only zeros, or only a
        // tax mark, makes no row.
        if (item.quantity.empty() && item.description.empty() && item.unit_price.empty() &&
            item.amount.empty()) {
            continue;
        }
        p.items.push_back(std::move(item));
    }
    bool last_page = p.page >= p.page_count;
    if (po) {
        // An order printed without its sum (the totals menu's NoPrint) keeps it off here too;
        // the kept copy says which it was.
        if (e.bytes.find("Sub Total $ ") != std::string::npos) {
            p.totals.push_back({"Total", typeset_money(e.sub_total), true});
        }
        p.closing = "Authorized by: ______________________________";
    } else {
        p.totals.push_back({"Sub Total", typeset_money(e.sub_total), false});
        // The row depends on the percent, while the tax row below depends on the amount: a rate
        // with nothing taxable shows no tax. Discount and payment are stored as positive cents and
        // negated only for show.
        if (e.discount_percent != 0) {
            p.totals.push_back({"Discount " + typeset_percent(e.discount_percent),
                                typeset_money(-e.discount), false});
        }
        if (e.sales_tax != 0) {
            p.totals.push_back(
                {"Sales Tax " + typeset_percent(e.tax_rate), typeset_money(e.sales_tax), false});
        }
        if (e.ship_hand != 0) {
            p.totals.push_back({"Shipping and Handling", typeset_money(e.ship_hand), false});
        }
        if (e.amount_paid != 0) {
            p.totals.push_back({"Amount Paid", typeset_money(-e.amount_paid), false});
        }
        // Only the label changes before the last page; the amount is total_due either way.
        p.totals.push_back(
            {last_page ? "Total Due" : "Page Total", typeset_money(e.total_due), true});
        if (last_page) p.closing = "Thank you!";
    }
    p.message = trimmed(e.message);
    // Needs the finished letterhead; its first line that is not blank serves as the author.
    p.author = p.letterhead.empty() ? "" : p.letterhead.front();
    std::string whose = e.customer_name.empty() ? "" : (po ? " to " : " for ") + e.customer_name;
    p.subject = (statement ? std::string("Statement")
                 : po      ? "Purchase order " + p.number
                           : "Invoice " + p.number) +
                whose;
    p.created = e.printed_at;
    return p;
}

}  // namespace quirva
