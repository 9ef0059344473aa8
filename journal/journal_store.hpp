#pragma once
// The document journal: every printed document kept in JOURNAL.DB, an SQLite database in the
// data directory. The DOS program never reads that file, so a data directory copied back to
// a DOS machine still works there.
//
// Texts handed to the store are UTF-8 (any SQLite tool can read the journal); the bytes of a
// printed copy are kept exactly as they went to the printer. Amounts are whole cents, as
// printed. Failures raise BasicError with the program's error numbers (61 disk full, 70
// permission denied or locked, 71 not ready, 57 other input/output failures, 54 a journal
// of a newer version or not a journal at all).
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/database/database.hpp"

namespace quirva {

inline constexpr const char* journal_file_name = "JOURNAL.DB";
// The journal's layout version, kept in the database header (user_version).
inline constexpr int journal_schema_version = 3;
// Raised for a journal this program cannot use as it is: written by a newer version, or not
// a journal at all. The file is left untouched.
inline constexpr int journal_unusable_error = unusable_database_error;

// `account`: a statement of account, made from the books (never in the tax summary).
enum class JournalKind { statement, invoice, purchase_order, account };
// "statement", "invoice", "po", "account": the words of the command line and of the rows.
const char* journal_kind_word(JournalKind kind);
std::optional<JournalKind> journal_kind_from_word(std::string_view word);

// How a print ended. `printing` is written before the first byte goes to the printer and
// stays only when the program did not live to see the end (a crash, a power cut).
enum class PrintOutcome { printing, printed, stopped, printer_error };
const char* print_outcome_word(PrintOutcome outcome);

struct JournalLine {
    int slot = 0;  // 1 to 17
    std::string qty, description, unit_price, tax_flag, extension;
};

struct JournalEntry {
    std::int64_t id = 0;  // given by the store
    JournalKind kind = JournalKind::invoice;
    std::optional<long> number;  // none: a statement, or a document without a number
    std::string date_text;       // the date as printed
    std::string printed_at;      // local time of printing, "YYYY-MM-DD HH:MM:SS"
    // "YYYY-MM-DD" when the printed date reads as a date (see document_date_of), else empty.
    // Set by the store when the entry is recorded.
    std::string document_date;
    // The customer (or vendor): the record file and number when fetched from one.
    std::string record_file;  // "CUST1".."CUST5", empty when typed
    long record_number = 0;   // 0 when typed
    std::string customer_code;
    std::string customer_name;
    std::vector<std::string> address_lines;  // as printed
    std::string ship_to;
    std::string terms;
    std::vector<JournalLine> lines;  // the slots in use, in slot order
    std::int64_t sub_total = 0;      // cents
    double discount_percent = 0;     // a fraction: 0.1 for ten percent
    std::int64_t discount = 0;
    double tax_rate = 0;  // the rate applied: 0.06 for six percent
    std::int64_t taxable_total = 0;
    std::int64_t sales_tax = 0;
    std::int64_t ship_hand = 0;
    std::int64_t amount_paid = 0;
    std::int64_t total_due = 0;
    std::string message;
    int page = 0;  // page k of n of a multi-page run; 0 and 0 for a one-page document
    int page_count = 0;
    int copies = 1;
    std::string printer;  // where it went, as the printer was named
    PrintOutcome outcome = PrintOutcome::printing;
    int error_number = 0;  // of a printer error
    std::string bytes;     // one copy, exactly as sent to the printer
    int reprints = 0;      // how often it was printed again (read only)
};

// One row of a list: what finds a document and tells it apart.
struct JournalSummary {
    std::int64_t id = 0;
    JournalKind kind = JournalKind::invoice;
    std::optional<long> number;
    std::string date_text;
    std::string printed_at;
    std::string customer_code;
    std::string customer_name;
    std::int64_t total_due = 0;
    int page = 0;
    int page_count = 0;
    PrintOutcome outcome = PrintOutcome::printing;
    int error_number = 0;
    std::int64_t sub_total = 0;  // cents
};

struct JournalFilter {
    std::string from;  // "YYYY-MM-DD": printed on or after that day; empty: no limit
    std::string to;    // printed on or before that day
    std::optional<JournalKind> kind;
    std::string customer_code;  // the whole code, letter case aside; empty: every customer
    // From and to go by the effective date (the document's own date, else the day of
    // printing) instead of the day of printing.
    bool by_document_date = false;
    // The customer code or name starts with this (letter case aside), as the Documents
    // screen's Find; empty: every customer.
    std::string customer_start = {};
    // Only the delivered (printed) entries, or only those that were not; none: both.
    std::optional<bool> delivered = {};
};

// The entries a sum leaves out, by why: prints that did not end as printed, and entries a
// later print of the same number replaced.
struct LeftOut {
    long stopped = 0;
    long printer_error = 0;
    long unfinished = 0;  // still "printing": the program ended during the print
    long replaced = 0;
    long total() const { return stopped + printer_error + unfinished + replaced; }
};

// Sums over the documents of one tax rate.
struct TaxSummaryRow {
    double tax_rate = 0;
    long documents = 0;
    std::int64_t sub_total = 0;
    std::int64_t discount = 0;
    std::int64_t taxable_total = 0;
    std::int64_t sales_tax = 0;
    std::int64_t ship_hand = 0;
    std::int64_t amount_paid = 0;
    std::int64_t total_due = 0;
};

// The document's own date: the printed date when it reads as a date in the forms the
// header accepts ("Dec 21 2026", "12/21/26", "12/21/2026"), as "YYYY-MM-DD"; else empty.
std::string document_date_of(std::string_view date_text);
// The date the books go by: the document's own date, else the day of printing.
std::string effective_date_of(const JournalEntry& entry);
// Sets the document date and the effective date of every entry (or of those without an
// effective date) from its printed date and day of printing.
void fill_document_dates(Database& db, bool only_missing);

// What became of an entry's kept copy.
enum class CopyState {
    sound,    // the bytes read back are those printed: length and SHA-256 agree
    missing,  // no copy is kept
    altered,  // the bytes no longer have the length or SHA-256 recorded with them
};
const char* copy_state_words(CopyState state);

// A payment against a printed invoice: money owed that came in.
enum class PaymentSource {
    invoice,  // the amount paid typed on the invoice itself
    entered,  // recorded later
};
struct Payment {
    std::int64_t id = 0;        // given by the store
    std::int64_t entry_id = 0;  // the invoice's entry
    std::int64_t amount = 0;    // cents, above zero
    std::string paid_on;        // "YYYY-MM-DD"
    std::string note;
    PaymentSource source = PaymentSource::entered;
    std::string recorded_at;  // local time, "YYYY-MM-DD HH:MM:SS"
    std::string voided_at;    // empty unless taken back
};

class JournalStore {
public:
    // The journal of a data directory. Nothing is opened or created yet: reading a journal
    // that does not exist finds nothing, and the file is made by the first write.
    explicit JournalStore(DatabaseDirectory dir);
    ~JournalStore();
    JournalStore(const JournalStore&) = delete;
    JournalStore& operator=(const JournalStore&) = delete;

