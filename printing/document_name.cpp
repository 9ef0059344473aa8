#include "printing/document_name.hpp"

namespace quirva {

namespace {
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
        if (gap && !out.empty()) out += '_';
        gap = false;
        out += c;
    }
    return out;
}

std::string document_name(JournalKind kind, std::optional<long> number, std::string_view code,
                          std::string_view printed_day) {
    std::string name = kind == JournalKind::statement        ? "STATEMENT"
                       : kind == JournalKind::account        ? "ACCOUNT"
                       : kind == JournalKind::purchase_order ? "PURCHASE-ORDER"
                                                             : "INVOICE";
    bool dated = kind == JournalKind::statement || kind == JournalKind::account;
    std::string cleaned = file_name_code(code);
    if (!dated && number) name += "-" + std::to_string(*number);
    if (!cleaned.empty()) {
        name += "-" + cleaned;
        if (dated && !printed_day.empty()) {
            name += "-" + std::string(printed_day);
        }
    }
    return name;
}

}  // namespace quirva
