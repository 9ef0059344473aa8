/*
 * Pins down the field rules as tables of typed or stored texts and the results they must give,
 * without touching a file. The two check tests walk a table in which a null pointer selects the
 * outcome: a refusal among the ZIP codes, an accepted value among the widths. The remaining tests
 * call the display, number, matching and free-record functions directly. High bytes are code page
 * 437 here, except in the ZIP table, where three UTF-8 bytes spell a fullwidth digit that must not
 * pass for "1".
 */
#include "addrcd/field_rules.hpp"

#include <gtest/gtest.h>

namespace quirva::addrcd {
namespace {

TEST(AddrcdFieldRules, ZipCodesAreTakenInThreeFormsAndStoredAsNineCharacters) {
    struct Case {
        const char* typed;
        const char* stored;  // nullptr: refused
    } cases[] = {
        {"62701", "62701    "},
        {"62701-1234", "627011234"},
        {"627011234", "627011234"},
        {"  62701  ", "62701    "},
        {"", "         "},
        {" ", "         "},
        {"6270", nullptr},
        {"627012", nullptr},
        {"62701-123", nullptr},
        {"62701 1234", nullptr},
        {"6270A", nullptr},
        {"62701-12345", nullptr},
        {"62701--234", nullptr},
        {"-62701", nullptr},
        {"\xEF\xBC\x91"
         "2345",
         nullptr},
    };
    for (const auto& c : cases) {
        Checked checked = check_zip(c.typed);
        if (c.stored) {
            // ASSERT rather than EXPECT: it leaves the test at once, so an empty optional is not
            // dereferenced on the next line.
            ASSERT_TRUE(checked.value) << c.typed;
            EXPECT_EQ(*checked.value, c.stored) << c.typed;
        } else {
            EXPECT_FALSE(checked.value) << c.typed;
            // Just the part that names the accepted forms is matched, so the rest of the sentence
            // may be reworded freely.
            EXPECT_NE(checked.problem.find("12345 or 12345-6789"), std::string::npos);
        }
    }
}

TEST(AddrcdFieldRules, FieldsAreHeldToTheirWidths) {
    struct Case {
        Field field;
        std::string typed;
        const char* problem;  // nullptr: taken
    } cases[] = {
        {Field::code, std::string(18, 'C'), nullptr},
        {Field::code, std::string(19, 'C'), "The code takes at most 18 characters, not 19."},
        {Field::name, std::string(25, 'N'), nullptr},
        {Field::name, std::string(26, 'N'), "The name takes at most 25 characters, not 26."},
        {Field::addr, std::string(26, 'A'), "The address takes at most 25 characters, not 26."},
        {Field::city, std::string(40, 'C'), "The city takes at most 25 characters, not 40."},
        {Field::opt, std::string(26, 'O'),
         "The optional line takes at most 25 characters, not 26."},
        // Trailing spaces are padding and do not count.
        {Field::name, std::string(25, 'N') + "   ", nullptr},
        {Field::code, "", "Every record needs a code: a blank code marks an empty record."},
        {Field::code, "   ", "Every record needs a code: a blank code marks an empty record."},
        {Field::name, "", nullptr},
        {Field::name, "TAB\tHERE", "The name cannot hold a line break or control character."},
        {Field::name, "Caf\x82 Ren\x82", nullptr},  // CP437 accented letters
    };
    for (const auto& c : cases) {
        Checked checked = check_field(c.field, c.typed);
        if (c.problem) {
            EXPECT_FALSE(checked.value) << c.typed;
            EXPECT_EQ(checked.problem, c.problem);
        } else {
            ASSERT_TRUE(checked.value) << c.typed;
            EXPECT_EQ(checked.value->size(), field_width(c.field));
            // Both sides are trimmed because the stored value is padded and the typed one may
            // carry spaces of its own: 25 letters and 3 spaces typed are 25 characters stored.
            EXPECT_EQ(trim_padding(*checked.value), trim_padding(c.typed));
        }
    }
}

TEST(AddrcdFieldRules, StoredZipCodesAreShownWithTheirDash) {
    EXPECT_EQ(shown_zip("627011234"), "62701-1234");
    EXPECT_EQ(shown_zip("62701    "), "62701");
    EXPECT_EQ(shown_zip("         "), "");
    // The length is given explicitly, since a literal of zero bytes taken as a C string would end
    // at the first one.
    EXPECT_EQ(shown_zip(std::string(9, '\0')), "");
    // Whatever else a file holds is shown as it stands.
    EXPECT_EQ(shown_zip("62701-12 "), "62701-12");
    EXPECT_EQ(shown_zip("K1A 0B1  "), "K1A 0B1");
}

TEST(AddrcdFieldRules, RecordNumbersAreWholeNumbersFromOneTo1000) {
    EXPECT_EQ(parse_record_number("1"), 1);
    EXPECT_EQ(parse_record_number(" 1000 "), 1000);
    EXPECT_EQ(parse_record_number("007"), 7);
    // "2.5" and "12a" begin with a good number, so the whole text has to be consumed; the last one
    // is too large for a 32-bit long and must be refused, not wrapped.
    for (const char* bad : {"0", "1001", "-3", "2.5", "12a", "", " ", "abc", "99999999999999"}) {
        EXPECT_FALSE(parse_record_number(bad)) << bad;
    }
}

TEST(AddrcdFieldRules, FindMatchesTheStartOfAFieldWithoutRegardToCase) {
    EXPECT_TRUE(starts_with_folded("ACME SUPPLY       ", "acme"));
    EXPECT_TRUE(starts_with_folded("acme supply", "ACME S"));
    EXPECT_TRUE(starts_with_folded("  ACME", "acme"));  // leading spaces passed over
    EXPECT_FALSE(starts_with_folded("THE ACME", "acme"));
    // The field is shorter than the text sought and agrees as far as it goes, which is not a
    // match.
    EXPECT_FALSE(starts_with_folded("ACM", "acme"));
    EXPECT_FALSE(starts_with_folded("ACME", ""));
    // Code page 437: \x82 is e acute, \x90 E acute; \x81 u umlaut, \x9A U umlaut.
    EXPECT_TRUE(starts_with_folded("\x90tienne", "\x82T"));
    EXPECT_TRUE(starts_with_folded("M\x81ller", "M\x9ALL"));
    // Case is folded but accents are not: a plain E and an e acute stay different letters.
    EXPECT_FALSE(starts_with_folded("Etienne", "\x82t"));
}

TEST(AddrcdFieldRules, OnlyARecordHoldingNothingIsFree) {
    AddressRecord r = empty_record();
    EXPECT_TRUE(is_free(r));
    // The braces zero the raw record, so this is the zero-byte kind of blank, beside the spaces of
    // empty_record().
    EXPECT_TRUE(is_free(AddressRecord::from_bytes(RecordFile::Record{})));  // past the end
    r.name = "KEPT NAME";
    EXPECT_TRUE(r.is_empty());  // the billing program's lists leave it out
    EXPECT_FALSE(is_free(r));   // but it is not taken for a new record
}

}  // namespace
}  // namespace quirva::addrcd
