#pragma once
// The one document being prepared: header, address, 17 line slots, totals and the state of
// a print run. Nothing of it is stored in a file except through the setup record.
#include <array>
#include <string>
#include <string_view>

namespace quirva {

// The kind of document; its one-character code ("1", "2", "3") is what the program
// compares and names in its texts.
enum class DocumentKind { none, statement, invoice, purchase_order };

// How the address was chosen; the codes "1" to "6" in that order, none yet before.
enum class AddressSource { none, typed, search, list, selected, series, next_document };

// The code of a kind ("1", "2", "3"; "" for none).
std::string_view kind_code(DocumentKind kind);
// The address source of a code "1" to "6" (anything else is none).
AddressSource address_source_from_code(std::string_view code);

struct LineItem {
    std::string qty;
    std::string description;
    std::string unit_price;
    std::string tax_flag;
    std::string extension;
    double taxable_amount = 0.0;
    // The values of the previous pass over the lines, shown and kept on Enter.
    std::string kept_qty;
    std::string kept_description;
    std::string kept_unit_price;
    std::string kept_tax_flag;
    std::string kept_extension;
};

struct Document {
    static constexpr int slot_count = 17;

    struct Header {
        DocumentKind kind = DocumentKind::none;
        std::string number_text;  // the document number as typed or moved on; empty: none
        // The number this document carries on paper, fixed when its print starts (" 1001");
        // empty for a document without a number.
        std::string printed_number;
        // printed_number has reached the printer: SETUP2.DAT has moved past it, and only a
        // reprint of this document or a later page of its run may carry it again.
        bool number_used = false;
        std::string terms;    // the terms of payment (or routing, for a purchase order)
        int page_number = 0;  // the page of a multi-page run being entered, 0 outside one
        int page_count = 0;   // the pages of that run
        void reset() { *this = {}; }
    };

    struct Address {
        std::string address_line1;  // a typed line, "CASH", or a record number
        std::string address_line2;
        std::string address_line3;
        std::string address_line4;
        std::string ship_to;             // the ship-to text of this document
        std::string last_ship_to;        // the ship-to shown as the default next time
        bool skip_ship_to_once = false;  // the next address panel skips the ship-to question
        AddressSource address_source = AddressSource::none;
        std::string printed_zip;  // the ZIP code as the last print wrote it
        void reset() { *this = {}; }
    };

    struct Entry {
        double current_extension = 0.0;  // the extension of the line being entered
        int entry_pass = 0;              // passes over the lines since the document started
        int lines_entered = 0;           // lines entered in this pass
        bool revisiting_lines = false;   // "   Change Desc  ": the printed lines are gone over
        bool number_adjusted = false;    // the number menu shows the number alone
        bool frame_only_once = false;    // the next entry form draws only its frame
        bool from_catalogue = false;     // the description was taken from the catalogue
        int catalogue_index = 0;         // the catalogue entry it was taken from, 1 to 17
        void reset() { *this = {}; }
    };

    struct Totals {
        double sub_total = 0.0;
        double discount_percent = 0.0;  // the discount as a decimal (.10 for 10 %)
        double discount_amount = 0.0;
        double discounted_sub_total = 0.0;
        double taxable_total = 0.0;
        double sales_tax = 0.0;
        double ship_hand = 0.0;
        double amount_paid = 0.0;
        double total_due = 0.0;
        std::string temporary_tax_rate;  // a rate for this document only; empty: the setup's
        std::string message;             // the one-line message printed above "THANK YOU!"
        bool no_print = false;           // the purchase order prints without prices
        bool discount_pending = false;   // a discount was asked for and is not worked out yet
        bool discount_requested = false;
        std::string change_message_answer;  // the answer to "CHANGE MESSAGE ?  Y/N : "
        void reset() { *this = {}; }
    };

    struct PrintRun {
        std::string copies_text;       // the copies to print now, as typed
        std::string last_copies_text;  // the copies of the last answer, for a later page
        std::string pages_text;        // the pages, as typed
        double copies_left = 0;
        double page_copies_left = 0;
        double pages_left = 0;  // pages of a multi-page run still to be entered and printed
        bool multi_page_run = false;
        bool page_footer_wanted = false;  // each page ends with "Page k of n"
        double run_sheets = 0;            // sheets of the whole run: pages times copies
        double sheets_before_last_page = 0;
        bool page_footer_done = false;      // the footer of the page just printed is out
        bool reprint_running_page = false;  // the page just printed is printed again
        bool reprint_after_run = false;     // the last page of a finished run is printed again
        bool reprint_single = false;        // one copy of a several-copy print again
        // The next print is "  Prt Same One  " of the document just printed: it carries the
        // same number.
        bool same_one = false;
        // With several copies a page of a multi-page run is counted off when the operator
        // leaves the after-print menu, not after each copy.
        bool advance_number_later = false;
        int last_run_page = 0;  // the page and page count of the run's last printed page
        int last_run_page_count = 0;
        double left_margin = 0;  // the printing left margin taken from the setup
        void reset() { *this = {}; }
    };

    struct Series {
        std::string series_copies_text;  // "How Many Copies of Each ? " as typed
        double series_copies = 0;
        double series_copies_left = 0;
        void reset() { *this = {}; }
    };

    Header header;
    Address address;
    // Line slots 1 to 17 (index 0 is slot 1).
    std::array<LineItem, slot_count> lines{};
    Entry entry;
    Totals totals;
    PrintRun run;
    Series series;

    LineItem& slot(int k) { return lines.at(static_cast<std::size_t>(k - 1)); }
    const LineItem& slot(int k) const { return lines.at(static_cast<std::size_t>(k - 1)); }

    bool is_statement() const { return header.kind == DocumentKind::statement; }
    bool is_invoice() const { return header.kind == DocumentKind::invoice; }
    bool is_purchase_order() const { return header.kind == DocumentKind::purchase_order; }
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
