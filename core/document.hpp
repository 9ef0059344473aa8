#pragma once
// The one document being prepared: header, address, 17 line slots, totals and the state of
// a print run. Nothing of it is stored in a file except through the setup record.
#include <array>
#include <string>

namespace quirva {

// The one-character kind codes; every kind-dependent step compares the code.
namespace document_kind {
inline constexpr const char* statement = "1";
inline constexpr const char* invoice = "2";
inline constexpr const char* purchase_order = "3";
}  // namespace document_kind

// How the address was chosen: "1" typed or by record number, "2" search, "3" list viewed,
// "4" the selected record printed, "5" series, "6" next document; empty: none yet.
namespace address_source_code {
inline constexpr const char* typed = "1";
inline constexpr const char* search = "2";
inline constexpr const char* list = "3";
inline constexpr const char* selected = "4";
inline constexpr const char* series = "5";
inline constexpr const char* next_document = "6";
}  // namespace address_source_code

struct LineItem {
    std::string qty;
    std::string description;
    std::string unit_price;
    std::string tax_flag;
    std::string extension;
    double taxable_amount = 0.0;
    std::string kept_qty;
    std::string kept_description;
    std::string kept_unit_price;
    std::string kept_tax_flag;
    std::string kept_extension;
};

struct Document {
    static constexpr int slot_count = 17;

    // Header.
    std::string kind;
    std::string number_text;
    std::string terms;
    int page_number = 0;
    int page_count = 0;

    // Address.
    std::string address_line1;
    std::string address_line2;
    std::string address_line3;
    std::string address_line4;
    std::string ship_to;
    std::string last_ship_to;
    std::string skip_ship_to_once;
    std::string address_source;
    std::string printed_zip;

    // Line slots 1 to 17 (index 0 is slot 1).
    std::array<LineItem, slot_count> lines{};
    LineItem& slot(int k) { return lines.at(static_cast<std::size_t>(k - 1)); }
    const LineItem& slot(int k) const { return lines.at(static_cast<std::size_t>(k - 1)); }

    // Entry state.
    double current_extension = 0.0;
    int entry_pass = 0;
    int lines_entered = 0;
    int revisiting_lines = 0;
    int number_adjusted = 0;
    int frame_only_once = 0;
    std::string advance_number_later;
    int from_catalogue = 0;
    int catalogue_index = 0;

    // Totals.
    double sub_total = 0.0;
    double discount_percent = 0.0;
    double discount_amount = 0.0;
    double discounted_sub_total = 0.0;
    double taxable_total = 0.0;
    double sales_tax = 0.0;
    double ship_hand = 0.0;
    double amount_paid = 0.0;
    double total_due = 0.0;
    std::string temporary_tax_rate;
    std::string message;
    int no_print = 0;
    std::string discount_pending;
    int discount_requested = 0;
    std::string change_message_answer;

    // Print run.
    std::string copies_text;
    std::string last_copies_text;
    std::string pages_text;
    double copies_left = 0;
    double page_copies_left = 0;
    double pages_left = 0;
    int multi_page_run = 0;
    int page_footer_wanted = 0;
    double run_sheets = 0;
    double sheets_before_last_page = 0;
    int page_footer_done = 0;
    int reprint_running_page = 0;
    int reprint_after_run = 0;
    int reprint_single = 0;
    // 1 while a reprint set up by "  Prt Same One  " has moved the number back (or kept its
    // advance pending) and has not been printed yet: leaving the print menu without printing
    // moves the number on again, so the next document never repeats a printed number.
    int reprint_number_owed = 0;
    int last_run_page = 0;
    int last_run_page_count = 0;

    // Series print.
    std::string series_copies_text;
    double series_copies = 0;
    double series_copies_left = 0;

    // The printing left margin taken from the setup when a document starts.
    double left_margin = 0;

    bool is_statement() const { return kind == document_kind::statement; }
    bool is_invoice() const { return kind == document_kind::invoice; }
    bool is_purchase_order() const { return kind == document_kind::purchase_order; }
};

struct AddressRecord;

// The reset routines: each empties or zeroes exactly the fields it names.
void reset_document(Document& d);
void clear_entry_scratch(Document& d);
void clear_typed_address(Document& d);
void clear_record_fields(Document& d, AddressRecord& record);
void clear_line(Document& d, int slot);
void clear_lines_and_totals(Document& d);
void clear_totals(Document& d);
void clear_after_error(Document& d);
void clear_series_state(Document& d);

}  // namespace quirva
