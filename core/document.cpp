/*
 * Translates between the enums and their one-character codes and empties groups of fields in the
 * Document it is given. The groups overlap, and a field that a function does not touch keeps its
 * value into the next step, so the choice of function decides what carries over.
 */
#include "core/document.hpp"

#include "core/address_record.hpp"

namespace quirva {

std::string_view kind_code(DocumentKind kind) {
    switch (kind) {
        case DocumentKind::statement:
            return "1";
        case DocumentKind::invoice:
            return "2";
        case DocumentKind::purchase_order:
            return "3";
        case DocumentKind::none:
            break;
    }
    return "";
}

AddressSource address_source_from_code(std::string_view code) {
    // The cast relies on the enum's order, with none as 0: "3" gives 3, which is list. "", "7" and
    // "12" give none.
    if (code.size() != 1 || code[0] < '1' || code[0] > '6') return AddressSource::none;
    return static_cast<AddressSource>(code[0] - '0');
}

// Leaves the lines, the amounts, the kind and the document number alone.
void reset_document(Document& d) {
    d.totals.temporary_tax_rate.clear();
    d.run.pages_text.clear();
    d.address.skip_ship_to_once = false;
    d.address.address_source = AddressSource::none;
    d.run.copies_text.clear();
    d.run.last_copies_text.clear();
    d.address.address_line1.clear();
    d.totals.no_print = false;
    d.entry.entry_pass = 0;
    d.run.pages_left = 0;
    d.run.page_footer_wanted = false;
    d.run.reprint_running_page = false;
    d.run.multi_page_run = false;
    d.run.copies_left = 0;
    d.run.page_copies_left = 0;
    d.header.page_number = 0;
    d.header.page_count = 0;
}

void clear_entry_scratch(Document& d) {
    d.address.address_line4.clear();
    d.run.copies_text.clear();
}

void clear_typed_address(Document& d) {
    d.address.address_line1.clear();
    d.address.address_line2.clear();
    d.address.address_line3.clear();
    d.address.address_line4.clear();
}

// The code becomes "" and not 18 spaces, so is_empty() is false for a record cleared here.
void clear_record_fields(Document& d, AddressRecord& record) {
    record = AddressRecord{};
    d.address.ship_to.clear();
    d.address.printed_zip.clear();
}

// The slot runs from 1 to 17; another number makes at() throw. The kept values go too, so Enter
// has nothing to bring back.
void clear_line(Document& d, int slot) {
    d.slot(slot) = LineItem{};
    d.entry.current_extension = 0.0;
}

void clear_totals(Document& d) {
    d.entry.current_extension = 0.0;
    d.totals.sales_tax = 0.0;
    d.totals.taxable_total = 0.0;
    d.totals.sub_total = 0.0;
    d.totals.discounted_sub_total = 0.0;
    d.totals.discount_percent = 0.0;
    d.totals.total_due = 0.0;
    d.totals.ship_hand = 0.0;
    d.totals.discount_amount = 0.0;
    d.totals.amount_paid = 0.0;
    d.address.ship_to.clear();
    d.totals.message.clear();
}

void clear_lines_and_totals(Document& d) {
    for (int k = 1; k <= Document::slot_count; ++k) clear_line(d, k);
    clear_totals(d);
}

void clear_after_error(Document& d) {
    d.address.address_source = AddressSource::none;
    d.address.address_line1.clear();
    d.address.address_line3.clear();
    d.address.address_line4.clear();
    d.address.printed_zip.clear();
}

// The flag belongs to the print run, so resetting the series alone would leave it set.
void clear_series_state(Document& d) {
    d.run.advance_number_later = false;
    d.series.reset();
}

}  // namespace quirva