    // The journal file's whole name, for messages.
    std::string path_text() const { return db_.path_text(); }
    bool exists() const;
    // Opens the journal, made with this version's layout when there is none.
    void create() { open(true); }

    // Records a printed document and returns its id; committed to disk when this returns,
    // so a print calls it before the first byte goes out: a journal that cannot be written
    // (a full disk, a read-only directory) then stops the print with nothing sent.
    // A document with a number replaces an earlier entry of the same kind, number and page
    // that never reached the printer (its print failed, or the program died before the
    // first byte); that entry is kept, marked replaced, and no longer listed. An earlier
    // entry that was printed stays listed beside the new one: printing a number again is
    // the operator's choice, asked first (see printed_before).
    std::int64_t record(const JournalEntry& entry);
    // The newest listed entry of `kind`, `number` and `page` that reached the printer
    // (printed, or stopped after a copy): the print its number is already on.
    std::optional<JournalSummary> printed_before(JournalKind kind, long number, int page) const;
    // How the print of an entry ended.
    void set_outcome(std::int64_t id, PrintOutcome outcome, int error_number = 0);
    // A later print of the same entry (not a new document); returns the reprint's id.
    std::int64_t record_reprint(std::int64_t entry_id, std::string_view printed_at,
                                std::string_view printer, int copies);
    void set_reprint_outcome(std::int64_t reprint_id, PrintOutcome outcome, int error_number = 0);

    // The commit rule. A document costs one commit: its entry, durable before its first
    // byte goes to the printer, carries the outcome of the document before it. How a print
    // ended is noted here and written with the next write of this store (an entry, a
    // reprint, a payment), or by write_noted_outcomes (the end of a series, a print on its
    // own). A kill between a delivery and that write leaves that one entry "printing";
    // nothing else of it is lost. The program holding the directory lock commits to a
    // write-ahead log where the file system allows (use_write_ahead): one sync a commit.
    // Outcomes this store could not write by the time it is closed are kept beside the
    // journal (JOURNAL.PND) and written at the next start (note_outcomes_of_last_run).
    void note_outcome(std::int64_t id, std::string_view printed_at, PrintOutcome outcome,
                      int error_number = 0);
    void note_reprint_outcome(std::int64_t reprint_id, PrintOutcome outcome, int error_number = 0);
    // Writes the noted outcomes now; a failure is raised and they stay noted.
    void write_noted_outcomes();
    bool has_noted_outcomes() const { return !noted_.empty(); }
    // For the program that holds the directory lock: see the commit rule above.
    void use_write_ahead() { db_.use_write_ahead(true); }
    bool write_ahead() const { return db_.write_ahead(); }
    // Outcomes a last run could not write (JOURNAL.PND), written now and the file removed;
    // an entry "printing" whose bytes the printer took becomes "printed". Raises when the
    // journal cannot be written; the file then stays for the next try.
    void note_outcomes_of_last_run();

