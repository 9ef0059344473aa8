/*
 * Checks document names and the after-print line against tables of exact expected texts. Each row
 * runs under a SCOPED_TRACE, so a failure shows which row it came from.
 */
#include "printing/document_name.hpp"

#include <gtest/gtest.h>

namespace quirva {
namespace {

TEST(DocumentName, CarriesKindNumberAndCleanedCode) {
    struct Case {
        JournalKind kind;
        std::optional<long> number;
        const char* code;
        const char* expected;
    };
    // In the M\x81LLER row the slash and quote form one run and give one '_', while the last quote
    // has nothing after it and gives none. Characters already fit, as in "-_-", stay even at the
    // ends.
    const Case cases[] = {
        {JournalKind::invoice, 1001, "ACME01            ", "INVOICE-1001-ACME01"},
        {JournalKind::invoice, 1001, "", "INVOICE-1001"},
        {JournalKind::invoice, std::nullopt, "ACME01", "INVOICE-ACME01"},
        {JournalKind::purchase_order, 1002, "BOLT 02", "PURCHASE-ORDER-1002-BOLT_02"},
        {JournalKind::statement, std::nullopt, "ACME01", "STATEMENT-ACME01-2026-12-20"},
        {JournalKind::statement, std::nullopt, "   ", "STATEMENT"},
        {JournalKind::invoice, 7, "../../etc/x", "INVOICE-7-etc_x"},
        {JournalKind::invoice, 7, "M\x81LLER/\"1\"", "INVOICE-7-M_LLER_1"},
        {JournalKind::invoice, 7, "-_-", "INVOICE-7--_-"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        // Every row gets the same day, so the invoice and order rows also show that it is left out
        // there.
        EXPECT_EQ(document_name(c.kind, c.number, c.code, "2026-12-20"), c.expected);
    }
}

// The after-print line fits row 24 and keeps the file's name whole where it can.
TEST(PrintedNote, KeepsTheDestinationsFileName) {
    struct Case {
        const char* name;
        const char* destination;
        const char* expected;
    };
    // The second row's whole line would be 82 characters, so the name is dropped. In the third the
    // destination alone has 67, and with "Printed to " makes 78, so its last 60 are kept.
    const Case cases[] = {
        {"INVOICE-1001-SMITH01", "PRINTER.OUT", "Printed INVOICE-1001-SMITH01 to PRINTER.OUT"},
        {"STATEMENT-MUELLER01-2027-01-01", "PDF STATEMENT-MUELLER01-2027-01-01-2.pdf",
         "Printed to PDF STATEMENT-MUELLER01-2027-01-01-2.pdf"},
        {"INVOICE-1001", "PDF /home/accounts/billing/archive/2027/january/INVOICE-1001-17.pdf",
         "Printed to ...me/accounts/billing/archive/2027/january/INVOICE-1001-17.pdf"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.destination);
        std::string note = printed_note(c.name, c.destination, 74);
        EXPECT_EQ(note, c.expected);
        EXPECT_LE(note.size(), 74u);
    }
}

}  // namespace
}  // namespace quirva
