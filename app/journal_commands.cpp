/*
 * Carries out the command-line jobs on the journal: it lists it, exports it as CSV, sums its tax
 * or sends kept copies to a printer again. journal_command first checks which options go together,
 * then turns the filters into a JournalFilter for the listing jobs or hands over to reprint. The
 * helpers report bad input and empty results by throwing CommandFailure or UsageError, and
 * journal_command turns these into a message and the exit status 1 or 2. Checks come before
 * output, so a refused job has written nothing to `out` and sent nothing to a printer.
 */
#include "app/journal_commands.hpp"

#include <algorithm>
#include <map>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <vector>

#include "basic/numbers.hpp"
#include "core/setup_record.hpp"
#include "csv/csv_writer.hpp"
#include "journal/journal_reports.hpp"
#include "journal/journal_store.hpp"
#include "platform/clock.hpp"
#include "platform/error.hpp"
#include "platform/printer.hpp"
#include "printing/document_name.hpp"
#include "printing/typeset_entry.hpp"

namespace quirva {

// The rows refer to the fields of `o` and fill them when the option table parses the arguments, so
// `o` must outlive the rows. Rows with an empty name carry help text alone and take no argument.
// No row here sets o.separator, although the help text names the option.
std::vector<OptionRow> journal_option_rows(JournalOptions& o) {
    return {
        {"",
         "",
         take::nothing,
         "\nThe journal of printed documents (JOURNAL.DB in the data directory):",
         {}},
        {"--journal", "", take::nothing, "list the documents, newest first", set(o.journal)},
        {"--csv", "", take::nothing, "the same as CSV, one row a document", set(o.csv),
         "--journal --csv"},
        {"--lines", "", take::nothing, "\nCSV with one row a line item", set(o.lines),
         "--journal --lines --csv"},
        {"--tax-summary", "", take::nothing,
         "taxable sales, tax collected and totals per tax rate (--csv too)", set(o.tax_summary)},
        {"",
         "",
         take::nothing,
         "    filters:  --from DATE, --to DATE (YYYY-MM-DD, the document's own date,\n"
         "              else the day of printing; --by printed: the day of printing),\n"
         "              --kind invoice|statement|po|account (the tax summary: invoices\n"
         "              unless asked), --customer CODE or the start of a name\n"
         "    only delivered documents are summed; --journal lists failed prints apart\n"
         "    CSV: --separator SEP (, ; or tab), --decimal-comma (amounts as 1234,50)",
         {}},
        {"--from", "DATE", take::value, "", set(o.from)},
        {"--to", "DATE", take::value, "", set(o.to)},
        {"--by", "printed", take::value, "", set(o.by)},
        {"--kind", "KIND", take::value, "", set(o.kind)},
        {"--customer", "CODE", take::value, "", set(o.customer)},
        {"--decimal-comma", "", take::nothing, "", set(o.decimal_comma)},
        {"--reprint", "N", take::value,
         "send document number N again, byte for byte, to the printer\n"
         "(--printer PRINTER; --kind when kinds share the number; a printer\n"
         "with ?style=typeset lays it out anew from its entry)",
         set(o.reprint)},
        {"--entry", "ID", take::value,
         "the same for the journal entry ID (the first column of --journal)", set(o.entry)},
    };
}

// Checks the shape first, then the calendar. "2026-02-30" has the right shape and fails at the
// end, because 30 is past the 28 days of that February; "20.12.2026" already fails at the dashes.
bool is_iso_date(const std::string& t) {
    if (t.size() != 10 || t[4] != '-' || t[7] != '-') return false;
    // std::stoi would accept a blank or a sign in front, and throws on letters, so all eight digit
    // places are checked before the conversions.
    for (std::size_t i : {0, 1, 2, 3, 5, 6, 8, 9}) {
        if (t[i] < '0' || t[i] > '9') return false;
    }
    int year = std::stoi(t.substr(0, 4));
    int month = std::stoi(t.substr(5, 2));
    int day = std::stoi(t.substr(8, 2));
    // The month has to be in range before it is used as an index into the table of days.
    if (month < 1 || month > 12 || day < 1) return false;
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Century years are leap years when 400 divides them: 2000 has a 29 February, 2100 has none.
    bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    int last = days[month - 1] + (month == 2 && leap ? 1 : 0);
    return day <= last;
}

namespace {

// Checks the filter options and translates them. An option that was not given leaves its field of
// the filter as it was constructed; a bad one throws, so no half-filled filter gets out.
JournalFilter filter_of(const JournalOptions& o) {
    JournalFilter f;
    // The pairs hold pointers to the optionals: *value is the optional itself, **value its text.
    // The name goes into the message, so one check serves both options.
    for (auto [value, name] : {std::pair{&o.from, "--from"}, std::pair{&o.to, "--to"}}) {
        if (*value && !is_iso_date(**value)) {
            throw CommandFailure{std::string(name) +
                                 " needs a date as YYYY-MM-DD, such as 2026-12-20, "
                                 "not '" +
                                 **value + "'"};
        }
    }
    if (o.from) f.from = *o.from;
    if (o.to) f.to = *o.to;
    // Both texts are known to be YYYY-MM-DD here, and such texts sort as their dates do, so a
    // plain string comparison is enough. Equal dates pass and mean a single day.
    if (o.from && o.to && *o.from > *o.to) {
        throw CommandFailure{"--from " + *o.from + " is after --to " + *o.to};
    }
    if (o.kind) {
        // An unknown word comes back as an empty kind, which would otherwise read as "no kind
        // asked for"; hence the check right after it.
        f.kind = journal_kind_from_word(*o.kind);
        if (!f.kind) {
            throw CommandFailure{"--kind needs invoice, statement, po or account, not '" + *o.kind +
                                 "'"};
        }
    }
    if (o.customer) {
        // A code or the start of a name, as the Documents screen's Find takes it.
        f.customer_start = trimmed(*o.customer);
        // An argument of blanks alone has nothing left after trimming and is refused, not passed
        // on as a customer filter that names nobody.
        if (f.customer_start.empty()) {
            throw CommandFailure{"--customer needs a customer code or the start of a name"};
        }
    }
    // Without --by the dates are compared with the document's own date. An invoice dated
    // 2026-12-20 but printed on 2026-10-01 is thus found by --from 2026-10-01 --to 2026-11-01 with
    // --by printed alone.
    f.by_document_date = true;
    if (o.by) {
        if (*o.by == "printed") {
            f.by_document_date = false;
        } else if (*o.by != "document") {
            throw UsageError{"--by takes printed or document, not '" + *o.by + "'"};
        }
    }
    return f;
}

// Asks twice so that the message can tell an empty journal from filters that match nothing. The
// test for the file comes first, so a journal that does not exist yet is not queried.
void require_documents(const JournalStore& store, const JournalFilter& f) {
    if (!store.exists() || !store.any()) {
        throw CommandFailure{"the journal " + store.path_text() +
                             " is empty: no document has been printed yet"};
    }
    if (!store.any(f)) throw CommandFailure{"no document in the journal" + filter_words(f)};
}

// The writer keeps writing to `out`, which must outlive it. A comma separates the fields unless
// --separator gave another character.
CsvWriter csv_writer(const JournalOptions& o, std::ostream& out) {
    return CsvWriter(out, {o.separator.value_or(','), o.decimal_comma});
}

// A header row: the names are the program's own.
void header(CsvWriter& csv, const std::vector<std::string>& names) {
    csv.row(std::vector<CsvField>(names.begin(), names.end()));
}

// document_columns and document_fields belong together: the names and the values must stay in the
// same order and number, or the values land under the wrong headings. The same holds for
// line_columns and line_fields below.
void documents_csv(const JournalStore& store, const JournalFilter& f, CsvWriter& csv) {
    header(csv, document_columns());
    store.for_each(f, [&](const JournalEntry& e) { csv.row(document_fields(e)); });
}

void lines_csv(const JournalStore& store, const JournalFilter& f, CsvWriter& csv) {
    header(csv, line_columns());
    // The document's own fields are repeated on the row of each of its lines, so two invoices of
    // two lines give four rows. A document without lines gives none.
    store.for_each(f, [&](const JournalEntry& e) {
        for (const auto& l : e.lines) csv.row(line_fields(e, l));
    });
}

// Adds up the delivered documents per tax rate. When there is nothing to add up it throws before
// writing, so the caller ends with status 1 and `out` stays empty.
void tax_summary(const JournalStore& store, const JournalFilter& f, const JournalOptions& o,
                 std::ostream& out) {
    std::vector<TaxSummaryRow> rows = store.tax_summary(f);
    LeftOut left = store.left_out(f);
    // The default kind chosen here serves the wording and the column names; `f` itself goes to the
    // store without a kind when none was asked for.
    JournalKind kind = f.kind.value_or(JournalKind::invoice);
    if (rows.empty()) {
        std::string what = kind == JournalKind::purchase_order ? "purchase order"
                           : kind == JournalKind::statement    ? "statement"
                                                               : "invoice";
        std::string message = "no delivered " + what + " in the journal" + filter_words(f, false);
        // Documents the sums leave out are mentioned in the failure too, so that a journal holding
        // nothing else does not look empty.
        if (left.total() > 0) message += " (" + left_out_line(left) + ")";
        throw CommandFailure{message};
    }
    if (o.csv) {
        // The CSV form is the table alone; the count of documents left out is handed on to the
        // text form below.
        CsvWriter csv = csv_writer(o, out);
        header(csv, tax_summary_columns(kind));
        for (const auto& row : tax_summary_table(rows)) csv.row(row);
        return;
    }
    write_tax_summary(rows, left, f, out);
}

// Takes digits only and gives nothing for "", "12a", "-5" and "0", while "0012" gives 12. The
// limit of 12 characters keeps the value far inside a 64-bit long, so std::stol has no overflow to
// report there.
std::optional<long> positive_number(const std::string& text) {
    if (text.empty() || text.size() > 12) return std::nullopt;
    if (!std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    long n = std::stol(text);
    return n > 0 ? std::optional<long>(n) : std::nullopt;
}

// The entries a reprint sends, in page order.
std::vector<JournalEntry> entries_to_reprint(const JournalStore& store, const JournalOptions& o) {
    // There are two ways in: --entry names one journal entry and sends that one alone, while
    // --reprint names a number, which may stand for several pages and has to be narrowed to one
    // document first. The result is never empty, because an empty choice throws.
    std::vector<JournalEntry> out;
    if (o.entry) {
        auto id = positive_number(*o.entry);
        if (!id) throw CommandFailure{"--entry needs an entry number, not '" + *o.entry + "'"};
        auto e = store.entry(*id);
        if (!e) throw CommandFailure{"no entry " + *o.entry + " in the journal"};
        // --reprint N --entry ID: one of the documents a number is on.
        if (o.reprint && (!e->number || std::to_string(*e->number) != *o.reprint)) {
            throw CommandFailure{"entry " + *o.entry + " is not a document numbered " + *o.reprint};
        }
        out.push_back(*e);
        return out;
    }
    // o.reprint has a value here: the caller comes with at least one of the two options, and the
    // branch for --entry has returned.
    auto number = positive_number(*o.reprint);
    if (!number)
        throw CommandFailure{"--reprint needs a document number, not '" + *o.reprint + "'"};
    std::optional<JournalKind> kind;
    if (o.kind) {
        kind = journal_kind_from_word(*o.kind);
        if (!kind)
            throw CommandFailure{"--kind needs invoice, statement, po or account, not '" + *o.kind +
                                 "'"};
    }
    // The entries are grouped by kind because an invoice and a purchase order can share a number.
    // If both 1002s were taken together, their pages would go out mixed as one document; more than
    // one group therefore asks for --kind.
    std::map<JournalKind, std::vector<JournalSummary>> by_kind;
    for (const auto& s : store.find_number(*number)) {
        if (!kind || s.kind == *kind) by_kind[s.kind].push_back(s);
    }
    if (by_kind.empty()) {
        throw CommandFailure{"no document number " + *o.reprint + " in the journal" +
                             (kind ? std::string(" of kind ") + journal_kind_word(*kind) : "")};
    }
    if (by_kind.size() > 1) {
        throw CommandFailure{"number " + *o.reprint +
                             " belongs to documents of several kinds: add --kind invoice or po"};
    }
    // One group is left. Its entries need not be in page order, since a page 2 may have been
    // recorded before its page 1.
    auto& pages = by_kind.begin()->second;
    std::sort(pages.begin(), pages.end(),
              [](const JournalSummary& a, const JournalSummary& b) { return a.page < b.page; });
    // A number printed again on another document: each is named, and --entry chooses.
    for (std::size_t i = 1; i < pages.size(); ++i) {
        // After sorting, equal page numbers stand side by side, so comparing neighbours finds a
        // number used twice. Pages 1, 2, 3 pass; pages 1, 1, 2, 2 stop at the second 1.
        if (pages[i].page != pages[i - 1].page) continue;
        std::string which;
        // Read again because `pages` is now in page order. Counting the entries with this one page
        // number counts documents and not pages: two documents of two pages have four entries, and
        // the message says 2.
        std::vector<JournalSummary> newest_first = store.find_number(*number);
        int documents = 0;
        for (const auto& s : newest_first) {
            if (s.kind != pages[i].kind || s.page != pages[i].page) continue;
            ++documents;
            which += (which.empty() ? "" : "; ") + std::string("entry ") + std::to_string(s.id) +
                     ", printed " + s.printed_at.substr(0, 10) + " for " +
                     (s.customer_code.empty() ? s.customer_name : s.customer_code);
        }
        throw CommandFailure{"No. " + *o.reprint + " is on " + std::to_string(documents) +
                             " documents (" + which + "): add --entry ID to choose one"};
    }
    for (const auto& s : pages) out.push_back(*store.entry(s.id));
    return out;
}

// The typeset pages of a reprint take the letterhead of the setup as it is now.
std::vector<TypesetPage> typeset_pages(const Path& dir, const std::vector<JournalEntry>& entries) {
    DataDirectory data(dir);
    SetupRecord setup;
    try {
        load_setup(setup, data);
    } catch (const BasicError&) {
        // A load that failed half way may have filled some fields, so the record is replaced as a
        // whole and the reprint goes on without it.
        setup = SetupRecord{};  // no letterhead
    }
    std::vector<TypesetPage> pages;
    for (const auto& e : entries) pages.push_back(typeset_page_for(e, setup, data));
    return pages;
}

// The order matters: choose the entries, check all their copies, open the printer, record the
// reprint, send, then note how it ended. A refusal in the first steps thus leaves neither output
// nor a reprint in the journal.
int reprint(JournalStore& store, const Path& dir, const JournalOptions& o,
            const std::string& printer_address, std::ostream& out, std::ostream& err) {
    std::vector<JournalEntry> entries = entries_to_reprint(store, o);
    // Only the copy that was printed is printed again: nothing goes out when any page's
    // copy is missing or no longer the one recorded.
    for (const auto& e : entries) {
        CopyState state = store.check_copy(e.id);
        if (state == CopyState::sound) continue;
        std::string which =
            document_name(e.kind, e.number, e.customer_code, e.printed_at.substr(0, 10)) +
            " (entry " + std::to_string(e.id) + ")";
        throw CommandFailure{
            which + " is not reprinted: its kept copy is " +
            (state == CopyState::missing
                 ? std::string("missing")
                 : std::string("altered (its length or SHA-256 no longer agree)"))};
    }
    std::unique_ptr<PrinterPort> port;
    try {
        // Made after the copies were checked, so a refused reprint does not touch the printer. An
        // address that cannot be used counts as wrong use and ends with status 2.
        port = make_printer_port(printer_address);
    } catch (const std::exception& e) {
        throw UsageError{"printer '" + printer_address + "': " + e.what()};
    }
    // entries_to_reprint returns at least one entry or throws, so front() is valid. The first page
    // names the job for all of them.
    const JournalEntry& first = entries.front();
    std::string name = document_name(first.kind, first.number, first.customer_code,
                                     first.printed_at.substr(0, 10));
    // Taken once, so all pages of a reprint carry the same time.
    std::string now = SystemClock().now();
    std::vector<std::int64_t> reprint_ids;
    try {
        for (const auto& e : entries) {
            // The reprint is recorded before anything is sent, and the ids are kept so that the
            // outcome can be added to the same records afterwards.
            reprint_ids.push_back(store.record_reprint(e.id, now, port->describe(), 1));
        }
    } catch (const BasicError& e) {
        // A journal on a medium that cannot be written still gives its documents again.
        err << "quirva: the reprint is not noted in the journal: error " << e.number << " "
            << e.detail << "\n";
        // With no ids left, the loop in `note` has nothing to do and the printing itself goes on.
        reprint_ids.clear();
    }
    // How the reprint ended; a journal that cannot note it now gets it noted at its next
    // write or the next start (see JournalStore's commit rule).
    auto note = [&](PrintOutcome outcome, int number) {
        // The outcome is first handed to the store and then written. A failed write gives a
        // warning and leaves the exit status alone, which tells whether the document was printed.
        for (auto id : reprint_ids) store.note_reprint_outcome(id, outcome, number);
        try {
            store.write_noted_outcomes();
        } catch (const BasicError& e) {
            err << "quirva: the journal cannot note the reprint now (error " << e.number
                << "); it is noted at its next write or the next start\n";
        }
    };
    try {
        port->name_job(name);
        // A port that lays out pages itself gets them in addition to the kept bytes, and both have
        // to reach it before end_job closes the job.
        if (port->takes_typeset_pages()) {
            for (const auto& page : typeset_pages(dir, entries)) port->add_typeset_page(page);
        }
        for (const auto& e : entries) port->send_bytes(e.bytes);
        port->end_job();
    } catch (const BasicError& e) {
        // The number of the error is noted with the outcome; after a success it is 0.
        note(PrintOutcome::printer_error, e.number);
        err << "quirva: " << name << " was not printed: error " << e.number << " " << e.detail
            << "\n";
        return 1;
    }
    note(PrintOutcome::printed, 0);
    out << "Printed " << name << " to " << port->destination() << " (" << port->describe() << ")\n";
    return 0;
}

}  // namespace

int journal_command(const Path& dir, const JournalOptions& o, const std::string& printer_address,
                    std::ostream& out, std::ostream& err) {
    // Stands outside the try block because the last handler still needs the store's path for its
    // message.
    JournalStore store(dir);
    try {
        if (o.reprint || o.entry) {
            // A reprint writes neither a list nor a CSV, so these options are refused together
            // with it and not silently ignored.
            if (o.journal || o.tax_summary || o.csv || o.lines) {
                throw UsageError{"--reprint and --entry do not go with --journal or --tax-summary"};
            }
            return reprint(store, dir, o, printer_address, out, err);
        }
        if (o.journal && o.tax_summary) {
            throw UsageError{"--journal and --tax-summary: give one of them"};
        }
        // Something other than a job was given, such as --csv or a filter alone, and there is
        // nothing to apply it to.
        if (!o.journal && !o.tax_summary) {
            throw UsageError{"--csv, --lines and the filters go with --journal or --tax-summary"};
        }
        // This refuses --tax-summary --lines as well, because o.journal is false in that case.
        if (o.lines && (!o.journal || !o.csv))
            throw UsageError{"--lines goes with --journal --csv"};
        if ((o.separator || o.decimal_comma) && !o.csv) {
            throw UsageError{"--separator and --decimal-comma go with --csv"};
        }
        JournalFilter f = filter_of(o);
        // Has to come before a CsvWriter is used: otherwise an empty result would still put a
        // header row on the output.
        require_documents(store, f);
        if (o.tax_summary) {
            tax_summary(store, f, o, out);
        } else if (o.lines) {
            CsvWriter csv = csv_writer(o, out);
            lines_csv(store, f, csv);
        } else if (o.csv) {
            CsvWriter csv = csv_writer(o, out);
            documents_csv(store, f, csv);
        } else {
            list_documents(store, f, out);
        }
        // Output may still sit in the stream's buffer, so a full disk can show up first at the
        // flush. Without it the command could return 0 for a list that was cut short.
        out.flush();
        if (!out) {
            err << "quirva: cannot write to standard output (a full disk?)\n";
            return 1;
        }
        return 0;
    } catch (const CommandFailure& f) {
        err << "quirva: " << f.message << "\n";
        return 1;
    } catch (const UsageError& u) {
        err << "quirva: " << u.message << "\nTry 'quirva --help'.\n";
        return 2;
    } catch (const BasicError& e) {
        err << "quirva: cannot use the journal " << store.path_text() << ": error " << e.number
            << " " << e.detail << "\n";
        return 1;
    }
}

}  // namespace quirva
