/*
 * Checks how journal entries become typeset pages, from single money and rate texts up to whole
 * pages of each kind. The page tests start from the entry that invoice() builds and change only
 * the fields they are about, with a temporary directory standing for the data directory. One test
 * leaves entries aside and sends a page through its text encoding and back.
 */
#include "printing/typeset_entry.hpp"

#include <gtest/gtest.h>

#include "tests/test_support.hpp"

namespace quirva {
namespace {

TEST(TypesetEntry, MoneyAndRates) {
    struct Money {
        std::int64_t cents;
        // Covers the padding of a single digit of cents, the sign, one and two commas, and the
        // lowest int64, which has no positive counterpart.
        const char* text;
    } money[] = {{0, "0.00"},
                 {5, "0.05"},
                 {-1250, "-12.50"},
                 {123450, "1,234.50"},
                 {100000000, "1,000,000.00"},
                 {INT64_MIN, "-92,233,720,368,547,758.08"}};
    for (const auto& m : money) EXPECT_EQ(typeset_money(m.cents), m.text) << m.cents;
    struct Rate {
        double fraction;
        // Trailing zeros go only after the point: 7.500 shrinks to 7.5, but 100.000 must stay 100.
        const char* text;
    } rates[] = {{0.1, "10%"}, {0.06, "6%"}, {0.0625, "6.25%"}, {0.075, "7.5%"}, {1, "100%"}};
    for (const auto& r : rates) EXPECT_EQ(typeset_percent(r.fraction), r.text) << r.fraction;
}

// The sums agree with each other: 2500 less a tenth is 2250, 6% of that is 135, and 2250 + 135 =
// 2385. Page numbers are left as they are, which the page must treat as a single, last page.
JournalEntry invoice() {
    JournalEntry e;
    e.kind = JournalKind::invoice;
    e.number = 1001;
    e.date_text = "Dec 20 2026";
    e.printed_at = "2026-12-20 14:03:55";
    e.customer_name = "ACME SUPPLY";
    e.address_lines = {"ACME SUPPLY", "1 MAIN ST", "SPRINGFIELD IL 62701"};
    e.ship_to = "DOCK 4";
    e.terms = "NET 30";
    // Three different slots: a full line, a note with leading blanks and no amounts, and a slot
    // with only zeros that must vanish.
    e.lines = {{1, "2", "WIDGETS", "12.5", "Tx", " 25"},
               {2, "", "   NOTE ONLY", "", "", ""},
               {3, "", "", "0", "", " 0"}};
    e.sub_total = 2500;
    e.discount_percent = 0.1;
    e.discount = 250;
    e.tax_rate = 0.06;
    e.sales_tax = 135;
    e.total_due = 2385;
    return e;
}

TEST(TypesetEntry, AnInvoiceAsItsPageSaysIt) {
    testing::TempDir dir;
    // Only the file's name matters, as the page carries the path and not the picture.
    dir.write("logo.png", "not looked into here");
    SetupRecord setup;
    // Trailing blanks, an empty line and a line of blanks try out the trimming; two lines should
    // be left.
    setup.return_name = "BAKER & SONS     ";
    setup.return_street = "12 MILL ROAD";
    setup.return_city_state_zip = "";
    setup.return_line4 = "  ";
    TypesetPage p = typeset_page_for(invoice(), setup, DataDirectory(dir.path()));
    EXPECT_EQ(p.title, "INVOICE");
    EXPECT_EQ(p.letterhead, (std::vector<std::string>{"BAKER & SONS", "12 MILL ROAD"}));
    EXPECT_EQ(p.logo, (dir.path() / "logo.png").string()) << "LOGO.PNG whatever its case";
    EXPECT_EQ(p.number, "1001");
    EXPECT_EQ(p.address_label, "SOLD TO");
    EXPECT_EQ(p.ship_to, "DOCK 4");
    ASSERT_EQ(p.items.size(), 2u) << "an empty slot is no row";
    EXPECT_EQ(p.items[0].unit_price, "12.50");
    EXPECT_EQ(p.items[0].tax_mark, "Tx");
    EXPECT_EQ(p.items[0].amount, "25.00");
    EXPECT_EQ(p.items[1].description, "NOTE ONLY");
    // A note without an amount shows nothing rather than 0.00.
    EXPECT_EQ(p.items[1].amount, "");
    std::vector<std::pair<std::string, std::string>> totals;
    // Label and amount are copied out as pairs so that one comparison covers the texts, their
    // number and their order.
    for (const auto& t : p.totals) totals.push_back({t.label, t.amount});
    EXPECT_EQ(totals, (std::vector<std::pair<std::string, std::string>>{{"Sub Total", "25.00"},
                                                                        {"Discount 10%", "-2.50"},
                                                                        {"Sales Tax 6%", "1.35"},
                                                                        {"Total Due", "23.85"}}));
    EXPECT_TRUE(p.totals.back().strong);
    EXPECT_EQ(p.closing, "Thank you!");
    EXPECT_EQ(p.author, "BAKER & SONS");
    EXPECT_EQ(p.subject, "Invoice 1001 for ACME SUPPLY");
}

// The page crosses into the ports module as text: every field comes back as it went.
TEST(TypesetEntry, APageCrossesAsTextUnchanged) {
    TypesetPage p;
    p.title = "INVOICE";
    // Tabs, backslashes and line ends are the characters most likely to clash with a text
    // encoding's own separators and escapes.
    p.letterhead = {"A\tB", "back\\slash", "line\nend\r"};
    // The second item is empty in every field and must still come back as an item, so the count is
    // checked too.
    p.items = {{"1", "x\ty", "", "Tx", "9.99"}, {"", "", "", "", ""}};
    p.totals = {{"Total Due", "9.99", true}, {"Sub Total", "", false}};
    p.page = 2;
    p.page_count = 3;
    p.copies = 4;
    p.created = "2026-12-20 14:03:55";
    TypesetPage back = decode_typeset_page(encode_typeset_page(p));
    // Comparing the encodings covers what the encoder writes, but a field it left out would be
    // missing from both sides; the direct checks that follow guard against that for some fields.
    EXPECT_EQ(encode_typeset_page(back), encode_typeset_page(p));
    EXPECT_EQ(back.letterhead, p.letterhead);
    ASSERT_EQ(back.items.size(), 2u);
    EXPECT_EQ(back.items[0].description, "x\ty");
    EXPECT_TRUE(back.totals[0].strong);
    EXPECT_EQ(back.copies, 4);
}

TEST(TypesetEntry, KindsAndPages) {
    testing::TempDir dir;
    SetupRecord setup;
    JournalEntry first = invoice();
    first.page = 1;
    first.page_count = 2;
    TypesetPage page = typeset_page_for(first, setup, DataDirectory(dir.path()));
    EXPECT_EQ(page.totals.back().label, "Page Total") << "the total is due on the last page";
    EXPECT_EQ(page.closing, "");
    EXPECT_EQ(page.logo, "");

    JournalEntry po = invoice();
    po.kind = JournalKind::purchase_order;
    // The order's sum is shown only if the printed copy contains "Sub Total $ ", so the test
    // supplies such a line.
    po.bytes = "      Sub Total $      25.00\r\n";
    TypesetPage order = typeset_page_for(po, setup, DataDirectory(dir.path()));
    EXPECT_EQ(order.title, "PURCHASE ORDER");
    EXPECT_EQ(order.address_label, "VENDOR");
    ASSERT_EQ(order.totals.size(), 1u) << "an order has no tax or discount block";
    // The sub total of 2500 cents, not the 2385 due: the discount and tax still in the entry play
    // no part in an order.
    EXPECT_EQ(order.totals[0].amount, "25.00");
    po.bytes = "\r\n\r\n\r\n\r\n";  // printed with NoPrint: no sum on paper
    EXPECT_TRUE(typeset_page_for(po, setup, DataDirectory(dir.path())).totals.empty());

    JournalEntry statement = invoice();
    statement.kind = JournalKind::statement;
    // A statement has no number, and its page must show an empty text for it.
    statement.number.reset();
    TypesetPage s = typeset_page_for(statement, setup, DataDirectory(dir.path()));
    EXPECT_EQ(s.title, "STATEMENT");
    EXPECT_EQ(s.number, "");
    // The entry still says "DOCK 4", so the blank comes from the kind of document and not from
    // missing data.
    EXPECT_EQ(s.ship_to, "") << "a statement ships nothing";
}

}  // namespace
}  // namespace quirva
