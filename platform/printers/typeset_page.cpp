#include "platform/printers/typeset_page.hpp"

#include <algorithm>
#include <cstdlib>

namespace quirva {

namespace {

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
    std::vector<std::string> fields(1);
    for (std::size_t i = 0; i < line.size(); ++i) {
        char c = line[i];
        if (c == '\t') {
            fields.emplace_back();
        } else if (c == '\\' && i + 1 < line.size()) {
            char n = line[++i];
            fields.back() += n == 't' ? '\t' : n == 'n' ? '\n' : n == 'r' ? '\r' : n;
        } else {
            fields.back() += c;
        }
    }
    return fields;
}

class Writer {
public:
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

int whole(const std::string& text) {
    return static_cast<int>(std::strtol(text.c_str(), nullptr, 10));
}

}  // namespace

std::string encode_typeset_page(const TypesetPage& p) {
    Writer w;
    w.put("title", {p.title});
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
    TypesetPage p;
    while (!text.empty()) {
        std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        std::vector<std::string> f = fields_of(line);
        f.resize(std::max<std::size_t>(f.size(), 6));
        const std::string& key = f[0];
        if (key == "title") p.title = f[1];
        else if (key == "letterhead") p.letterhead.push_back(f[1]);
        else if (key == "logo") p.logo = f[1];
        else if (key == "number") p.number = f[1];
        else if (key == "date") p.date = f[1];
        else if (key == "terms") {
            p.terms_label = f[1];
            p.terms = f[2];
        } else if (key == "page") {
            p.page = whole(f[1]);
            p.page_count = whole(f[2]);
            p.copies = std::max(1, whole(f[3]));
        } else if (key == "address_label") p.address_label = f[1];
        else if (key == "address") p.address.push_back(f[1]);
        else if (key == "ship_to") p.ship_to = f[1];
        else if (key == "item") p.items.push_back({f[1], f[2], f[3], f[4], f[5]});
        else if (key == "total") p.totals.push_back({f[1], f[2], f[3] == "1"});
        else if (key == "message") p.message = f[1];
        else if (key == "closing") p.closing = f[1];
        else if (key == "author") p.author = f[1];
        else if (key == "subject") p.subject = f[1];
        else if (key == "created") p.created = f[1];
    }
    return p;
}

}  // namespace quirva
