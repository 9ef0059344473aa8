#pragma once
// A page of a document described by what it says rather than by its printer bytes, for the
// printers that lay a document out themselves (the typeset style of PDF). Texts are UTF-8,
// amounts already written as they are to be shown ("1,234.50").
#include <string>
#include <string_view>
#include <vector>

namespace quirva {

struct TypesetItem {
    std::string quantity;
    std::string description;
    std::string unit_price;  // empty: none shown
    std::string tax_mark;    // "Tx" or empty
    std::string amount;      // empty: none shown
};

// A row of the totals block: "Discount (10%)", "-12.50".
struct TypesetTotal {
    std::string label;
    std::string amount;
    bool strong = false;  // the total due, in bold
};

struct TypesetPage {
    std::string title;                    // "INVOICE", "STATEMENT", "PURCHASE ORDER"
    std::vector<std::string> letterhead;  // the business's name, then its address lines
    std::string logo;                     // a PNG file drawn beside the letterhead; empty: none
    std::string number;                   // empty for a document without one
    std::string date;
    std::string terms;
    std::string terms_label;  // "Terms", "Ship Via"
    int page = 1;             // page k of n
    int page_count = 1;
    std::string address_label;  // "SOLD TO", "VENDOR"
    std::vector<std::string> address;
    std::string ship_to;  // empty: no SHIP TO block
    std::vector<TypesetItem> items;
    std::vector<TypesetTotal> totals;
    std::string message;
    std::string closing;  // "Thank you!" on the last page
    int copies = 1;       // how often the page is printed on paper (a PDF file holds it once)
    // The PDF's document information.
    std::string author;   // the business
    std::string subject;  // "Invoice 1001 for ACME SUPPLY"
    std::string created;  // local time of printing, "YYYY-MM-DD HH:MM:SS"
};

// The page as one text and back, for handing it across the boundary of the ports module.
// The text is lines of "key<TAB>value" with tabs, line ends and backslashes escaped.
std::string encode_typeset_page(const TypesetPage& page);
TypesetPage decode_typeset_page(std::string_view text);

}  // namespace quirva
