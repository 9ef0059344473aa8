/*
 * Checks which column each of a table of header names leads to, with nullopt for names that must
 * stay unknown, and then checks one key directly. The names go through import_column_named, so
 * they test the key rules and the table of known names together.
 */
#include "addrcd/column_names.hpp"

#include <gtest/gtest.h>

namespace quirva {
namespace {

TEST(ColumnNames, OwnAndCommonNamesWithoutCaseSpacesOrPunctuation) {
    // The literals with \xA0 are split before "Code" because a hex escape takes in every hex digit
    // after it, and C is one.
    const struct {
        const char* name;
        std::optional<ImportColumn> column;
    } cases[] = {
        {"code", ImportColumn::code},
        {" CODE ", ImportColumn::code},
        {"Customer", ImportColumn::code},
        {"Customer No", ImportColumn::code},
        {"Customer No.", ImportColumn::code},
        {"cust_code", ImportColumn::code},
        {"Cust Code", ImportColumn::code},
        {"Company", ImportColumn::name},
        {"Name", ImportColumn::name},
        {"Street", ImportColumn::addr},
        {"Address", ImportColumn::addr},
        {"Address 1", ImportColumn::addr},
        {"ADDRESS-1", ImportColumn::addr},
        {"Town", ImportColumn::city},
        {"City", ImportColumn::city},
        {"Address 2", ImportColumn::opt},
        {"Country", ImportColumn::opt},
        {"ZIP", ImportColumn::zip},
        {"Zip Code", ImportColumn::zip},
        {"ZIP-Code", ImportColumn::zip},
        {"Postcode", ImportColumn::zip},
        {"Postal Code", ImportColumn::zip},
        {"Postal\xC2\xA0" "Code", ImportColumn::zip},
        {"Zip\xA0" "Code", ImportColumn::zip},
        {"No", ImportColumn::number},
        {"No.", ImportColumn::number},
        {"#Record", ImportColumn::number},
        {"number", ImportColumn::number},
        {"Phone", std::nullopt},
        {"State", std::nullopt},
        {"Address 3", std::nullopt},
        {"", std::nullopt},
        {"Straße", std::nullopt},  // a letter outside ASCII is kept, not dropped
    };
    // EXPECT_EQ doesn't stop the test, so one run reports every failing name.
    for (const auto& c : cases) {
        EXPECT_EQ(import_column_named(c.name), c.column) << c.name;
    }
    // The tab, space and brackets go, while the digit stays; keeping digits is what tells "Address
    // 1" from "Address 2".
    EXPECT_EQ(column_key("Zip\tCode (5)"), "zipcode5");
}

}  // namespace
}  // namespace quirva
