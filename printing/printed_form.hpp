#pragma once
// The printed document: the routines that print one copy, top to foot, through the printer
// channel. The print run calls them in this order for every copy.
#include <string>
#include <string_view>

namespace quirva {

struct Program;

// The most empty lines a line-feed setting gives (between documents, before the address):
// more than a sheet of paper holds, fewer than a typing slip could make the printer run for
// ever. The setting itself stays as typed.
inline constexpr double max_line_feeds = 99;

// Title, date, number, return address, spacing, the address label and the address block.
void print_document_top(Program& program);
// "CASH SALE" in place of an address: seven lines.
void print_cash_sale(Program& program);
// The ship-to line, the terms and the ruled column heading.
void print_ship_to_and_columns(Program& program);
// The 17 item lines.
void print_line_items(Program& program);
// The ten lines of totals (or the sub total and authorisation of a purchase order).
void print_totals_block(Program& program);
// The message line and "THANK YOU!" or the page footer.
void print_foot(Program& program);
// The page line of a multi-page document; keeps the page count of the run.
void print_page_footer(Program& program);

// The column at which addresses start: the document's left margin as a whole number, a
// margin below 1 counting as 1.
int print_margin(const Program& program);

// The cut of a 25-character address text: trailing blank groups of 10, 8, 6 or 4
// characters are left off so that the ZIP code follows closely.
std::string address_cut(std::string_view text);

}  // namespace quirva

namespace quirva {

// A line holding one text at a column; a line whose text is empty is a line end alone.
void print_line_at(Program& program, int column, std::string_view text);

}  // namespace quirva
