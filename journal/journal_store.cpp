/*
 * Keeps printed documents, their lines, the bytes printed, reprints and payments in an SQLite
 * file. The database is opened at first use, where its version is checked and an older layout
 * brought up to date. A print is recorded first and its outcome set afterwards, either at once or
 * as a note held in memory that goes out with a later write, from the destructor, or through a
 * small file read at the next start. A number has one current entry for its kind and page; earlier
 * ones stay, marked by `replaced`. Readers treat an absent journal as an empty one.
 */
#include "journal/journal_store.hpp"

#include <algorithm>
#include <sstream>
#include <utility>

#include "basic/calendar_date.hpp"
#include "basic/sha256.hpp"
#include "journal/journal_views.hpp"
#include "journal/money_owed.hpp"
#include "platform/compression.hpp"
#include "platform/error.hpp"
#include "platform/files.hpp"

namespace quirva {

namespace {

// The layout of each version, applied in turn from the version a file has. A step is run
// once, inside the transaction that also raises the version number.
const char* const schema_sql[journal_schema_version] = {
    // 1: documents, their lines, the bytes of one copy, and later prints of them.
    "CREATE TABLE entries ("
    " id INTEGER PRIMARY KEY,"
    " kind TEXT NOT NULL,"
    " number INTEGER,"
    " date_text TEXT NOT NULL,"
    " printed_at TEXT NOT NULL,"
    " record_file TEXT NOT NULL,"
    " record_number INTEGER NOT NULL,"
    " customer_code TEXT NOT NULL COLLATE NOCASE,"
    " customer_name TEXT NOT NULL COLLATE NOCASE,"
    " address TEXT NOT NULL,"
    " ship_to TEXT NOT NULL,"
    " terms TEXT NOT NULL,"
    " sub_total INTEGER NOT NULL,"
    " discount_percent REAL NOT NULL,"
    " discount INTEGER NOT NULL,"
    " tax_rate REAL NOT NULL,"
    " taxable_total INTEGER NOT NULL,"
    " sales_tax INTEGER NOT NULL,"
    " ship_hand INTEGER NOT NULL,"
    " amount_paid INTEGER NOT NULL,"
    " total_due INTEGER NOT NULL,"
    " message TEXT NOT NULL,"
    " page INTEGER NOT NULL,"
    " page_count INTEGER NOT NULL,"
    " copies INTEGER NOT NULL,"
    " printer TEXT NOT NULL,"
    " outcome TEXT NOT NULL,"
    " error_number INTEGER NOT NULL,"
    " replaced INTEGER NOT NULL DEFAULT 0);"
    "CREATE TABLE lines ("
    " entry_id INTEGER NOT NULL REFERENCES entries(id),"
    " slot INTEGER NOT NULL,"
    " qty TEXT NOT NULL,"
    " description TEXT NOT NULL,"
    " unit_price TEXT NOT NULL,"
    " tax_flag TEXT NOT NULL,"
    " extension TEXT NOT NULL,"
    " PRIMARY KEY (entry_id, slot)) WITHOUT ROWID;"
    "CREATE TABLE printed_copies ("
    " entry_id INTEGER PRIMARY KEY REFERENCES entries(id),"
    " bytes BLOB NOT NULL);"
    "CREATE TABLE reprints ("
    " id INTEGER PRIMARY KEY,"
    " entry_id INTEGER NOT NULL REFERENCES entries(id),"
    " printed_at TEXT NOT NULL,"
    " printer TEXT NOT NULL,"
    " copies INTEGER NOT NULL,"
    " outcome TEXT NOT NULL,"
    " error_number INTEGER NOT NULL);"
    "CREATE UNIQUE INDEX entries_current_number ON entries(number, kind, page)"
    " WHERE number IS NOT NULL AND replaced = 0;"
    "CREATE INDEX entries_time ON entries(printed_at);"
    "CREATE INDEX entries_customer_code ON entries(customer_code);"
    "CREATE INDEX entries_customer_name ON entries(customer_name);"
    "CREATE INDEX reprints_entry ON reprints(entry_id);",
    // 2: the document's own date and the date the books go by, kept copies packed with
    // their length and SHA-256, and payments against invoices.
    "ALTER TABLE entries ADD COLUMN document_date TEXT;"
    "ALTER TABLE entries ADD COLUMN effective_date TEXT;"
    "ALTER TABLE printed_copies ADD COLUMN copy_format TEXT NOT NULL DEFAULT 'raw';"
    "ALTER TABLE printed_copies ADD COLUMN copy_length INTEGER;"
    "ALTER TABLE printed_copies ADD COLUMN copy_sha256 TEXT;"
    "CREATE TABLE payments ("
    " id INTEGER PRIMARY KEY,"
    " entry_id INTEGER NOT NULL REFERENCES entries(id),"
    " amount INTEGER NOT NULL,"
    " paid_on TEXT NOT NULL,"
    " note TEXT NOT NULL,"
    " source TEXT NOT NULL,"
    " recorded_at TEXT NOT NULL,"
    " voided_at TEXT);"
    "CREATE INDEX payments_entry ON payments(entry_id);"
    "CREATE INDEX payments_paid_on ON payments(paid_on);"
    "CREATE INDEX entries_kind_effective_date ON entries(kind, effective_date);",
    // 3: each invoice's due date and the day it was paid in full, so that what is open is
    // found without summing every invoice ever printed; the amount paid typed on an invoice
    // kept as its payment.
    "ALTER TABLE entries ADD COLUMN due_date TEXT;"
    "ALTER TABLE entries ADD COLUMN settled_on TEXT;"
    "CREATE INDEX entries_invoice_settled ON entries(settled_on)"
    " WHERE kind = 'invoice' AND replaced <> 1;",
};

}  // namespace

// Fills both dates from the text typed on the document. Where that is no date, document_date stays
// NULL and effective_date takes the first ten characters of printed_at, the "YYYY-MM-DD" of
// "YYYY-MM-DD HH:MM:SS". effective_date_of() follows the same rule for new entries, and the two
// must go on agreeing, or old and new entries would be sorted into periods differently.
void fill_document_dates(Database& db, bool only_missing) {
    // With `only_missing`, rows that already have an effective date are passed over and keep what
    // they have.
    Statement read(db, std::string("SELECT id, date_text, printed_at FROM entries") +
                           (only_missing ? " WHERE effective_date IS NULL" : ""));
    Statement write(db, "UPDATE entries SET document_date = ?, effective_date = ? WHERE id = ?");
    while (read.step()) {
        std::string date = document_date_of(read.text(1));
        std::string effective = date.empty() ? read.text(2).substr(0, 10) : date;
        if (date.empty()) {
            write.bind_null(1);
        } else {
            write.bind(1, std::string_view(date));
        }
        write.bind(2, std::string_view(effective)).bind(3, read.integer(0));
        write.run();
    }
}

namespace {

// The rows a step fills in after its SQL: for version 2, the dates of every entry and the
// length and SHA-256 of every copy (the copies stay unpacked).
void fill_version_2(Database& db) {
    { fill_document_dates(db, false); }
    // Copies from version 1 have neither length nor hash. Both are taken from the bytes as they
    // stand now, so a later check compares with the state at the time of this step.
    Statement read(db, "SELECT entry_id, bytes FROM printed_copies");
    Statement write(db,
                    "UPDATE printed_copies SET copy_format = 'raw', copy_length = ?,"
                    " copy_sha256 = ? WHERE entry_id = ?");
    while (read.step()) {
        std::string bytes = read.text(1);
        write.bind(1, static_cast<std::int64_t>(bytes.size()))
            .bind(2, std::string_view(sha256_hex(bytes)))
            .bind(3, read.integer(0));
        write.run();
    }
}

// The day an invoice's payments (those not voided) first reach its amount, the amount
// typed as paid counted in: NULL while something is open. Of every entry of `where`.
void settle(Database& db, const std::string& where, std::int64_t id) {
    // The amount to reach is total_due with the typed amount_paid added back, since that amount
    // also stands among the payments. With 8000 cents due and 2000 typed as paid, the goal is
    // 10000: the 2000 count from the invoice's date, and the day a payment of 8000 comes in is the
    // first whose running sum gets there. Without such a day, min() over no rows gives NULL, which
    // means open. An invoice with nothing to pay is settled on its own date.
    Statement s(db,
                "UPDATE entries SET settled_on = CASE WHEN total_due + max(amount_paid, 0) <= 0"
                " THEN effective_date ELSE (SELECT min(p.paid_on) FROM payments p"
                " WHERE p.entry_id = entries.id AND p.voided_at IS NULL"
                " AND (SELECT sum(q.amount) FROM payments q WHERE q.entry_id = entries.id"
                " AND q.voided_at IS NULL AND q.paid_on <= p.paid_on)"
                " >= total_due + max(amount_paid, 0)) END WHERE kind = 'invoice' AND " +
                    where);
    // An `id` of 0 means that `where` has no parameter to bind; the ids SQLite hands out here
    // start at 1.
    if (id != 0) s.bind(1, id);
    s.run();
}

// The amount paid typed on an invoice, kept as a payment of the invoice's own date.
void add_invoice_payment(Database& db, std::int64_t entry_id) {
    // The condition amount_paid > 0 goes with the max(amount_paid, 0) in settle(): a negative
    // amount makes no payment and does not raise the goal either.
    Statement s(db,
                "INSERT INTO payments (entry_id, amount, paid_on, note, source, recorded_at)"
                " SELECT id, amount_paid, effective_date, '', 'invoice', printed_at FROM entries"
                " WHERE id = ? AND kind = 'invoice' AND amount_paid > 0");
    s.bind(1, entry_id);
    s.run();
}

// Order matters: the typed amounts must be payments before settle() sums them. The NOT EXISTS lets
// this run again over a journal that already has them, as fill_money_owed() allows, without
// counting an amount twice.
void fill_version_3(Database& db) {
    db.exec(std::string("UPDATE entries SET due_date = ") + invoice_due_date_sql +
            " WHERE kind = 'invoice'");
    db.exec(
        "INSERT INTO payments (entry_id, amount, paid_on, note, source, recorded_at)"
        " SELECT id, amount_paid, effective_date, '', 'invoice', printed_at FROM entries e"
        " WHERE kind = 'invoice' AND amount_paid > 0 AND NOT EXISTS (SELECT 1 FROM payments p"
        " WHERE p.entry_id = e.id AND p.source = 'invoice')");
    // The condition "1" holds for every row, so all invoices are settled in one statement.
    settle(db, "1", 0);
}

// Goes by the same index as schema_sql: entry v runs after the SQL that takes a file from version
// v to v + 1, and nullptr means there is nothing to fill in. A new version needs a place in both
// tables.
void (*const schema_fill[journal_schema_version])(Database&) = {nullptr, fill_version_2,
                                                                fill_version_3};

// The lines are stored in one column with a line break between them; split_lines() takes them
// apart again.
std::string joined_lines(const std::vector<std::string>& lines) {
    std::string out;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) out += '\n';
        out += lines[i];
    }
    return out;
}

