#include "journal/journal_views.hpp"

#include "journal/money_owed.hpp"
#include "platform/database/database.hpp"

namespace quirva {

namespace {

std::string replaced(std::string text, const std::string& what, const std::string& with) {
    for (std::size_t at = text.find(what); at != std::string::npos;
         at = text.find(what, at + with.size())) {
        text.replace(at, what.size(), with);
    }
    return text;
}

}  // namespace

std::string delivered_condition(const std::string& t) {
    return "(" + t + ".outcome = 'printed' OR " + t +
           ".id IN (SELECT entry_id FROM reprints WHERE outcome = 'printed'))";
}

namespace {

// What tells one delivered document from another: see delivered_documents_select.
std::string delivered_documents_from(const std::string& where) {
    return " FROM entries WHERE replaced <> 1 AND " + delivered_condition() +
           (where.empty() ? std::string() : " AND " + where) +
           " GROUP BY kind, CASE WHEN number IS NULL OR (replaced = 2 AND page_count = 0)"
           " THEN -id ELSE number END, page_count, replaced";
}

}  // namespace

std::string delivered_sums_select(const std::string& where) {
    // A document of one page (page_count 0) is one entry of its own: its number is current
    // once (the unique index on number, kind and page), and an earlier document of a number
    // printed again (replaced = 2) or one without a number stands by its entry. Only the
    // pages of multi-page runs are put together; the entries of the others are taken as they
    // are, which spares sorting and summing every entry of the dates asked for.
    const std::string also = where.empty() ? std::string() : " AND " + where;
    return "SELECT tax_rate, sub_total, discount, taxable_total, sales_tax, ship_hand,"
           " amount_paid, total_due FROM entries WHERE replaced <> 1 AND " +
           delivered_condition() + also +
           " AND page_count = 0"
           " UNION ALL "
           "SELECT max(tax_rate) AS tax_rate, sum(sub_total) AS sub_total,"
           " sum(discount) AS discount, sum(taxable_total) AS taxable_total,"
           " sum(sales_tax) AS sales_tax, sum(ship_hand) AS ship_hand,"
           " sum(amount_paid) AS amount_paid, sum(total_due) AS total_due" +
           delivered_documents_from((where.empty() ? std::string() : where + " AND ") +
                                    "page_count <> 0");
}

std::string delivered_documents_select(const std::string& where, const std::string& money) {
    auto m = [&](const char* column) {
        return replaced(money, "{}", std::string("sum(") + column + ")") + " AS " + column;
    };
    // A numbered document is its kind and number (a run of pages shares them, each page with
    // its own lines and totals); a document without a number (a statement) is its entry.
    // The page count keeps a one-page document apart from the leftover pages of an older,
    // longer run of the same number. A number printed again on another document (the
    // operator was asked) keeps the earlier document listed (replaced = 2) as one of its
    // own: a one-page one is its entry, the pages of a run go together.
    return "SELECT kind, number, min(effective_date) AS document_date,"
           " min(date_text) AS date_as_printed, min(printed_at) AS printed_at,"
           " min(customer_code) AS customer_code, min(customer_name) AS customer_name,"
           " min(record_file) AS record_file, min(record_number) AS record_number,"
           " count(*) AS pages, max(tax_rate) AS tax_rate, " +
           m("sub_total") + ", " + m("discount") + ", " + m("taxable_total") + ", " +
           m("sales_tax") + ", " + m("ship_hand") + ", " + m("amount_paid") + ", " +
           m("total_due") + ", min(id) AS entry_id" + delivered_documents_from(where);
}

const std::vector<JournalView>& journal_views() {
    // A typed amount of a line as a number: its leading decimal number, rounded to cents;
    // none when nothing was typed.
    auto amount = [](const char* column) {
        return std::string("CASE WHEN trim(l.") + column + ") = '' THEN NULL ELSE round(CAST(l." +
               column + " AS REAL), 2) END AS " + column;
    };
    static const std::vector<JournalView> views = {
        {"documents", delivered_documents_select("", "round({} / 100.0, 2)")},
        {"document_lines",
         "SELECT e.kind AS kind, e.number AS number, e.effective_date AS document_date,"
         " e.printed_at AS printed_at, e.customer_code AS customer_code,"
         " e.customer_name AS customer_name,"
         " CASE WHEN e.page_count = 0 THEN 1 ELSE e.page END AS page, l.slot AS slot,"
         " trim(l.qty) AS qty, trim(l.description) AS description, " +
             amount("unit_price") +
             ", CASE WHEN trim(l.tax_flag) = '' THEN 0 ELSE 1 END AS taxed, " +
             amount("extension") +
             ", e.id AS entry_id"
             " FROM entries e JOIN lines l ON l.entry_id = e.id"
             " WHERE e.replaced <> 1 AND " +
             delivered_condition("e")},
        {"open_items", open_items_view_select()},
        {"payments_made", payments_made_view_select()},
    };
    return views;
}

void ensure_journal_views(Database& db) {
    // The views to make again; a table or index of the user's own under a view's name is
    // left as it is (the view is then not made: printing must not fail for it).
    std::vector<const JournalView*> wanted;
    bool stale = false;
    for (const auto& v : journal_views()) {
        std::string sql = std::string("CREATE VIEW ") + v.name + " AS " + v.select;
        Statement s(db, "SELECT type, sql FROM sqlite_master WHERE name = ?");
        s.bind(1, std::string_view(v.name));
        bool found = s.step();
        std::string type = found ? s.text(0) : "";
        bool same = found && s.text(1) == sql;
        s.run();
        if (found && type != "view") continue;
        wanted.push_back(&v);
        if (!same) stale = true;
    }
    if (!stale) return;
    // A view may read the ones before it, so they are made again together, in order.
    Transaction t(db);
    for (const JournalView* v : wanted) db.exec(std::string("DROP VIEW IF EXISTS ") + v->name);
    for (const JournalView* v : wanted) {
        db.exec(std::string("CREATE VIEW ") + v->name + " AS " + v->select);
    }
    t.commit();
}

}  // namespace quirva
