/*
 * Keeps a journal of printed documents in an SQLite file: each entry with its lines, the bytes of
 * one copy and its later reprints. JournalStore opens the file on first use through open, which
 * also brings the layout up to date; writers may create the file, while queries answer with
 * nothing when there is none. The id that record returns is what set_outcome needs later to note
 * how the printing went. An entry printed again under the same number, kind and page marks the
 * earlier one as replaced instead of deleting it. SQLite failures become BasicError through fail.
 */
#include "platform/database/journal_store.hpp"

#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "platform/error.hpp"

namespace quirva {

namespace {

// The layout of each version, applied in turn from the version a file has. A step is run
// once, inside the transaction that also raises the version number.
const char* const schema_steps[journal_schema_version] = {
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
};

// The program's error number for a failed SQLite call, from the result code and, for
// input/output failures, the system's own reason.
int error_number_for(sqlite3* db, int code) {
    // Without a connection there is no system reason to ask for; the 0 then leads to a device
    // error in the input/output cases.
    int err = db ? sqlite3_system_errno(db) : 0;
    // The low byte is the primary result code, and open switches on extended codes that carry
    // detail above it. SQLITE_IOERR_FSYNC is 1034, and 1034 & 0xff is 10, SQLITE_IOERR.
    switch (code & 0xff) {
        case SQLITE_FULL:
            return error_number::disk_full;
        case SQLITE_READONLY:
        case SQLITE_PERM:
        case SQLITE_AUTH:
        // Reached when another process still holds the file after the busy timeout set in open.
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            return error_number::permission_denied;
        case SQLITE_NOTADB:
        case SQLITE_CORRUPT:
        case SQLITE_FORMAT:
            return journal_unusable_error;
        case SQLITE_CANTOPEN:
        // These two codes only say that the file could not be opened, read or written, so the
        // system's reason decides: a full disk, a read-only file system and a missing file each
        // get their own number, and the rest become a device error.
        case SQLITE_IOERR:
            if (err == ENOSPC || err == EDQUOT || err == EFBIG) return error_number::disk_full;
            if (err == EACCES || err == EPERM || err == EROFS) {
                return error_number::permission_denied;
            }
            if (err == ENXIO || err == ENODEV || err == ENOMEDIUM) {
                return error_number::disk_not_ready;
            }
            if (err == ENOENT || err == ENOTDIR) return error_number::file_not_found;
            return error_number::device_io_error;
        default:
            return error_number::device_io_error;
    }
}

// Builds the whole text before throwing, because the message belongs to the connection, and
// unwinding out of open closes it.
[[noreturn]] void fail(sqlite3* db, int code, const std::filesystem::path& path) {
    std::string detail = path.string() + ": ";
    detail += db ? sqlite3_errmsg(db) : sqlite3_errstr(code);
    if (int err = db ? sqlite3_system_errno(db) : 0; err != 0) {
        detail += std::string(" (") + std::strerror(err) + ")";
    }
    throw BasicError{error_number_for(db, code), detail, path.filename().string()};
}

// One prepared statement; values are only ever bound, never written into the SQL.
class Statement {
public:
    // When preparing fails, SQLite leaves stmt_ null and the constructor throws, so nothing
    // remains to be finalized.
    Statement(sqlite3* db, const std::filesystem::path& path, const std::string& sql)
        : db_(db), path_(path) {
        int rc = sqlite3_prepare_v2(db, sql.c_str(), static_cast<int>(sql.size()), &stmt_, nullptr);
        if (rc != SQLITE_OK) fail(db_, rc, path_);
    }
    ~Statement() { sqlite3_finalize(stmt_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // SQLITE_TRANSIENT makes SQLite copy the text during the call. Callers rely on this when they
    // pass temporaries, such as the result of joined_lines. Parameters are counted from 1, unlike
    // result columns, which start at 0.
    Statement& bind(int i, std::string_view text) {
        check(sqlite3_bind_text(stmt_, i, text.data(), static_cast<int>(text.size()),
                                SQLITE_TRANSIENT));
        return *this;
    }
    // Stores the bytes as a BLOB, zero bytes included, since the length comes from the view.
    Statement& bind_blob(int i, std::string_view bytes) {
        check(sqlite3_bind_blob(stmt_, i, bytes.data(), static_cast<int>(bytes.size()),
                                SQLITE_TRANSIENT));
        return *this;
    }
    // Callers write std::int64_t{...} around an int because a plain int would fit this overload
    // and the double one equally well and would not compile.
    Statement& bind(int i, std::int64_t value) {
        check(sqlite3_bind_int64(stmt_, i, value));
        return *this;
    }
    Statement& bind(int i, double value) {
        check(sqlite3_bind_double(stmt_, i, value));
        return *this;
    }
    // An empty value is stored as NULL. For a document number this keeps the entry out of the
    // unique index on current numbers.
    Statement& bind(int i, std::optional<long> value) {
        check(value ? sqlite3_bind_int64(stmt_, i, *value) : sqlite3_bind_null(stmt_, i));
        return *this;
    }
    // True while there is a row.
    bool step() {
        // Only the final false resets the statement. A caller that stops at a row leaves the read
        // open until the Statement is destroyed.
        int rc = sqlite3_step(stmt_);
        if (rc == SQLITE_ROW) return true;
        if (rc != SQLITE_DONE) fail(db_, rc, path_);
        // Done: ready to run again with new values.
        sqlite3_reset(stmt_);
        return false;
    }
    // Runs the statement to its end, which also resets it, so it can be bound and run again.
    void run() {
        while (step()) {
        }
    }
    // The length is asked for after the pointer, in the order SQLite wants, and it keeps zero
    // bytes in the middle. The text is copied because the pointer is good only until the next
    // step; NULL and an empty value both give an empty string.
    std::string text(int i) const {
        const auto* p = sqlite3_column_blob(stmt_, i);
        int n = sqlite3_column_bytes(stmt_, i);
        return p ? std::string(static_cast<const char*>(p), static_cast<std::size_t>(n))
                 : std::string();
    }
    std::int64_t integer(int i) const { return sqlite3_column_int64(stmt_, i); }
    int whole(int i) const { return sqlite3_column_int(stmt_, i); }
    double real(int i) const { return sqlite3_column_double(stmt_, i); }
    // Needed before integer where NULL has a meaning, since SQLite reads a NULL number as 0.
    bool is_null(int i) const { return sqlite3_column_type(stmt_, i) == SQLITE_NULL; }

private:
    void check(int rc) {
        if (rc != SQLITE_OK) fail(db_, rc, path_);
    }
    sqlite3* db_;
    // Held by reference, so the path must outlive the statement. Here it is the store's own path_.
    const std::filesystem::path& path_;
    sqlite3_stmt* stmt_ = nullptr;
};

// Takes several statements separated by semicolons in one call, as the layout steps need. It
// passes no values, so it suits fixed text only.
void exec(sqlite3* db, const std::filesystem::path& path, const char* sql) {
    int rc = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) fail(db, rc, path);
}

// A write transaction that is rolled back unless committed.
class Transaction {
public:
    Transaction(sqlite3* db, const std::filesystem::path& path) : db_(db), path_(path) {
        // IMMEDIATE takes the write lock at once. A journal busy elsewhere fails here, after the
        // busy timeout, and not halfway through the changes.
        exec(db_, path_, "BEGIN IMMEDIATE");
    }
    ~Transaction() {
        // The result is ignored because this may run while another error is already on its way up,
        // and a destructor must not throw a second one.
        if (!done_) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    void commit() {
        exec(db_, path_, "COMMIT");
        // Set only once COMMIT has succeeded; if it throws, the destructor still rolls back.
        done_ = true;
    }

private:
    sqlite3* db_;
    const std::filesystem::path& path_;
    bool done_ = false;
};

// The address lines share one column, separated by line feeds, so a line must not contain one
// itself. split_lines undoes this.
std::string joined_lines(const std::vector<std::string>& lines) {
    std::string out;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) out += '\n';
        out += lines[i];
    }
    return out;
}

// Empty text gives no lines at all, while a line feed at the end gives an empty last line: "A\nB"
// gives A and B, "A\n" gives A and an empty one.
std::vector<std::string> split_lines(const std::string& text) {
    std::vector<std::string> out;
    if (text.empty()) return out;
    std::size_t start = 0;
    for (;;) {
        std::size_t end = text.find('\n', start);
        // For the last line end is npos, so the count is larger than what is left and substr stops
        // at the end of the text.
        out.push_back(text.substr(start, end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return out;
}

// The reverse of print_outcome_word. An unknown word reads as printing, the state whose result is
// not known.
PrintOutcome outcome_from_word(const std::string& word) {
    if (word == "printed") return PrintOutcome::printed;
    if (word == "stopped") return PrintOutcome::stopped;
    if (word == "printer error") return PrintOutcome::printer_error;
    return PrintOutcome::printing;
}

// A kind this program does not know is shown as an invoice, so one odd row does not stop a whole
// list.
JournalKind kind_from_stored(const std::string& word) {
    return journal_kind_from_word(word).value_or(JournalKind::invoice);
}

// The WHERE conditions of a filter, with their values bound from `first` on.
struct FilterSql {
    // Begins with a real condition, so each further one can simply be added with AND. It also
    // keeps replaced entries out of every filtered query.
    std::string where = "replaced = 0";
    std::vector<std::string> values;
};

// Each question mark and its value are added together, so the values stand in the order of the
// marks. With a start day and a kind the text has two marks and values holds the day, then the
// word.
FilterSql filter_sql(const JournalFilter& f) {
    FilterSql out;
    if (!f.from.empty()) {
        // The times are compared as text, which works because they run from year to second.
        // "2024-03-01 08:00:00" sorts after the bare day "2024-03-01", so the first day is
        // included.
        out.where += " AND printed_at >= ?";
        out.values.push_back(f.from);
    }
    if (!f.to.empty()) {
        // The last day counts in full: for 2024-03-31 the limit is 2024-04-01, and 23:59:59 on the
        // 31st is still below it. A text SQLite cannot read as a date gives NULL, and then no row
        // matches.
        out.where += " AND printed_at < date(?, '+1 day')";
        out.values.push_back(f.to);
    }
    if (f.kind) {
        out.where += " AND kind = ?";
        out.values.push_back(journal_kind_word(*f.kind));
    }
    if (!f.customer_code.empty()) {
        // The column is declared NOCASE, so upper and lower case of plain ASCII letters match.
        out.where += " AND customer_code = ?";
        out.values.push_back(f.customer_code);
    }
    return out;
}

// Returns the number of the next free parameter, which list uses for its limit and offset.
int bind_filter(Statement& s, const FilterSql& f) {
    int i = 1;
    for (const auto& v : f.values) s.bind(i++, v);
    return i;
}

// summary_from reads these by position, so a column added or moved here must be changed there as
// well.
const char* const summary_columns =
    "id, kind, number, date_text, printed_at, customer_code, customer_name, total_due, page,"
    " page_count, outcome, error_number";

JournalSummary summary_from(const Statement& s) {
    JournalSummary r;
    r.id = s.integer(0);
    r.kind = kind_from_stored(s.text(1));
    // A NULL number leaves the field empty; read as an integer it would look like document 0.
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
    return r;
}

// entry_from reads these by position, from 0 for the id to 28 for the count of reprints at the
// end.
const char* const entry_columns =
    "id, kind, number, date_text, printed_at, record_file, record_number, customer_code,"
    " customer_name, address, ship_to, terms, sub_total, discount_percent, discount, tax_rate,"
    " taxable_total, sales_tax, ship_hand, amount_paid, total_due, message, page, page_count,"
    " copies, printer, outcome, error_number,"
    " (SELECT count(*) FROM reprints WHERE reprints.entry_id = entries.id)";

// Fills what the entries row holds. The document's lines and the printed bytes are in other tables
// and are left empty for the caller to add.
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
    return e;
}

// A LIKE pattern for "starts with": the wildcards of the text itself escaped.
std::string starts_with_pattern(std::string_view start) {
    std::string out;
    for (char c : start) {
        // Puts a backslash before each character that LIKE treats specially, to match the ESCAPE
        // clause of the queries: 5%_A becomes 5\%\_A% once the closing wildcard is added. An empty
        // start gives just %, which matches every customer.
        if (c == '%' || c == '_' || c == '\\') out += '\\';
        out += c;
    }
    return out + "%";
}

}  // namespace

// These words are stored in the file, so changing one would leave older rows unrecognised.
// tax_summary also has two of them written out in its SQL.
const char* journal_kind_word(JournalKind kind) {
    switch (kind) {
        case JournalKind::statement:
            return "statement";
        case JournalKind::invoice:
            return "invoice";
        case JournalKind::purchase_order:
            return "po";
    }
    return "invoice";
}

// Gives nothing for an unknown word, so the caller decides what that means; kind_from_stored takes
// it as an invoice.
std::optional<JournalKind> journal_kind_from_word(std::string_view word) {
    if (word == "statement") return JournalKind::statement;
    if (word == "invoice") return JournalKind::invoice;
    if (word == "po") return JournalKind::purchase_order;
    return std::nullopt;
}

// Stored in the file like the kind words. outcome_from_word must know each of them, and
// record_reprint writes 'printing' out in its SQL.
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

// Only works out the path. The file is not touched until a method first needs it.
JournalStore::JournalStore(std::filesystem::path dir) : path_(std::move(dir) / journal_file_name) {}

JournalStore::~JournalStore() {
    // Closing a null connection does nothing, so a store that was never opened needs no test here.
    sqlite3_close(db_);
}

// Any failure of stat counts as no file.
bool JournalStore::exists() const {
    struct stat st {};
    return ::stat(path_.c_str(), &st) == 0;
}

// Returns true with db_ ready, or false when there is no file and create is false; other failures
// throw. db_ is set only at the very end, so after a failure the next call starts again from the
// beginning.
bool JournalStore::open(bool create) const {
    if (db_) return true;
    if (!create && !exists()) return false;
    sqlite3* db = nullptr;
    // NOMUTEX leaves out SQLite's own locking of the connection, so one store must not be used by
    // two threads at once.
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | (create ? SQLITE_OPEN_CREATE : 0);
    int rc = sqlite3_open_v2(path_.c_str(), &db, flags, nullptr);
    // SQLite usually hands back a connection even when opening fails, and that has to be closed
    // too. The reference lets this guard see the handle as it stands on leaving, whichever way
    // that happens.
    struct Closer {
        sqlite3*& db;
        ~Closer() {
            if (db) sqlite3_close(db);
        }
    } closer{db};
    if (rc != SQLITE_OK) {
        // SQLite tries a read-only opening after a failed creation, and reports the reason of
        // that one (the file is missing); the directory tells why the file could not be made.
        if (create && !exists() && ::access(path_.parent_path().c_str(), W_OK) != 0) {
            // Kept at once, because building the message may change errno.
            int err = errno;
            throw BasicError{error_number_for_errno(err),
                             path_.string() + ": cannot be created (" + std::strerror(err) + ")",
                             path_.filename().string()};
        }
        fail(db, rc, path_);
    }
    sqlite3_extended_result_codes(db, 1);
    // A journal may come from anywhere (a copied directory): its schema is not trusted to run
    // functions of its own, and nothing may write to it behind SQLite's back.
    sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    // Waits up to 2000 ms for another process to let go of the file. Set before the first
    // statement, so the settings below wait as well.
    sqlite3_busy_timeout(db, 2000);
    // A rollback journal and a full sync at every commit: a data directory may sit on a
    // network share or a FAT stick, where a write-ahead log cannot be relied on.
    exec(db, path_, "PRAGMA journal_mode=DELETE");
    exec(db, path_, "PRAGMA synchronous=FULL");
    // SQLite checks references only when a connection asks for it, and ignores the request inside
    // a transaction, so this comes before the layout step.
    exec(db, path_, "PRAGMA foreign_keys=ON");

    int version = 0;
    {
        // The inner block finalizes the statement, so no read is still open when the write
        // transaction begins.
        Statement s(db, path_, "PRAGMA user_version");
        if (s.step()) version = s.whole(0);
    }
    if (version > journal_schema_version) {
        throw BasicError{journal_unusable_error,
                         path_.string() + " was written by a newer version of the program " +
                             "(journal version " + std::to_string(version) + ", this one knows " +
                             std::to_string(journal_schema_version) +
                             "); it is left as it is. Use the newer program.",
                         path_.filename().string()};
    }
    if (version < journal_schema_version) {
        // The layout steps and the version number are committed together, so a crash in between
        // leaves the file at its old version. Declared after the closer, it also rolls back before
        // the connection is closed.
        Transaction t(db, path_);
        if (version == 0) {
            // A new SQLite file has version 0, but so has a database of another program that never
            // set one. Tables already present tell the two apart.
            Statement s(db, path_, "SELECT count(*) FROM sqlite_schema");
            if (s.step() && s.integer(0) > 0) {
                throw BasicError{journal_unusable_error,
                                 path_.string() +
                                     " is a database of some other program, not a journal; "
                                     "it is left as it is.",
                                 path_.filename().string()};
            }
        }
        // Step v takes the file from version v to v + 1, so a new file starts with step 0 and a
        // file at version 1 would start with step 1.
        for (int v = version; v < journal_schema_version; ++v) {
            exec(db, path_, schema_steps[v]);
        }
        exec(db, path_, ("PRAGMA user_version=" + std::to_string(journal_schema_version)).c_str());
        t.commit();
    }
    // Hands the connection to the store and sets the local handle to null, which keeps the closer
    // from closing it.
    db_ = std::exchange(db, nullptr);
    return true;
}

// Writes the entry, its lines and its bytes in one transaction, so a failure at any point leaves
// neither half an entry nor an earlier one marked as replaced.
std::int64_t JournalStore::record(const JournalEntry& e) {
    open(true);
    Transaction t(db_, path_);
    // Must come before the insert, because the unique index allows one current entry per number,
    // kind and page. If page 1 of invoice 1001 is recorded twice, the first row gets replaced = 1
    // and stays in the file. Entries without a number replace nothing.
    if (e.number) {
        Statement s(db_, path_,
                    "UPDATE entries SET replaced = 1 WHERE number = ? AND kind = ? AND page = ?"
                    " AND replaced = 0");
        s.bind(1, e.number).bind(2, journal_kind_word(e.kind)).bind(3, std::int64_t{e.page});
        s.run();
    }
    std::int64_t id = 0;
    {
        Statement s(db_, path_,
                    "INSERT INTO entries (kind, number, date_text, printed_at, record_file,"
                    " record_number, customer_code, customer_name, address, ship_to, terms,"
                    " sub_total, discount_percent, discount, tax_rate, taxable_total, sales_tax,"
                    " ship_hand, amount_paid, total_due, message, page, page_count, copies,"
                    " printer, outcome, error_number) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?,"
                    " ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
        // The numbers follow the order of the column list above. The replaced column is not in it
        // and takes its default, 0.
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
        s.run();
        // Read directly after the insert, as it is the id of the connection's latest one. The
        // lines and the copy refer to it, so the entry has to be there first.
        id = sqlite3_last_insert_rowid(db_);
    }
    {
        Statement s(db_, path_,
                    "INSERT INTO lines (entry_id, slot, qty, description, unit_price, tax_flag,"
                    " extension) VALUES (?, ?, ?, ?, ?, ?, ?)");
        // One statement serves all lines, with every value bound anew each time. Two lines with
        // the same slot break the primary key and undo the whole entry.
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
        Statement s(db_, path_, "INSERT INTO printed_copies (entry_id, bytes) VALUES (?, ?)");
        s.bind(1, id).bind_blob(2, e.bytes);
        s.run();
    }
    t.commit();
    return id;
}

// Settles an entry once the printing is over. An id that is not there changes no row and raises no
// error.
void JournalStore::set_outcome(std::int64_t id, PrintOutcome outcome, int error_number) {
    open(true);
    Statement s(db_, path_, "UPDATE entries SET outcome = ?, error_number = ? WHERE id = ?");
    s.bind(1, print_outcome_word(outcome)).bind(2, std::int64_t{error_number}).bind(3, id);
    s.run();
}

// Written as printing before the result is known; set_reprint_outcome settles it with the id
// returned here. If that call never comes, the row keeps saying printing. An entry_id without an
// entry fails on the foreign key.
std::int64_t JournalStore::record_reprint(std::int64_t entry_id, std::string_view printed_at,
                                          std::string_view printer, int copies) {
    open(true);
    Statement s(db_, path_,
                "INSERT INTO reprints (entry_id, printed_at, printer, copies, outcome,"
                " error_number) VALUES (?, ?, ?, ?, 'printing', 0)");
    s.bind(1, entry_id).bind(2, printed_at).bind(3, printer).bind(4, std::int64_t{copies});
    s.run();
    return sqlite3_last_insert_rowid(db_);
}

void JournalStore::set_reprint_outcome(std::int64_t reprint_id, PrintOutcome outcome,
                                       int error_number) {
    open(true);
    Statement s(db_, path_, "UPDATE reprints SET outcome = ?, error_number = ? WHERE id = ?");
    s.bind(1, print_outcome_word(outcome)).bind(2, std::int64_t{error_number}).bind(3, reprint_id);
    s.run();
}

// Uses the same conditions as list, so the two agree on how many entries there are to page
// through.
long JournalStore::count(const JournalFilter& filter) const {
    if (!open(false)) return 0;
    FilterSql f = filter_sql(filter);
    Statement s(db_, path_, "SELECT count(*) FROM entries WHERE " + f.where);
    bind_filter(s, f);
    return s.step() ? static_cast<long>(s.integer(0)) : 0;
}

// Newest first, with the id deciding between entries printed in the same second, so pages neither
// repeat nor skip a row while the journal is unchanged.
std::vector<JournalSummary> JournalStore::list(const JournalFilter& filter, long offset,
                                               long limit) const {
    std::vector<JournalSummary> out;
    if (!open(false)) return out;
    FilterSql f = filter_sql(filter);
    Statement s(db_, path_,
                std::string("SELECT ") + summary_columns + " FROM entries WHERE " + f.where +
                    " ORDER BY printed_at DESC, id DESC LIMIT ? OFFSET ?");
    // The limit and offset follow the filter's values: with two of those they are parameters 3 and
    // 4.
    int i = bind_filter(s, f);
    s.bind(i, std::int64_t{limit}).bind(i + 1, std::int64_t{offset});
    while (s.step()) out.push_back(summary_from(s));
    return out;
}

// Gives the same rows in the same order as list, but one at a time and without a limit, so a long
// journal need not fit in memory.
void JournalStore::for_each_summary(const JournalFilter& filter,
                                    const std::function<void(const JournalSummary&)>& take) const {
    if (!open(false)) return;
    FilterSql f = filter_sql(filter);
    Statement s(db_, path_,
                std::string("SELECT ") + summary_columns + " FROM entries WHERE " + f.where +
                    " ORDER BY printed_at DESC, id DESC");
    bind_filter(s, f);
    while (s.step()) take(summary_from(s));
}

// Runs from oldest to newest, the opposite of the lists, and hands over full entries with their
// lines. The printed bytes are not loaded; entry does that.
void JournalStore::for_each(const JournalFilter& filter,
                            const std::function<void(const JournalEntry&)>& take) const {
    if (!open(false)) return;
    FilterSql f = filter_sql(filter);
    Statement s(db_, path_,
                std::string("SELECT ") + entry_columns + " FROM entries WHERE " + f.where +
                    " ORDER BY printed_at, id");
    bind_filter(s, f);
    // Prepared once and run again for each entry. That works because the inner loop goes on until
    // step returns false, which resets the statement for the next bind.
    Statement lines_of(db_, path_,
                       "SELECT slot, qty, description, unit_price, tax_flag, extension FROM"
                       " lines WHERE entry_id = ? ORDER BY slot");
    while (s.step()) {
        JournalEntry e = entry_from(s);
        lines_of.bind(1, e.id);
        while (lines_of.step()) {
            e.lines.push_back({lines_of.whole(0), lines_of.text(1), lines_of.text(2),
                               lines_of.text(3), lines_of.text(4), lines_of.text(5)});
        }
        // Called while the query is still open, so the read lock is held and another process
        // cannot commit until the loop has ended.
        take(e);
    }
}

// One number can give several rows, such as the pages of an invoice or a statement with the same
// number.
std::vector<JournalSummary> JournalStore::find_number(long number) const {
    std::vector<JournalSummary> out;
    if (!open(false)) return out;
    Statement s(db_, path_,
                std::string("SELECT ") + summary_columns +
                    " FROM entries WHERE number = ? AND replaced = 0"
                    " ORDER BY printed_at DESC, id DESC");
    s.bind(1, std::optional<long>(number));
    while (s.step()) out.push_back(summary_from(s));
    return out;
}

// Finds customers whose code or name begins with the text; LIKE ignores the case of ASCII letters.
// Both conditions use ?1, so the pattern is bound once.
std::vector<JournalSummary> JournalStore::find_customer(std::string_view start, long offset,
                                                        long limit) const {
    std::vector<JournalSummary> out;
    if (!open(false)) return out;
    Statement s(db_, path_,
                std::string("SELECT ") + summary_columns +
                    " FROM entries WHERE (customer_code LIKE ?1 ESCAPE '\\'"
                    " OR customer_name LIKE ?1 ESCAPE '\\') AND replaced = 0"
                    " ORDER BY printed_at DESC, id DESC LIMIT ?2 OFFSET ?3");
    s.bind(1, starts_with_pattern(start))
        .bind(2, std::int64_t{limit})
        .bind(3, std::int64_t{offset});
    while (s.step()) out.push_back(summary_from(s));
    return out;
}

// Repeats the condition of find_customer, and the two must stay the same for the count to fit the
// pages.
long JournalStore::count_customer(std::string_view start) const {
    if (!open(false)) return 0;
    Statement s(db_, path_,
                "SELECT count(*) FROM entries WHERE (customer_code LIKE ?1 ESCAPE '\\'"
                " OR customer_name LIKE ?1 ESCAPE '\\') AND replaced = 0");
    s.bind(1, starts_with_pattern(start));
    return s.step() ? static_cast<long>(s.integer(0)) : 0;
}

// Looks up by id alone, so a replaced entry can still be fetched, unlike in the lists.
std::optional<JournalEntry> JournalStore::entry(std::int64_t id) const {
    if (!open(false)) return std::nullopt;
    Statement s(db_, path_, std::string("SELECT ") + entry_columns + " FROM entries WHERE id = ?");
    s.bind(1, id);
    if (!s.step()) return std::nullopt;
    JournalEntry e = entry_from(s);
    e.lines = lines(id);
    Statement b(db_, path_, "SELECT bytes FROM printed_copies WHERE entry_id = ?");
    b.bind(1, id);
    // An entry without a stored copy is still returned, with its bytes left empty.
    if (b.step()) e.bytes = b.text(0);
    return e;
}

// An unknown id gives an empty list, the same as an entry without lines.
std::vector<JournalLine> JournalStore::lines(std::int64_t id) const {
    std::vector<JournalLine> out;
    if (!open(false)) return out;
    Statement s(db_, path_,
                "SELECT slot, qty, description, unit_price, tax_flag, extension FROM lines"
                " WHERE entry_id = ? ORDER BY slot");
    s.bind(1, id);
    while (s.step()) {
        out.push_back({s.whole(0), s.text(1), s.text(2), s.text(3), s.text(4), s.text(5)});
    }
    return out;
}

// Adds up the entries per tax rate, one row for each rate. Two entries at 8.25 with a sales tax of
// 825 and 165 give one row with a count of 2 and 990. Because of the grouping, no matching entries
// means no rows, not one row of NULLs.
std::vector<TaxSummaryRow> JournalStore::tax_summary(const JournalFilter& filter) const {
    std::vector<TaxSummaryRow> out;
    if (!open(false)) return out;
    FilterSql f = filter_sql(filter);
    // Leaves purchase orders out of the totals unless the filter asks for a kind itself.
    if (!filter.kind) f.where += " AND kind IN ('invoice', 'statement')";
    Statement s(db_, path_,
                "SELECT tax_rate, count(*), sum(sub_total), sum(discount), sum(taxable_total),"
                " sum(sales_tax), sum(ship_hand), sum(amount_paid), sum(total_due) FROM entries"
                " WHERE " +
                    f.where + " GROUP BY tax_rate ORDER BY tax_rate");
    bind_filter(s, f);
    while (s.step()) {
        // The amounts are stored as integers and SQLite sums integers exactly, so no rounding
        // comes in.
        out.push_back({s.real(0), static_cast<long>(s.integer(1)), s.integer(2), s.integer(3),
                       s.integer(4), s.integer(5), s.integer(6), s.integer(7), s.integer(8)});
    }
    return out;
}

}  // namespace quirva