// Empty text gives no lines, so a list with one empty line comes back as an empty list. Empty
// lines between others are kept: "a", a break, a break and "b" give three.
std::vector<std::string> split_lines(const std::string& text) {
    std::vector<std::string> out;
    if (text.empty()) return out;
    std::size_t start = 0;
    for (;;) {
        std::size_t end = text.find('\n', start);
        // For the last line `end` is npos, and substr() stops at the end of the text by itself.
        out.push_back(text.substr(start, end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return out;
}

// A word not known here reads as "printing", the outcome of a print whose end was not recorded, so
// it is not taken for a delivered document.
PrintOutcome outcome_from_word(const std::string& word) {
    if (word == "printed") return PrintOutcome::printed;
    if (word == "stopped") return PrintOutcome::stopped;
    if (word == "printer error") return PrintOutcome::printer_error;
    return PrintOutcome::printing;
}

// An unknown word reads as an invoice, so that the row can still be listed.
JournalKind kind_from_stored(const std::string& word) {
    return journal_kind_from_word(word).value_or(JournalKind::invoice);
}

// A LIKE pattern for "starts with": the wildcards of the text itself escaped.
std::string starts_with_pattern(std::string_view start) {
    // "50%_a" becomes "50\%\_a%", in which the last % alone is a wildcard. The queries that use
    // the pattern must say ESCAPE '\', or the backslashes would be looked for as text. An empty
    // start gives "%", which matches any text.
    std::string out;
    for (char c : start) {
        if (c == '%' || c == '_' || c == '\\') out += '\\';
        out += c;
    }
    return out + "%";
}

// Entries printed again under their number (replaced = 2) are few: they get an index of
// their own when the first one is made, so that finding a number stays a look-up.
const char* const printed_again_index_sql =
    "CREATE INDEX IF NOT EXISTS entries_printed_again ON entries(number) WHERE replaced = 2";

// The WHERE conditions of a filter, with their values bound from `first` on. Listed are the
// current entries (replaced = 0) and earlier prints of a number printed again (2).
struct FilterSql {
    std::string where = "replaced <> 1";
    std::vector<std::string> values;
};

// With `replaced_too`, the entries later prints replaced are not left out.
FilterSql filter_sql(const JournalFilter& f, bool replaced_too = false) {
    FilterSql out;
    // "1" is a condition that holds for any row, so the parts below can begin with AND in either
    // case.
    if (replaced_too) out.where = "1";
    if (f.by_document_date) {
        if (!f.from.empty()) {
            out.where += " AND effective_date >= ?";
            out.values.push_back(f.from);
        }
        if (!f.to.empty()) {
            out.where += " AND effective_date <= ?";
            out.values.push_back(f.to);
        }
    } else {
        // The times are compared as text. A full time sorts after the bare date it starts with, so
        // `from` takes in its whole day.
        if (!f.from.empty()) {
            out.where += " AND printed_at >= ?";
            out.values.push_back(f.from);
        }
        // The end is the day after `to`, exclusive. Comparing with `to` itself would lose that
        // whole day, since "YYYY-MM-DD HH:MM:SS" sorts after "YYYY-MM-DD". The effective date
        // above has no time, so there a plain <= is enough.
        if (!f.to.empty()) {
            out.where += " AND printed_at < date(?, '+1 day')";
            out.values.push_back(f.to);
        }
    }
    if (f.kind) {
        // By the day of printing, the index on that day is the one to use: "+kind" keeps
        // SQLite from taking the one on kind and the date the books go by instead, which
        // holds every document of the kind.
        out.where += f.by_document_date ? " AND kind = ?" : " AND +kind = ?";
        out.values.push_back(journal_kind_word(*f.kind));
    } else if (f.by_document_date) {
        // Every kind named, which changes nothing found: SQLite then reads a range of the
        // date the books go by through its index (on kind, then that date) instead of the
        // whole journal.
        out.where += " AND kind IN ('invoice', 'statement', 'po')";
    }
    // Upper and lower case count as the same here, because the column is declared COLLATE NOCASE.
    if (!f.customer_code.empty()) {
        out.where += " AND customer_code = ?";
        out.values.push_back(f.customer_code);
    }
    if (!f.customer_start.empty()) {
        out.where += " AND (customer_code LIKE ? ESCAPE '\\' OR customer_name LIKE ? ESCAPE '\\')";
        // Pushed twice, because the condition has two question marks. The values must stand in the
        // order of their marks in `where`.
        out.values.push_back(starts_with_pattern(f.customer_start));
        out.values.push_back(starts_with_pattern(f.customer_start));
    }
    // Three cases: unset takes entries of any outcome, true the delivered ones, false the others.
    if (f.delivered)
        out.where += std::string(*f.delivered ? " AND " : " AND NOT ") + delivered_condition();
    return out;
}

// Parameters count from 1. The number returned is the first one still free, where list() and
// list_after() go on with their own values.
int bind_filter(Statement& s, const FilterSql& f) {
    int i = 1;
    for (const auto& v : f.values) s.bind(i++, v);
    return i;
}

// summary_from() reads these by position, so a change of order or a new column must be made in
// both.
const char* const summary_columns =
    "id, kind, number, date_text, printed_at, customer_code, customer_name, total_due, page,"
    " page_count, outcome, error_number, sub_total";

JournalSummary summary_from(const Statement& s) {
    JournalSummary r;
    r.id = s.integer(0);
    r.kind = kind_from_stored(s.text(1));
    // A NULL number leaves `number` unset, which is not the same as a number of 0.
    if (!s.is_null(2)) r.number = static_cast<long>(s.integer(2));
    r.date_text = s.text(3);
    r.printed_at = s.text(4);
    r.customer_code = s.text(5);
    r.customer_name = s.text(6);
    r.total_due = s.integer(7);
    r.page = s.whole(8);
    r.page_count = s.whole(9);
    r.outcome = outcome_from_word(s.text(10));
    r.error_number = s.whole(11);
    r.sub_total = s.integer(12);
    return r;
}

// Read by position in entry_from(). The count of reprints is worked out for each row and stands at
// 28, before document_date at 29. The lines and the printed bytes are in other tables and are
// fetched by the callers that want them.
const char* const entry_columns =
    "id, kind, number, date_text, printed_at, record_file, record_number, customer_code,"
    " customer_name, address, ship_to, terms, sub_total, discount_percent, discount, tax_rate,"
    " taxable_total, sales_tax, ship_hand, amount_paid, total_due, message, page, page_count,"
    " copies, printer, outcome, error_number,"
    " (SELECT count(*) FROM reprints WHERE reprints.entry_id = entries.id), document_date";

JournalEntry entry_from(const Statement& s) {
    JournalEntry e;
    e.id = s.integer(0);
    e.kind = kind_from_stored(s.text(1));
    if (!s.is_null(2)) e.number = static_cast<long>(s.integer(2));
    e.date_text = s.text(3);
    e.printed_at = s.text(4);
    e.record_file = s.text(5);
    e.record_number = static_cast<long>(s.integer(6));
    e.customer_code = s.text(7);
    e.customer_name = s.text(8);
    e.address_lines = split_lines(s.text(9));
    e.ship_to = s.text(10);
    e.terms = s.text(11);
    e.sub_total = s.integer(12);
    e.discount_percent = s.real(13);
    e.discount = s.integer(14);
    e.tax_rate = s.real(15);
    e.taxable_total = s.integer(16);
    e.sales_tax = s.integer(17);
    e.ship_hand = s.integer(18);
    e.amount_paid = s.integer(19);
    e.total_due = s.integer(20);
    e.message = s.text(21);
    e.page = s.whole(22);
    e.page_count = s.whole(23);
    e.copies = s.whole(24);
    e.printer = s.text(25);
    e.outcome = outcome_from_word(s.text(26));
    e.error_number = s.whole(27);
    e.reprints = s.whole(28);
    e.document_date = s.text(29);
    return e;
}

}  // namespace

// These words are stored in the `kind` column and stand in queries as literals, as well as being
// shown. A changed word would no longer match the rows already written, and kind_from_stored()
// would read those as invoices.
const char* journal_kind_word(JournalKind kind) {
    switch (kind) {
        case JournalKind::statement:
            return "statement";
        case JournalKind::invoice:
            return "invoice";
        case JournalKind::purchase_order:
            return "po";
        case JournalKind::account:
            return "account";
    }
    return "invoice";
}

std::optional<JournalKind> journal_kind_from_word(std::string_view word) {
    if (word == "statement") return JournalKind::statement;
    if (word == "invoice") return JournalKind::invoice;
    if (word == "po") return JournalKind::purchase_order;
    if (word == "account") return JournalKind::account;
    return std::nullopt;
}

// An empty result means that the text is no date. The callers test for that and fall back on the
// day of printing or store NULL.
std::string document_date_of(std::string_view date_text) {
    auto date = CalendarDate::from_typed(date_text);
    return date ? date->iso() : std::string();
}

// Works from the typed text and not from e.document_date, so it also serves an entry that has not
// been stored yet.
std::string effective_date_of(const JournalEntry& e) {
    std::string date = document_date_of(e.date_text);
    return date.empty() ? e.printed_at.substr(0, 10) : date;
}

const char* copy_state_words(CopyState state) {
    switch (state) {
        case CopyState::sound:
            return "sound";
        case CopyState::missing:
            return "missing";
        case CopyState::altered:
            return "altered";
    }
    return "altered";
}

// The words are stored in entries and reprints and in the file of noted outcomes, and
// outcome_from_word() reads them back. record() and the update of noted outcomes also name some of
// them in their SQL, so the spellings must stay together.
const char* print_outcome_word(PrintOutcome outcome) {
    switch (outcome) {
        case PrintOutcome::printing:
            return "printing";
        case PrintOutcome::printed:
            return "printed";
        case PrintOutcome::stopped:
            return "stopped";
        case PrintOutcome::printer_error:
            return "printer error";
    }
    return "printing";
}

JournalStore::JournalStore(DatabaseDirectory dir) : db_(std::move(dir), journal_file_name) {}

JournalStore::~JournalStore() {
    // Notes still waiting get their last chance here. write_noted_outcomes() clears the list after
    // its commit, so when it raises, the notes are still there for the file.
    if (noted_.empty()) return;
    try {
        write_noted_outcomes();
    } catch (const BasicError&) {
        keep_noted_for_next_start();
    }
}

// Touches no file: the outcome waits in memory until the next write takes it along in its
// transaction. The time of printing is kept with the id so that the note can be matched to the
// same print later.
void JournalStore::note_outcome(std::int64_t id, std::string_view printed_at, PrintOutcome outcome,
                                int error_number) {
    noted_.push_back({false, id, std::string(printed_at), outcome, error_number});
}

// A reprint is found by its id alone, so its time stays empty.
void JournalStore::note_reprint_outcome(std::int64_t reprint_id, PrintOutcome outcome,
                                        int error_number) {
    noted_.push_back({true, reprint_id, {}, outcome, error_number});
}

// Runs inside the caller's transaction, and the caller clears noted_ after the commit and not
// before. Just rows still "printing" are changed, so a note written twice does no harm and an
// outcome already set is kept. For an entry the time must match too, so an id that now belongs to
// another print is left alone.
void JournalStore::write_noted_in_transaction() {
    for (const NotedOutcome& n : noted_) {
        Statement s(db_, n.reprint ? "UPDATE reprints SET outcome = ?, error_number = ?"
                                     " WHERE id = ? AND outcome = 'printing'"
                                   : "UPDATE entries SET outcome = ?, error_number = ?"
                                     " WHERE id = ? AND outcome = 'printing' AND printed_at = ?");
        s.bind(1, print_outcome_word(n.outcome))
            .bind(2, std::int64_t{n.error_number})
            .bind(3, n.id);
        if (!n.reprint) s.bind(4, std::string_view(n.printed_at));
        s.run();
    }
}

// For notes with no other write to go along with: they get a transaction of their own.
void JournalStore::write_noted_outcomes() {
    if (noted_.empty()) return;
    open(true);
    Transaction t(db_);
    write_noted_in_transaction();
    t.commit();
    noted_.clear();
}

void JournalStore::keep_noted_for_next_start() noexcept {
    try {
        DataDirectory dir(Path(db_.path_text()).parent_path());
        std::string text;
        // Notes already in the file come first in the new text, since replace() writes the file as
        // a whole and would otherwise drop them.
        if (dir.status(noted_outcomes_file_name).kind == FileStatus::Kind::regular) {
            text = dir.read_all(noted_outcomes_file_name, 1 << 20);
        }
        for (const NotedOutcome& n : noted_) {
            // One line a note, with tabs between: "entry", id, time, outcome word, error number.
            // note_outcomes_of_last_run() depends on this order.
            text += std::string(n.reprint ? "reprint" : "entry") + "\t" + std::to_string(n.id) +
                    "\t" + n.printed_at + "\t" + print_outcome_word(n.outcome) + "\t" +
                    std::to_string(n.error_number) + "\n";
        }
        dir.replace(noted_outcomes_file_name, text);
        noted_.clear();
    } catch (...) {
        // Nowhere to keep them: the entries stay "printing", as after a crash.
    }
}

// Brings in the outcomes the last run could not write to the journal. Lines that do not make sense
// are skipped one by one, so a broken line does not cost the others.
void JournalStore::note_outcomes_of_last_run() {
    DataDirectory dir(Path(db_.path_text()).parent_path());
    if (dir.status(noted_outcomes_file_name).kind != FileStatus::Kind::regular) return;
    std::stringstream in(dir.read_all(noted_outcomes_file_name, 1 << 20));
    std::vector<NotedOutcome> found;
    for (std::string line; std::getline(in, line);) {
        std::vector<std::string> fields;
        std::stringstream split(line);
        for (std::string field; std::getline(split, field, '\t');) fields.push_back(field);
        // A line of four fields has no time of printing. An empty one goes in third, so that the
        // outcome and the error number stand at 3 and 4 for either form.
        if (fields.size() == 4) fields.insert(fields.begin() + 2, "");  // a reprint's
        if (fields.size() != 5 || (fields[0] != "entry" && fields[0] != "reprint")) continue;
        char* end = nullptr;
        long long id = std::strtoll(fields[1].c_str(), &end, 10);
        // The whole field must be a number above 0: an empty one, "12x" and "0" are all passed
        // over.
        if (end == fields[1].c_str() || *end != '\0' || id <= 0) continue;
        PrintOutcome outcome = outcome_from_word(fields[3]);
        // "printing" is what the row says already, and an unknown word reads as the same, so there
        // is nothing to write.
        if (outcome == PrintOutcome::printing) continue;
        found.push_back({fields[0] == "reprint", id, fields[2], outcome,
                         static_cast<int>(std::strtol(fields[4].c_str(), nullptr, 10))});
    }
    // Without the test for a journal, writing the notes would create one. The notes of the last
    // run go before those of this one, in the order they were made.
    if (!found.empty() && exists()) {
        noted_.insert(noted_.begin(), found.begin(), found.end());
        write_noted_outcomes();
    }
    // Comes after the commit: if the write raises, the file stays for another try. If the program
    // ends between the two, the notes are written again next time, which changes nothing.
    dir.remove(noted_outcomes_file_name);
}

bool JournalStore::exists() const {
    return db_.exists();
}

// False means there is no journal to read, and readers then answer with nothing. With `create`
// false the schema is still checked, and an older file is brought up to date even when it is
// opened just for reading.
bool JournalStore::open(bool create) const {
    if (!db_.is_open()) {
        if (!db_.open(create)) return false;
        try {
            check_schema();
        } catch (...) {
            // Closed again before the error goes on. Left open, the next call would find is_open()
            // true and use a database that has not passed the check.
            db_.close();
            throw;
        }
    }
    // The views are looked after when the caller means to write, once in the life of the store.
    if (create && !views_checked_) {
        ensure_journal_views(db_);
        views_checked_ = true;
    }
    return true;
}

void JournalStore::check_schema() const {
    int version = db_.user_version();
    if (version < 0) {
        // Control must not go on from here: a version below zero would index schema_sql before its
        // start.
        db_.unusable(" has journal version " + std::to_string(version) +
                     ", which no version of the program writes: it is not a journal of this "
                     "program, and it is left as it is.");
    }
    if (version > journal_schema_version) {
        db_.unusable(" was written by a newer version of the program (journal version " +
                     std::to_string(version) + ", this one knows " +
                     std::to_string(journal_schema_version) +
                     "); it is left as it is. Use the newer program.");
    }
    if (version < journal_schema_version) {
        Transaction t(db_);
        // SQLite gives version 0 both to a new file and to one whose program never set a version.
        // An empty file becomes a journal, while one with tables of its own belongs to another
        // program.
        if (version == 0 && db_.schema_objects() > 0) {
            db_.unusable(
                " is a database of some other program, not a journal; it is left as it is.");
        }
        // A file of version 1 runs schema_sql[1] and fill_version_2, then schema_sql[2] and
        // fill_version_3; a new file starts with schema_sql[0]. Changing an old step does not
        // reach files that are past it, so a change of layout needs a step of its own at the end.
        for (int v = version; v < journal_schema_version; ++v) {
            db_.exec(schema_sql[v]);
            if (schema_fill[v]) schema_fill[v](db_);
        }
        db_.set_user_version(journal_schema_version);
        t.commit();
    }
}

// Writes the entry, its lines, its copy and its payments in one transaction, so a failure part way
// leaves no half entry. Earlier entries of the same number, kind and page must be marked before
// the insert, because the unique index entries_current_number allows one with replaced = 0. An
// entry without a number replaces nothing.
std::int64_t JournalStore::record(const JournalEntry& e) {
    open(true);
    Transaction t(db_);
    std::int64_t replaced_id = 0;
    if (e.number) {
        // An earlier print of the number that reached the printer stays listed beside this
        // one (replaced = 2: the operator was asked); one that never did is replaced.
        Statement delivered(db_,
                            "UPDATE entries SET replaced = 2 WHERE number = ? AND kind = ? AND"
                            " page = ? AND replaced = 0 AND outcome IN ('printed', 'stopped')");
        delivered.bind(1, e.number)
            .bind(2, journal_kind_word(e.kind))
            .bind(3, std::int64_t{e.page});
        delivered.run();
        // changes() speaks of the latest change alone, so it is asked straight after the update,
        // before any other write.
        Statement changed(db_, "SELECT changes()");
        if (changed.step() && changed.integer(0) > 0) {
            changed.run();
            db_.exec(printed_again_index_sql);
        }
        // The entry this print replaces (one that never reached the printer), whose
        // payments come along.
        Statement find(db_,
                       "SELECT id FROM entries WHERE number = ? AND kind = ? AND page = ?"
                       " AND replaced = 0");
        find.bind(1, e.number).bind(2, journal_kind_word(e.kind)).bind(3, std::int64_t{e.page});
        // The unique index allows at most one such row. Entries that were printed or stopped are
        // marked 2 by now, so what is found here never got that far. After a delivered print the
        // id stays 0, and that print keeps its payments.
        if (find.step()) replaced_id = find.integer(0);
        find.run();
        Statement s(db_,
                    "UPDATE entries SET replaced = 1 WHERE number = ? AND kind = ? AND page = ?"
                    " AND replaced = 0");
        s.bind(1, e.number).bind(2, journal_kind_word(e.kind)).bind(3, std::int64_t{e.page});
        s.run();
    }
    std::int64_t id = 0;
    {
        Statement s(db_,
                    "INSERT INTO entries (kind, number, date_text, printed_at, record_file,"
                    " record_number, customer_code, customer_name, address, ship_to, terms,"
                    " sub_total, discount_percent, discount, tax_rate, taxable_total, sales_tax,"
                    " ship_hand, amount_paid, total_due, message, page, page_count, copies,"
                    " printer, outcome, error_number, document_date, effective_date) VALUES (?, ?,"
                    " ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?,"
                    " ?, ?)");
        s.bind(1, journal_kind_word(e.kind))
            .bind(2, e.number)
            .bind(3, e.date_text)
            .bind(4, e.printed_at)
            .bind(5, e.record_file)
            .bind(6, std::int64_t{e.record_number})
            .bind(7, e.customer_code)
            .bind(8, e.customer_name)
            .bind(9, joined_lines(e.address_lines))
            .bind(10, e.ship_to)
            .bind(11, e.terms)
            .bind(12, e.sub_total)
            .bind(13, e.discount_percent)
            .bind(14, e.discount)
            .bind(15, e.tax_rate)
            .bind(16, e.taxable_total)
            .bind(17, e.sales_tax)
            .bind(18, e.ship_hand)
            .bind(19, e.amount_paid)
            .bind(20, e.total_due)
            .bind(21, e.message)
            .bind(22, std::int64_t{e.page})
            .bind(23, std::int64_t{e.page_count})
            .bind(24, std::int64_t{e.copies})
            .bind(25, e.printer)
            .bind(26, print_outcome_word(e.outcome))
            .bind(27, std::int64_t{e.error_number});
        // Both dates are stored so that queries can use them: document_date is NULL when the typed
        // text is no date, while effective_date has a value either way.
        std::string date = document_date_of(e.date_text);
        if (date.empty()) {
            s.bind_null(28);
        } else {
            s.bind(28, std::string_view(date));
        }
        s.bind(29, std::string_view(effective_date_of(e)));
        s.run();
        // Taken before the inserts below, since a later insert can change what SQLite reports as
        // the last id. The lines, the copy and the payment all hang on this one.
        id = db_.last_insert_id();
    }
    {
        Statement s(db_,
                    "INSERT INTO lines (entry_id, slot, qty, description, unit_price, tax_flag,"
                    " extension) VALUES (?, ?, ?, ?, ?, ?, ?)");
        // The slot is part of the primary key, so two lines of one entry with the same slot would
        // make the whole record fail.
        for (const auto& l : e.lines) {
            s.bind(1, id)
                .bind(2, std::int64_t{l.slot})
                .bind(3, l.qty)
                .bind(4, l.description)
                .bind(5, l.unit_price)
                .bind(6, l.tax_flag)
                .bind(7, l.extension);
            s.run();
        }
    }
    {
        Statement s(db_,
                    "INSERT INTO printed_copies (entry_id, bytes, copy_format, copy_length,"
                    " copy_sha256) VALUES (?, ?, 'zlib', ?, ?)");
        // Length and hash are those of the bytes before packing, and read_copy() compares them
        // after unpacking. The length also tells it how much to expect from zlib.
        s.bind(1, id)
            .bind_blob(2, zlib_compress(e.bytes))
            .bind(3, static_cast<std::int64_t>(e.bytes.size()))
            .bind(4, std::string_view(sha256_hex(e.bytes)));
        s.run();
    }
    if (e.kind == JournalKind::invoice) {
        // The payments entered against the invoice this one replaces are payments of this
        // one; the amount typed as paid on the earlier one is not.
        if (replaced_id != 0) {
            // Just the payments of source "entered" move over. The typed amount is added for the
            // new entry a few lines down, so moving the old one too would count it twice.
            Statement s(
                db_, "UPDATE payments SET entry_id = ? WHERE entry_id = ? AND source = 'entered'");
            s.bind(1, id).bind(2, replaced_id);
            s.run();
        }
        Statement due(db_, std::string("UPDATE entries SET due_date = ") + invoice_due_date_sql +
                               " WHERE id = ?");
        due.bind(1, id);
        due.run();
        // Goes before settle(), whose goal has the typed amount in it and would not be reached
        // without this payment.
        add_invoice_payment(db_, id);
        settle(db_, "id = ?", id);
    }
    // Outcomes noted earlier go into the same commit, which saves them one of their own. They are
    // dropped after it, so a commit that fails leaves them waiting.
    write_noted_in_transaction();
    t.commit();
    noted_.clear();
    return id;
}

// Sets the outcome whatever it was before, unlike a noted one, which changes just an entry still
// "printing".
void JournalStore::set_outcome(std::int64_t id, PrintOutcome outcome, int error_number) {
    open(true);
    Transaction t(db_);
    Statement s(db_, "UPDATE entries SET outcome = ?, error_number = ? WHERE id = ?");
    s.bind(1, print_outcome_word(outcome)).bind(2, std::int64_t{error_number}).bind(3, id);
    s.run();
    write_noted_in_transaction();
    t.commit();
    noted_.clear();
}

// The row starts as "printing" and keeps that word if the program ends before
// set_reprint_outcome() or a noted outcome changes it. The id returned is that of the reprint, not
// of the entry.
std::int64_t JournalStore::record_reprint(std::int64_t entry_id, std::string_view printed_at,
                                          std::string_view printer, int copies) {
    open(true);
    Transaction t(db_);
    Statement s(db_,
                "INSERT INTO reprints (entry_id, printed_at, printer, copies, outcome,"
                " error_number) VALUES (?, ?, ?, ?, 'printing', 0)");
    s.bind(1, entry_id).bind(2, printed_at).bind(3, printer).bind(4, std::int64_t{copies});
    s.run();
    std::int64_t id = db_.last_insert_id();
    write_noted_in_transaction();
    t.commit();
    noted_.clear();
    return id;
}

void JournalStore::set_reprint_outcome(std::int64_t reprint_id, PrintOutcome outcome,
                                       int error_number) {
    open(true);
    Transaction t(db_);
    Statement s(db_, "UPDATE reprints SET outcome = ?, error_number = ? WHERE id = ?");
    s.bind(1, print_outcome_word(outcome)).bind(2, std::int64_t{error_number}).bind(3, reprint_id);
    s.run();
    write_noted_in_transaction();
    t.commit();
    noted_.clear();
}

long JournalStore::count(const JournalFilter& filter) const {
    if (!open(false)) return 0;
    FilterSql f = filter_sql(filter);
    Statement s(db_, "SELECT count(*) FROM entries WHERE " + f.where);
    bind_filter(s, f);
    return s.step() ? static_cast<long>(s.integer(0)) : 0;
}

// Stops at the first match, where count() would go through them all.
bool JournalStore::any(const JournalFilter& filter) const {
    if (!open(false)) return false;
    FilterSql f = filter_sql(filter);
    Statement s(db_, "SELECT 1 FROM entries WHERE " + f.where + " LIMIT 1");
    bind_filter(s, f);
    return s.step();
}

std::vector<JournalSummary> JournalStore::list(const JournalFilter& filter, long offset,
                                               long limit) const {
    std::vector<JournalSummary> out;
    if (!open(false)) return out;
    FilterSql f = filter_sql(filter);
    Statement s(db_, std::string("SELECT ") + summary_columns + " FROM entries WHERE " + f.where +
                         " ORDER BY printed_at DESC, id DESC LIMIT ? OFFSET ?");
    // The filter's values come first in the SQL, so LIMIT and OFFSET take the next two parameters.
    // The id in the ordering settles prints of the same second, so that pages do not overlap.
    int i = bind_filter(s, f);
    s.bind(i, std::int64_t{limit}).bind(i + 1, std::int64_t{offset});
    while (s.step()) out.push_back(summary_from(s));
    return out;
}

// Goes on from the last row shown instead of counting rows from the top, so entries recorded in
// the meantime do not shift the next page. After a row with time T and id 40 come those before T,
// and those at T with an id below 40. The comparison and the ordering must name the same columns.
std::vector<JournalSummary> JournalStore::list_after(const JournalFilter& filter,
                                                     std::string_view printed_at, std::int64_t id,
                                                     long limit) const {
    std::vector<JournalSummary> out;
    if (!open(false)) return out;
    FilterSql f = filter_sql(filter);
    Statement s(db_, std::string("SELECT ") + summary_columns + " FROM entries WHERE " + f.where +
                         " AND (printed_at, id) < (?, ?)"
                         " ORDER BY printed_at DESC, id DESC LIMIT ?");
    int i = bind_filter(s, f);
    s.bind(i, printed_at).bind(i + 1, id).bind(i + 2, std::int64_t{limit});
    while (s.step()) out.push_back(summary_from(s));
    return out;
}

// Hands over one summary at a time, newest first, without collecting them. The query is still open
// while `take` runs.
void JournalStore::for_each_summary(const JournalFilter& filter,
                                    const std::function<void(const JournalSummary&)>& take) const {
    if (!open(false)) return;
    FilterSql f = filter_sql(filter);
    Statement s(db_, std::string("SELECT ") + summary_columns + " FROM entries WHERE " + f.where +
                         " ORDER BY printed_at DESC, id DESC");
    bind_filter(s, f);
    while (s.step()) take(summary_from(s));
}

// Goes oldest first, the other way round from the summaries. The entries come with their lines but
// without the printed bytes, which entry() reads.
void JournalStore::for_each(const JournalFilter& filter,
                            const std::function<void(const JournalEntry&)>& take) const {
    if (!open(false)) return;
    FilterSql f = filter_sql(filter);
    Statement s(db_, std::string("SELECT ") + entry_columns + " FROM entries WHERE " + f.where +
                         " ORDER BY printed_at, id");
    bind_filter(s, f);
    // Prepared once and bound again for each entry, so the SQL is not parsed anew for every
    // document.
    Statement lines_of(db_,
                       "SELECT slot, qty, description, unit_price, tax_flag, extension FROM"
                       " lines WHERE entry_id = ? ORDER BY slot");
    while (s.step()) {
        JournalEntry e = entry_from(s);
        lines_of.bind(1, e.id);
        while (lines_of.step()) {
            e.lines.push_back({lines_of.whole(0), lines_of.text(1), lines_of.text(2),
                               lines_of.text(3), lines_of.text(4), lines_of.text(5)});
        }
        take(e);
    }
}

std::vector<JournalSummary> JournalStore::find_number(long number) const {
    std::vector<JournalSummary> out;
    if (!open(false)) return out;
    // replaced = 0 is written out and not bound, so that SQLite can see that the partial index on
    // current numbers applies.
    Statement s(db_, std::string("SELECT ") + summary_columns +
                         " FROM entries WHERE number = ? AND replaced = 0"
                         " ORDER BY printed_at DESC, id DESC");
    s.bind(1, std::optional<long>(number));
    while (s.step()) out.push_back(summary_from(s));
    // INDEXED BY is an error when the index does not exist, and it is made just when a number is
    // first printed again. Without it there are no entries to look for here.
    Statement again_index(db_, "SELECT 1 FROM sqlite_schema WHERE name = 'entries_printed_again'");
    if (again_index.step()) {
        again_index.run();
        Statement again(db_, std::string("SELECT ") + summary_columns +
                                 " FROM entries INDEXED BY entries_printed_again WHERE number = ?"
                                 " AND replaced = 2");
        again.bind(1, std::optional<long>(number));
        while (again.step()) out.push_back(summary_from(again));
        // The two queries were ordered apart, if at all, so the joined list is put in the order of
        // the first: newest first, then the higher id.
        std::stable_sort(
            out.begin(), out.end(), [](const JournalSummary& a, const JournalSummary& b) {
                return a.printed_at != b.printed_at ? a.printed_at > b.printed_at : a.id > b.id;
            });
    }
    return out;
}

// Counts the same outcomes as record() does when it keeps an earlier print: "printed" and
// "stopped". find_number() gives the newest first, so the first match is the latest such print.
std::optional<JournalSummary> JournalStore::printed_before(JournalKind kind, long number,
                                                           int page) const {
    for (const JournalSummary& s : find_number(number)) {
        if (s.kind == kind && s.page == page &&
            (s.outcome == PrintOutcome::printed || s.outcome == PrintOutcome::stopped)) {
            return s;
        }
    }
    return std::nullopt;
}

std::vector<JournalSummary> JournalStore::find_customer(std::string_view start, long offset,
                                                        long limit) const {
    std::vector<JournalSummary> out;
    if (!open(false)) return out;
    // ?1 stands in both conditions and is bound once. count_customer() has the same conditions,
    // and the two must stay alike for a total to fit the pages shown.
    Statement s(db_, std::string("SELECT ") + summary_columns +
                         " FROM entries WHERE (customer_code LIKE ?1 ESCAPE '\\'"
                         " OR customer_name LIKE ?1 ESCAPE '\\') AND replaced <> 1"
                         " ORDER BY printed_at DESC, id DESC LIMIT ?2 OFFSET ?3");
    s.bind(1, starts_with_pattern(start))
        .bind(2, std::int64_t{limit})
        .bind(3, std::int64_t{offset});
    while (s.step()) out.push_back(summary_from(s));
    return out;
}

long JournalStore::count_customer(std::string_view start) const {
    if (!open(false)) return 0;
    Statement s(db_,
                "SELECT count(*) FROM entries WHERE (customer_code LIKE ?1 ESCAPE '\\'"
                " OR customer_name LIKE ?1 ESCAPE '\\') AND replaced <> 1");
    s.bind(1, starts_with_pattern(start));
    return s.step() ? static_cast<long>(s.integer(0)) : 0;
}

// Finds an entry by id whatever its `replaced` says, so earlier prints can be opened too. If the
// copy is missing or cannot be unpacked, the bytes stay empty and the rest is still returned;
// check_copy() tells the cases apart.
std::optional<JournalEntry> JournalStore::entry(std::int64_t id) const {
    if (!open(false)) return std::nullopt;
    Statement s(db_, std::string("SELECT ") + entry_columns + " FROM entries WHERE id = ?");
    s.bind(1, id);
    if (!s.step()) return std::nullopt;
    JournalEntry e = entry_from(s);
    e.lines = lines(id);
    if (auto copy = read_copy(id)) e.bytes = std::move(copy->bytes);
    return e;
}

// Expects an open database; both callers see to that. No value means that no copy was kept.
// `damaged` says the bytes cannot be had at all, while `sound` also asks that length and hash
// agree, so a raw copy that was altered still comes back with its bytes but is not sound.
std::optional<JournalStore::KeptCopy> JournalStore::read_copy(std::int64_t id) const {
    Statement b(db_,
                "SELECT bytes, copy_format, copy_length, copy_sha256 FROM printed_copies"
                " WHERE entry_id = ?");
    b.bind(1, id);
    if (!b.step()) return std::nullopt;
    KeptCopy copy;
    std::string stored = b.text(0);
    std::string format = b.text(1);
    bool has_length = !b.is_null(2);
    std::int64_t length = b.integer(2);
    copy.sha256 = b.text(3);
    b.run();
    // Unpacking needs the stored length. A packed copy without one, or with one below 0, falls
    // through to the last branch and counts as damaged.
    if (format == "zlib" && has_length && length >= 0) {
        if (auto bytes = zlib_uncompress(stored, static_cast<std::size_t>(length))) {
            copy.bytes = std::move(*bytes);
        } else {
            copy.damaged = true;
        }
    } else if (format == "raw") {
        copy.bytes = std::move(stored);
    } else {
        copy.damaged = true;
    }
    copy.sound = !copy.damaged && has_length &&
                 static_cast<std::int64_t>(copy.bytes.size()) == length &&
                 sha256_hex(copy.bytes) == copy.sha256;
    return copy;
}

// Gives "missing" both for an entry without a copy and when there is no journal. A copy that
// cannot be unpacked counts as altered.
CopyState JournalStore::check_copy(std::int64_t id) const {
    if (!open(false)) return CopyState::missing;
    auto copy = read_copy(id);
    if (!copy) return CopyState::missing;
    return copy->sound ? CopyState::sound : CopyState::altered;
}

// Takes neither the id nor voided_at from `p`: a new payment gets its own id and starts unvoided.
std::int64_t JournalStore::add_payment(const Payment& p) {
    open(true);
    Transaction t(db_);
    Statement s(db_,
                "INSERT INTO payments (entry_id, amount, paid_on, note, source, recorded_at,"
                " voided_at) VALUES (?, ?, ?, ?, ?, ?, NULL)");
    s.bind(1, p.entry_id)
        .bind(2, p.amount)
        .bind(3, std::string_view(p.paid_on))
        .bind(4, std::string_view(p.note))
        .bind(5, p.source == PaymentSource::invoice ? "invoice" : "entered")
        .bind(6, std::string_view(p.recorded_at));
    s.run();
    std::int64_t id = db_.last_insert_id();
    // In the same transaction as the insert, so that settled_on and the payments cannot disagree.
    // For an entry that is not an invoice this changes nothing.
    settle(db_, "id = ?", p.entry_id);
    write_noted_in_transaction();
    t.commit();
    noted_.clear();
    return id;
}

// Voided payments are in the list too, with voided_at filled in; a caller that adds the amounts up
// has to leave them out, as settle() does.
std::vector<Payment> JournalStore::payments(std::int64_t entry_id) const {
    std::vector<Payment> out;
    if (!open(false)) return out;
    Statement s(db_,
                "SELECT id, entry_id, amount, paid_on, note, source, recorded_at, voided_at"
                " FROM payments WHERE entry_id = ? ORDER BY paid_on, id");
    s.bind(1, entry_id);
    while (s.step()) {
        Payment p;
        p.id = s.integer(0);
        p.entry_id = s.integer(1);
        p.amount = s.integer(2);
        p.paid_on = s.text(3);
        p.note = s.text(4);
        p.source = s.text(5) == "invoice" ? PaymentSource::invoice : PaymentSource::entered;
        p.recorded_at = s.text(6);
        p.voided_at = s.text(7);
        out.push_back(std::move(p));
    }
    return out;
}

bool JournalStore::void_payment(std::int64_t payment_id, std::string_view voided_at) {
    // Opened without creating, since a journal that does not exist has no payment to void.
    if (!open(false)) return false;
    Transaction t(db_);
    // The test for NULL keeps the time of the first voiding: a second try changes no row and
    // returns false, as an unknown id does.
    Statement s(db_, "UPDATE payments SET voided_at = ? WHERE id = ? AND voided_at IS NULL");
    s.bind(1, voided_at).bind(2, payment_id);
    s.run();
    Statement changed(db_, "SELECT changes()");
    if (!changed.step() || changed.integer(0) == 0) return false;
    changed.run();
    // The payment's id leads to its invoice. Without the voided amount the invoice may be open
    // again, and settled_on then goes back to NULL.
    settle(db_, "id = (SELECT entry_id FROM payments WHERE id = ?)", payment_id);
    t.commit();
    return true;
}

// An id without lines and an absent journal both give an empty list. The order is that of the
// slots, and gaps between them stay visible in the slot numbers.
std::vector<JournalLine> JournalStore::lines(std::int64_t id) const {
    std::vector<JournalLine> out;
    if (!open(false)) return out;
    Statement s(db_,
                "SELECT slot, qty, description, unit_price, tax_flag, extension FROM lines"
                " WHERE entry_id = ? ORDER BY slot");
    s.bind(1, id);
    while (s.step()) {
        out.push_back({s.whole(0), s.text(1), s.text(2), s.text(3), s.text(4), s.text(5)});
    }
    return out;
}

// Sums the delivered documents by tax rate, a row a rate in rising order. A filter without a kind
// means invoices, as in write_tax_summary().
std::vector<TaxSummaryRow> JournalStore::tax_summary(const JournalFilter& filter) const {
    std::vector<TaxSummaryRow> out;
    if (!open(false)) return out;
    JournalFilter f = filter;
    if (!f.kind) f.kind = JournalKind::invoice;
    f.delivered.reset();  // delivered documents are what is summed
    FilterSql where = filter_sql(f);
    if (f.kind == JournalKind::account) return out;  // statements of account are not sales
    Statement s(db_,
                "SELECT tax_rate, count(*), sum(sub_total), sum(discount), sum(taxable_total),"
                " sum(sales_tax), sum(ship_hand), sum(amount_paid), sum(total_due) FROM (" +
                    delivered_sums_select(where.where) + ") GROUP BY tax_rate ORDER BY tax_rate");
    // The question marks are numbered through the whole SQL, so conditions that stand twice need
    // their values twice, in the same order: from, to, kind, from, to, kind.
    FilterSql twice = where;  // the conditions stand in both halves of the documents
    twice.values.insert(twice.values.end(), where.values.begin(), where.values.end());
    bind_filter(s, twice);
    while (s.step()) {
        // Filled by position, so the sums in the SELECT must keep the order this row expects.
        out.push_back({s.real(0), static_cast<long>(s.integer(1)), s.integer(2), s.integer(3),
                       s.integer(4), s.integer(5), s.integer(6), s.integer(7), s.integer(8)});
    }
    return out;
}

LeftOut JournalStore::left_out(const JournalFilter& filter) const {
    LeftOut out;
    if (!open(false)) return out;
    JournalFilter f = filter;
    if (!f.kind) f.kind = JournalKind::invoice;
    f.delivered.reset();
    // Replaced entries must be let in here, as they are one of the things counted; the usual
    // condition would hide them.
    FilterSql where = filter_sql(f, true);
    Statement s(db_, "SELECT replaced, outcome, count(*) FROM entries WHERE " + where.where +
                         " AND (replaced <> 0 OR NOT " + delivered_condition() +
                         ") GROUP BY replaced, outcome");
    bind_filter(s, where);
    while (s.step()) {
        long n = static_cast<long>(s.integer(2));
        // Looked at before the outcome, so an entry marked 1 or 2 counts as replaced however its
        // print ended, and no entry is counted twice.
        if (s.integer(0) != 0) {
            out.replaced += n;
            continue;
        }
        switch (outcome_from_word(s.text(1))) {
            case PrintOutcome::stopped:
                out.stopped += n;
                break;
            case PrintOutcome::printer_error:
                out.printer_error += n;
                break;
            // What is neither stopped nor a printer error counts as unfinished, and that takes in
            // words outcome_from_word() does not know.
            default:
                out.unfinished += n;
                break;
        }
    }
    return out;
}

// False means there was no journal to copy.
bool JournalStore::backup_to(const Path& to) const {
    if (!open(false)) return false;
    db_.backup_to(to);
    return true;
}

// Opens the filling of version 3 to other code that has a database at hand. It works out due dates
// and settled days afresh and adds just the typed payments not there yet, so it can be run on a
// journal that is partly filled.
void fill_money_owed(Database& db) {
    fill_version_3(db);
}

}  // namespace quirva
