/*
 * Runs document_name over a table of kinds, numbers and raw codes, which also exercises
 * file_name_code through it.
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
    // In the quoted name the byte 0x81 becomes one '_', the slash and quote together another, and
    // the closing quote nothing. "-_-" holds only kept characters, so it follows the joining '-'
    // unchanged. The day is passed for every kind but shows only in a statement with a code.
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
        EXPECT_EQ(document_name(c.kind, c.number, c.code, "2026-12-20"), c.expected);
    }
}

}  // namespace
}  // namespace quirva