    // Current entries, newest first.
    long count(const JournalFilter& filter = {}) const;
    // Whether there is a current entry: count() > 0 without counting them all.
    bool any(const JournalFilter& filter = {}) const;
    std::vector<JournalSummary> list(const JournalFilter& filter, long offset, long limit) const;
    // The page that follows a listed entry (printed at `printed_at`, id `id`): the next
    // `limit` current entries, newest first, found through the index on the time of
    // printing however deep in the list (list() with an offset reads every entry before).
    std::vector<JournalSummary> list_after(const JournalFilter& filter, std::string_view printed_at,
                                           std::int64_t id, long limit) const;
    // Every current entry's summary, newest first, one at a time (for listings of any size).
    void for_each_summary(const JournalFilter& filter,
                          const std::function<void(const JournalSummary&)>& take) const;
    // Every current entry oldest first, one at a time (for exports of any size).
    void for_each(const JournalFilter& filter,
                  const std::function<void(const JournalEntry&)>& take) const;
    // Current entries of a number, newest first (several only when kinds share it).
    std::vector<JournalSummary> find_number(long number) const;
    // Current entries whose customer code or name starts with `start` (letter case aside),
    // newest first.
    std::vector<JournalSummary> find_customer(std::string_view start, long offset,
                                              long limit) const;
    long count_customer(std::string_view start) const;
    // One entry with its lines and bytes; none for an unknown id.
    std::optional<JournalEntry> entry(std::int64_t id) const;
    std::vector<JournalLine> lines(std::int64_t id) const;
    // Whether the kept copy of an entry is the one printed (sound for an unknown id is
    // never given: an unknown id is missing).
    CopyState check_copy(std::int64_t id) const;

    // Payments. add_payment returns the payment's id; the caller has checked the amount and
    // the invoice. void_payment keeps the payment, marked voided at `voided_at`, and is
    // false for an unknown or already voided payment.
    // A payment moves the invoice's settled day (see money_owed.hpp) with it.
    std::int64_t add_payment(const Payment& payment);
    std::vector<Payment> payments(std::int64_t entry_id) const;
    bool void_payment(std::int64_t payment_id, std::string_view voided_at);
    // The delivered, current documents of one kind (invoices unless the filter names
    // another), one row per tax rate, lowest rate first; the pages of a multi-page document
    // are one document. Statements restate invoices and purchase orders are purchases: each
    // is summed only on its own.
    std::vector<TaxSummaryRow> tax_summary(const JournalFilter& filter) const;
    // The entries of the same kind and filter that tax_summary leaves out, and why.
    LeftOut left_out(const JournalFilter& filter) const;
    // A consistent copy of the journal, made while it is in use (SQLite's online backup),
    // to the new file `to`; nothing when there is no journal. False when there is none.
    bool backup_to(const Path& to) const;

private:
    friend class MoneyBook;  // the queries of money owed (journal/money_owed.hpp)
    // Opens the file when it exists (or `create`); false when there is none to read. Opened
    // for writing (`create`), the journal's views are brought up to date as well.
    bool open(bool create) const;
    // Brings the layout up to this version's, or refuses a journal it cannot use.
    void check_schema() const;
    struct KeptCopy {
        std::string bytes;     // unpacked
        std::string sha256;    // as recorded
        bool damaged = false;  // the packed bytes do not unpack
        bool sound = false;    // length and SHA-256 agree with the bytes
    };
    std::optional<KeptCopy> read_copy(std::int64_t id) const;
    // The noted outcomes, written inside the caller's transaction.
    void write_noted_in_transaction();
    // Keeps outcomes that could not be written in JOURNAL.PND for the next start.
    void keep_noted_for_next_start() noexcept;
    struct NotedOutcome {
        bool reprint = false;
        std::int64_t id = 0;
        std::string printed_at;  // of an entry: it must still be that entry
        PrintOutcome outcome = PrintOutcome::printed;
        int error_number = 0;
    };
    std::vector<NotedOutcome> noted_;
    mutable Database db_;
    mutable bool views_checked_ = false;
};

// The file beside the journal that keeps outcomes a run could not write.
inline constexpr const char* noted_outcomes_file_name = "JOURNAL.PND";

}  // namespace quirva
