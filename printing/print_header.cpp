// The top of a printed document: title, date, number, return address, the address block,
// the ship-to and terms lines and the column heading.
#include <cmath>
#include <string>

#include "basic/numbers.hpp"
#include "core/current_record.hpp"
#include "core/document.hpp"
#include "core/program.hpp"
#include "printing/printed_form.hpp"
#include "printing/printing_screens.hpp"

namespace quirva {

namespace {

constexpr char escape = 27;

std::string left(const std::string& text, std::size_t n) {
    return text.substr(0, n);
}

// The size test comes first because the subtraction is unsigned: for a shorter text it would wrap
// to a huge position and substr would throw.
std::string right(const std::string& text, std::size_t n) {
    return text.size() <= n ? text : text.substr(text.size() - n);
}

// True for an empty text as well, so a caller that needs a real run of blanks has to check the
// length itself.
bool all_spaces(std::string_view text) {
    return text.find_first_not_of(' ') == text.npos;
}

// The ZIP code as printed: the five digits, and "-" with the extension when the
// extension's value reaches `threshold`.
std::string zip_form(const std::string& zip, bool extension_wanted) {
    // Takes both parts by position from the ends, so "12345-6789" and "123456789" both print as
    // 12345-6789.
    std::string form = left(zip, 5);
    if (extension_wanted) form += "-" + right(zip, 4);
    return form;
}

// Keeps the ZIP code in the document's address. When the last four characters have a value below 1
// only the first five are kept: "12345-0000" becomes "12345", while "12345-6789" stays whole.
void set_printed_zip(Program& p) {
    const std::string& zip = p.record.zip;
    p.document.address.printed_zip = numeric_value(right(zip, 4)) < 1 ? left(zip, 5) : zip;
}

// The count may have a fraction, which is dropped: 2.5 gives two lines. Zero or less gives none.
void print_empty_lines(Program& p, double count) {
    for (double i = 1; i <= count; ++i) p.printer.end_line();
}

}  // namespace

// Columns count from 1, so a margin below 1, such as an unset 0, becomes column 1.
int print_margin(const Program& program) {
    double margin = program.document.run.left_margin;
    if (margin < 1) return 1;
    return static_cast<int>(whole_number(margin));
}

// An empty text still ends its line, so the lines below keep their place on the form; only the
// move to the column is left out.
void print_line_at(Program& program, int column, std::string_view text) {
    if (!text.empty()) {
        program.printer.tab(column);
        program.printer.print(text);
    }
    program.printer.end_line();
}

// Not a full trim: it removes the longest of 10, 8, 6 or 4 trailing spaces that fits. Seven
// trailing spaces lose six and leave one; three are left as they are.
std::string address_cut(std::string_view text) {
    // Each blank tail keeps exactly the characters before it.
    for (std::size_t blank : {10u, 8u, 6u, 4u}) {
        // The length test has to come first, as it keeps the unsigned subtraction from wrapping on
        // a short text.
        if (text.size() >= blank && all_spaces(text.substr(text.size() - blank))) {
            return std::string(text.substr(0, text.size() - blank));
        }
    }
    return std::string(text);
}

// Seven lines in all, as many as a searched record's block and its closing line take when
// address_spacing_flag is "N".
void print_cash_sale(Program& program) {
    program.printer.end_line();
    print_line_at(program, 5, "CASH SALE");
    print_empty_lines(program, 5);
}

void print_record_address(Program& program) {
    Program& p = program;
    const Document& d = p.document;
    const AddressRecord& r = p.record;
    int margin = print_margin(p);

    // The block starts with an empty line only for "N". Otherwise the printer command takes its
    // place and ends no line, which makes the block one line shorter.
    if (p.setup.address_spacing_flag == "N") {
        p.printer.end_line();
    } else {
        set_printed_zip(p);
        // ESC "2": the printer's line spacing command; the name follows on this line.
        p.printer.send(static_cast<std::uint8_t>(escape));
        p.printer.send('2');
    }
    print_line_at(p, margin, r.name);
    print_line_at(p, margin, r.addr);

    double extension = numeric_value(right(r.zip, 4));
    // Ten leading spaces mark `opt` as blank. The length test matters because all_spaces is also
    // true for an empty text: a field shorter than ten characters gets the layout with its own
    // `opt` line.
    bool three_lines = r.opt.size() >= 10 && all_spaces(left(r.opt, 10));
    // Both layouts take two lines, so the block's height does not depend on `opt`: either city and
    // ZIP with an empty line after, or city and then `opt` with the ZIP. Their thresholds differ:
    // an extension worth exactly 1 is printed in the first and left out in the second.
    if (three_lines) {
        p.printer.tab(margin);
        p.printer.print(address_cut(r.city));
        p.printer.print(" ");
        p.printer.print(zip_form(r.zip, extension >= 1));
        p.printer.end_line();
        p.printer.end_line();
    } else {
        print_line_at(p, margin, r.city);
        p.printer.tab(margin);
        p.printer.print(address_cut(r.opt));
        p.printer.print(" ");
        p.printer.print(zip_form(r.zip, extension > 1));
        p.printer.end_line();
    }

    if (d.address.address_source == AddressSource::search ||
        d.address.address_source == AddressSource::series) {
        p.printer.end_line();
    } else if (numeric_value(d.address.address_line1) >= 1) {
        // A record fetched by the number on line 1: its block is a line shorter.
    } else {
        p.printer.end_line();
        set_printed_zip(p);
    }
}

// The record a document prints: its address block follows, unless it was picked on a list
// (the caller prints that block then).
void read_record_for_print(Program& p) {
    // The block is printed from p.record, so the read has to come first.
    read_document_record(p);
    if (p.document.address.address_source != AddressSource::selected) print_record_address(p);
}

// Prints from the top down, and parts that are switched off or empty mostly still end their lines,
// so that what follows stays in its place.
void print_document_top(Program& program) {
    Program& p = program;
    Document& d = p.document;
    const SetupRecord& s = p.setup;
    PrinterChannel& printer = p.printer;
    int margin = print_margin(p);

    if (d.is_invoice()) {
        print_line_at(p, 35, "***INVOICE***");
    } else if (d.is_statement()) {
        print_line_at(p, 35, "**STATEMENT**");
    } else if (d.is_purchase_order()) {
        print_line_at(p, 32, "**PURCHASE ORDER**");
    } else {
        printer.end_line();
    }

    printer.tab(61);
    printer.print("Date: ");
    printer.print(s.saved_date);
    printer.end_line();

    // The line is ended either way; a statement, or a document without number text, leaves it
    // empty.
    if (!d.is_statement() && !d.header.number_text.empty()) {
        printer.tab(63);
        printer.print("No.");
        // The number fixed for this print, exactly as decimal digits.
        printer.print((d.header.printed_number.empty()
                           ? number_text(numeric_value(s.document_number))
                           : d.header.printed_number) +
                      " ");
    }
    printer.end_line();

    // Four empty lines replace the four lines of the return address, so the address block below
    // does not move.
    if (s.print_return_address == "N" || s.print_return_address == "n") {
        print_empty_lines(p, 4);
    } else {
        print_line_at(p, margin, s.return_name);
        print_line_at(p, margin, s.return_street);
        print_line_at(p, margin, s.return_city_state_zip);
        print_line_at(p, margin, s.return_line4);
    }

    // The setting is capped at max_line_feeds, so a large value cannot feed further than that;
    // zero or a negative value adds nothing.
    print_empty_lines(p, std::fmin(numeric_value(s.address_line_feeds), max_line_feeds));

    print_line_at(p, margin, d.is_purchase_order() ? "TO: " : "SOLD TO:");

    if (d.address.address_line1 == "CASH") {
        print_cash_sale(p);
    } else if (d.address.address_source == AddressSource::selected) {
        print_record_address(p);
        printer.end_line();
    } else if (numeric_value(d.address.address_line1) >= 1) {
        // Has to precede the read, or it would clear the fields just filled.
        clear_record_fields(d, p.record);
        read_record_for_print(p);
        printer.end_line();
    } else if (d.address.address_source == AddressSource::series) {
        // The series print prints the record's block itself.
    } else if (d.address.address_source == AddressSource::search) {
        print_record_address(p);
        printer.end_line();
    } else {
        // Lines typed by hand: one empty line and four address lines, five in all, or six when the
        // condition below adds one.
        printer.end_line();
        print_line_at(p, margin, d.address.address_line1);
        print_line_at(p, margin, d.address.address_line2);
        print_line_at(p, margin, d.address.address_line3);
        print_line_at(p, margin, d.address.address_line4);
        if (d.address.address_source == AddressSource::typed &&
            (s.address_spacing_flag == "N" || d.address.printed_zip == "     ")) {
            printer.end_line();
        }
    }
}

void print_ship_to_and_columns(Program& program) {
    Program& p = program;
    const Document& d = p.document;
    PrinterChannel& printer = p.printer;
    static constexpr std::string_view rule =
        "    ------------------------------------------------------------------------";
    static constexpr std::string_view heading =
        "    QTY    DESCRIPTION                            UNIT PRICE  TAX  EXTENSION";

    // Three lines either way: the ship-to line takes the place of the third empty one, so the
    // terms and the heading stay at the same height.
    if (d.is_statement() || d.address.ship_to.empty()) {
        print_empty_lines(p, 3);
    } else {
        print_empty_lines(p, 2);
        printer.tab(5);
        printer.print("SHIP TO: ");
        printer.print(d.address.ship_to);
        printer.end_line();
    }
    printer.end_line();
    printer.tab(5);
    printer.print("TERMS: ");
    printer.print(d.header.terms);
    printer.end_line();
    // The texts carry their own four leading spaces, so they start at column 1. That puts QTY at
    // column 5 and DESCRIPTION at column 12, the columns print_line_items uses.
    print_line_at(p, 1, rule);
    print_line_at(p, 1, heading);
    print_line_at(p, 1, rule);
    printer.end_line();
}

}  // namespace quirva
