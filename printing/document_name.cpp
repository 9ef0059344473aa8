/*
 * Builds the name of a printed document and the line shown after printing. document_name joins the
 * kind, the number, the customer code as cleaned by file_name_code, and for statements the day,
 * with '-' between them.
 */
#include "printing/document_name.hpp"

namespace quirva {

namespace {
// Plain ranges do not depend on the locale, and no byte above 127 passes.
bool kept(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '_';
}
}  // namespace

std::string file_name_code(std::string_view code) {
    std::string out;
    bool gap = false;
    for (char c : code) {
        if (!kept(c)) {
            gap = true;
            continue;
        }
        // The '_' is written only when a kept character follows, so none appears at either end:
        // "../../etc/x" becomes "etc_x".
        if (gap && !out.empty()) out += '_';
        gap = false;
        out += c;
    }
    return out;
}

std::string document_name(JournalKind kind, std::optional<long> number, std::string_view code,
                          std::string_view printed_day) {
    std::string name = kind == JournalKind::statement        ? "STATEMENT"
                       : kind == JournalKind::purchase_order ? "PURCHASE-ORDER"
                                                             : "INVOICE";
    std::string cleaned = file_name_code(code);
    if (kind != JournalKind::statement && number) name += "-" + std::to_string(*number);
    if (!cleaned.empty()) {
        name += "-" + cleaned;
        if (kind == JournalKind::statement && !printed_day.empty()) {
            name += "-" + std::string(printed_day);
        }
    }
    return name;
}

std::string printed_note(std::string_view name, std::string_view destination,
                         std::size_t width) {
    std::string whole = "Printed " + std::string(name) + " to " + std::string(destination);
    if (whole.size() <= width) return whole;
    const std::string lead = "Printed to ";
    if (lead.size() + destination.size() <= width) return lead + std::string(destination);
    const std::string cut = lead + "...";
    if (width <= cut.size()) return whole.substr(0, width);
    // Width 74 leaves 60 characters of the destination. The subtraction cannot wrap, as a
    // destination that short has returned above.
    return cut + std::string(destination.substr(destination.size() - (width - cut.size())));
}

}  // namespace quirva
