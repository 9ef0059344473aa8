/*
 * Turns a typeset page into lines of tab-separated text and rebuilds the page from them. Encoding
 * writes a key and its values per line and escapes the values, so a raw tab or line end is always
 * a separator. Decoding cuts the text at line ends, splits and unescapes each line, and lets a
 * table of setters store the fields by key. The order of values in a line is therefore an
 * agreement between the two directions: change one and the other must follow.
 */
#include "platform/printers/typeset_page.hpp"

#include <algorithm>
#include <cstdlib>

namespace quirva {

namespace {

// The backslash has to be escaped as well, or text that already holds a backslash and a "t" would
// come back as a tab. "C:\temp" is written with two backslashes and read back with one.
std::string escaped(std::string_view text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '\\':
                out += "\\\\";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            default:
                out += c;
        }
    }
    return out;
}

// The tab-separated fields of one line, unescaped.
std::vector<std::string> fields_of(std::string_view line) {
    // Starts with one empty field, so back() is valid from the first character and an empty line
    // gives a single empty key.
    std::vector<std::string> fields(1);
    for (std::size_t i = 0; i < line.size(); ++i) {
        char c = line[i];
        if (c == '\t') {
            fields.emplace_back();
        } else if (c == '\\' && i + 1 < line.size()) {
            char n = line[++i];
            // An escaped character other than t, n or r stands for itself, which is how a doubled
            // backslash becomes one. A lone backslash at the end of the line is kept by the branch
            // below.
            fields.back() += n == 't' ? '\t' : n == 'n' ? '\n' : n == 'r' ? '\r' : n;
        } else {
            fields.back() += c;
        }
    }
    return fields;
}

class Writer {
public:
    // The key is written unescaped, so it must hold no tab, line end or backslash. The views are
    // used only during the call, which lets callers pass temporaries such as std::to_string
    // results.
    void put(std::string_view key, std::initializer_list<std::string_view> values) {
        text += key;
        for (auto v : values) {
            text += '\t';
            text += escaped(v);
        }
        text += '\n';
    }
    std::string text;
};

// Text that does not start with a number gives 0.
int whole(const std::string& text) {
    return static_cast<int>(std::strtol(text.c_str(), nullptr, 10));
}

}  // namespace

std::string encode_typeset_page(const TypesetPage& p) {
    Writer w;
    w.put("title", {p.title});
    // Lists take one line per entry, in order; an empty list writes no line and is decoded as
    // empty again.
    for (const auto& l : p.letterhead) w.put("letterhead", {l});
    w.put("logo", {p.logo});
    w.put("number", {p.number});
    w.put("date", {p.date});
    w.put("terms", {p.terms_label, p.terms});
    w.put("page", {std::to_string(p.page), std::to_string(p.page_count), std::to_string(p.copies)});
    w.put("address_label", {p.address_label});
    for (const auto& l : p.address) w.put("address", {l});
    w.put("ship_to", {p.ship_to});
    for (const auto& i : p.items) {
        w.put("item", {i.quantity, i.description, i.unit_price, i.tax_mark, i.amount});
    }
    for (const auto& t : p.totals) w.put("total", {t.label, t.amount, t.strong ? "1" : "0"});
    w.put("message", {p.message});
    w.put("closing", {p.closing});
    w.put("author", {p.author});
    w.put("subject", {p.subject});
    w.put("created", {p.created});
    return w.text;
}

TypesetPage decode_typeset_page(std::string_view text) {
    using Fields = std::vector<std::string>;
    using Setter = void (*)(TypesetPage&, const Fields&);
    // Setters index fields without checking, relying on the padding in the loop below. A key that
    // occurs again overwrites a single value but adds to a list.
    static const std::pair<const char*, Setter> setters[] = {
        {"title", [](TypesetPage& p, const Fields& f) { p.title = f[1]; }},
        {"letterhead", [](TypesetPage& p, const Fields& f) { p.letterhead.push_back(f[1]); }},
        {"logo", [](TypesetPage& p, const Fields& f) { p.logo = f[1]; }},
        {"number", [](TypesetPage& p, const Fields& f) { p.number = f[1]; }},
        {"date", [](TypesetPage& p, const Fields& f) { p.date = f[1]; }},
        {"terms",
         [](TypesetPage& p, const Fields& f) {
             p.terms_label = f[1];
             p.terms = f[2];
         }},
        {"page",
         [](TypesetPage& p, const Fields& f) {
             p.page = whole(f[1]);
             p.page_count = whole(f[2]);
             // A missing or zero count becomes 1: "page", "2", "3" without a fourth field gives
             // page 2 of 3 and one copy.
             p.copies = std::max(1, whole(f[3]));
         }},
        {"address_label", [](TypesetPage& p, const Fields& f) { p.address_label = f[1]; }},
        {"address", [](TypesetPage& p, const Fields& f) { p.address.push_back(f[1]); }},
        {"ship_to", [](TypesetPage& p, const Fields& f) { p.ship_to = f[1]; }},
        {"item",
         [](TypesetPage& p, const Fields& f) {
             p.items.push_back({f[1], f[2], f[3], f[4], f[5]});
         }},
        {"total",
         [](TypesetPage& p, const Fields& f) {
             p.totals.push_back({f[1], f[2], f[3] == "1"});
         }},
        {"message", [](TypesetPage& p, const Fields& f) { p.message = f[1]; }},
        {"closing", [](TypesetPage& p, const Fields& f) { p.closing = f[1]; }},
        {"author", [](TypesetPage& p, const Fields& f) { p.author = f[1]; }},
        {"subject", [](TypesetPage& p, const Fields& f) { p.subject = f[1]; }},
        {"created", [](TypesetPage& p, const Fields& f) { p.created = f[1]; }},
    };
    TypesetPage p;
    while (!text.empty()) {
        std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // A last line without a line end is still decoded; the empty view then ends the loop.
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        Fields f = fields_of(line);
        // Six is the key plus the five values of an item, the longest line. Shorter lines are
        // filled up with empty fields, longer ones keep their extra fields unread.
        f.resize(std::max<std::size_t>(f.size(), 6));
        for (const auto& [key, set] : setters) {
            // A line with an unknown key matches no setter and is passed over.
            if (f[0] == key) set(p, f);
        }
    }
    return p;
}

}  // namespace quirva
