#include "core/document.hpp"

#include "core/address_record.hpp"

namespace quirva {

void reset_document(Document& d) {
    d.temporary_tax_rate.clear();
    d.pages_text.clear();
    d.skip_ship_to_once.clear();
    d.address_source.clear();
    d.copies_text.clear();
    d.last_copies_text.clear();
    d.address_line1.clear();
    d.no_print = 0;
    d.entry_pass = 0;
    d.pages_left = 0;
    d.page_footer_wanted = 0;
    d.reprint_running_page = 0;
    d.multi_page_run = 0;
    d.copies_left = 0;
    d.page_copies_left = 0;
    d.page_number = 0;
    d.page_count = 0;
}

void clear_entry_scratch(Document& d) {
    d.address_line4.clear();
    d.copies_text.clear();
}

void clear_typed_address(Document& d) {
    d.address_line1.clear();
    d.address_line2.clear();
    d.address_line3.clear();
    d.address_line4.clear();
}

void clear_record_fields(Document& d, AddressRecord& record) {
    record = AddressRecord{};
    d.ship_to.clear();
    d.printed_zip.clear();
}

void clear_line(Document& d, int slot) {
    d.slot(slot) = LineItem{};
    d.current_extension = 0.0;
}

void clear_totals(Document& d) {
    d.current_extension = 0.0;
    d.sales_tax = 0.0;
    d.taxable_total = 0.0;
    d.sub_total = 0.0;
    d.discounted_sub_total = 0.0;
    d.discount_percent = 0.0;
    d.total_due = 0.0;
    d.ship_hand = 0.0;
    d.discount_amount = 0.0;
    d.amount_paid = 0.0;
    d.ship_to.clear();
    d.message.clear();
}

void clear_lines_and_totals(Document& d) {
    for (int k = 1; k <= Document::slot_count; ++k) clear_line(d, k);
    clear_totals(d);
}

void clear_after_error(Document& d) {
    d.address_source.clear();
    d.address_line1.clear();
    d.address_line3.clear();
    d.address_line4.clear();
    d.printed_zip.clear();
}

void clear_series_state(Document& d) {
    d.advance_number_later.clear();
    d.series_copies_text.clear();
    d.series_copies = 0;
    d.series_copies_left = 0;
}

}  // namespace quirva
