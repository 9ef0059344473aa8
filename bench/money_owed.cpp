// Money owed: --aging and a customer's --open-items on a journal of 100,000 documents and
// 50,000 payments, each beside the same on a journal of one invoice.
#include "app/money_commands.hpp"
#include "bench/bench.hpp"

namespace bench {

namespace {

using quirva::journal_file_name;
using quirva::JournalOptions;
using quirva::JournalStore;
using quirva::MoneyOptions;

MoneyOptions aging_as_of(MoneyOptions o, const std::string& as_of) {
    o.as_of = as_of;
    return o;
}

bool exec(const fs::path& dir, const std::string& sql) {
    sqlite3* db = nullptr;
    bool ok = sqlite3_open((dir / journal_file_name).c_str(), &db) == SQLITE_OK &&
              sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

// The books of a shop over three years: 100,000 documents printed a quarter of an hour
// apart for a thousand customers, dated the day they were printed. Of the 99,000 older
// ones, every other is an invoice paid in full by one payment and the rest are statements
// and purchase orders; the last 1,000 are invoices still open, every other one half paid.
// 50,000 payments in all. The payments are written as a journal of the version before has
// them, so that opening it works out the day each invoice was settled, as an upgrade does.
bool fill_books(const fs::path& dir) {
    if (!quirva::testing::fill_journal(dir, 100000).empty()) return false;
    return exec(dir,
                "BEGIN;"
                "UPDATE entries SET date_text = '', document_date = NULL,"
                " effective_date = substr(printed_at, 1, 10), terms = 'NET 30',"
                " kind = CASE WHEN number > 99000 OR number % 2 = 0 THEN 'invoice'"
                " WHEN number % 4 = 1 THEN 'statement' ELSE 'po' END;"
                "INSERT INTO payments (entry_id, amount, paid_on, note, source, recorded_at)"
                " SELECT id, CASE WHEN number > 99000 THEN total_due / 2 ELSE total_due END,"
                " date(effective_date, '+20 days'), 'cheque', 'entered', printed_at"
                " FROM entries WHERE kind = 'invoice' AND number % 2 = 0;"
                "DROP VIEW open_items; DROP VIEW payments_made;"
                "DROP INDEX entries_invoice_settled;"
                "ALTER TABLE entries DROP COLUMN settled_on;"
                "ALTER TABLE entries DROP COLUMN due_date;"
                "PRAGMA user_version = 2;"
                "COMMIT;") &&
           (JournalStore(dir).count() == 100000);
}

// The open invoices of a filled journal alone, in a journal of their own.
bool keep_open_alone(const fs::path& from, const fs::path& dir) {
    fs::create_directories(dir);
    fs::copy_file(from / journal_file_name, dir / journal_file_name,
                  fs::copy_options::overwrite_existing);
    return exec(dir,
                "BEGIN;"
                "DELETE FROM entries WHERE kind <> 'invoice' OR settled_on IS NOT NULL;"
                "DELETE FROM lines WHERE entry_id NOT IN (SELECT id FROM entries);"
                "DELETE FROM printed_copies WHERE entry_id NOT IN (SELECT id FROM entries);"
                "DELETE FROM payments WHERE entry_id NOT IN (SELECT id FROM entries);"
                "COMMIT; VACUUM;");
}

// Wall time of one run of the program with `args`; -1 when it failed.
double program_run_ms(const std::string& program, const std::vector<std::string>& args) {
    std::vector<std::string> argv{program};
    argv.insert(argv.end(), args.begin(), args.end());
    double start = now_ms();
    Finished f = run_process(argv);
    double took = now_ms() - start;
    return f.status == 0 ? took : -1;
}

}  // namespace

void bench_money_owed(const Paths& p, int runs) {
    const fs::path big = p.work / "money-100000";
    const fs::path one = p.work / "money-1";
    double t = now_ms();
    if (!fill_books(big) || !quirva::testing::fill_journal(one, 1).empty()) {
        table.push_back({"money owed: 100,000 documents", "failed to fill", "", "", "", "NO"});
        return;
    }
    std::cout << "  filled in " << fixed(now_ms() - t, 0) << " ms" << std::endl;
    const std::string as_of = "2026-12-31";  // after the last document of either
    const int tries = std::max(runs * 3, 9);
    auto timed = [&](const fs::path& dir, const MoneyOptions& o, const JournalOptions& j,
                     bool& ok) {
        std::vector<double> ms;
        quirva::SystemClock clock;
        for (int i = 0; i < tries; ++i) {
            std::ostringstream text;
            double start = now_ms();
            ok = quirva::money_command(dir, o, {j, std::nullopt, "", clock}, text) == 0 &&
                 text.str().find("Nothing is open") == std::string::npos && ok;
            ms.push_back(now_ms() - start);
        }
        return median(ms);
    };
    auto add = [&](const std::string& figure, bool ok, double value, double ref,
                   const std::string& ref_name) {
        if (!ok) {
            table.push_back({figure, "failed", "", "", "", "NO"});
        } else {
            add_row(figure, value, "ms", ref, ref_name, 3.0);
        }
    };
    // The query as a job of the program does it, opening the journal each time.
    auto row = [&](const std::string& name, MoneyOptions o, const std::string& big_customer) {
        o.as_of = as_of;
        JournalOptions big_j, one_j;
        if (!big_customer.empty()) {
            big_j.customer = big_customer;
            one_j.customer = "C0000";  // the one invoice's customer
        }
        bool ok = true;
        // Alternated, so that drift hits both alike.
        double ref = timed(one, o, one_j, ok);
        double value = timed(big, o, big_j, ok);
        ref = std::min(ref, timed(one, o, one_j, ok));
        add("money owed: " + name + ", 100,000 documents and 50,000 payments", ok, value, ref,
            "(a journal of one invoice)");
    };
    MoneyOptions aging;
    aging.aging = true;
    row("--aging", aging, "");
    MoneyOptions items;
    items.open_items = true;
    row("a customer's --open-items", items, "C0500");

    // The aging's work grows with what is open, not with what was printed: the same on the
    // 1,000 open invoices alone.
    const fs::path open_alone = p.work / "money-open-alone";
    if (keep_open_alone(big, open_alone)) {
        bool ok = true;
        double ref = timed(open_alone, aging_as_of(aging, as_of), {}, ok);
        double value = timed(big, aging_as_of(aging, as_of), {}, ok);
        add("money owed: --aging, 100,000 documents and 50,000 payments", ok, value, ref,
            "(its 1,000 open invoices alone)");
    }
    // As a user runs it: `quirva --aging` and `quirva --open-items --customer C`, each a run
    // of the program.
    auto run_row = [&](const std::string& name, const std::vector<std::string>& big_args,
                       const std::vector<std::string>& one_args) {
        std::vector<double> ref_ms, value_ms;
        bool ok = true;
        for (int i = 0; i < tries; ++i) {
            double r = program_run_ms(p.quirva, one_args);
            double v = program_run_ms(p.quirva, big_args);
            ok = ok && r >= 0 && v >= 0;
            ref_ms.push_back(r);
            value_ms.push_back(v);
        }
        add("money owed: `quirva " + name + "`, 100,000 documents", ok, median(value_ms),
            median(ref_ms), "(a journal of one invoice)");
    };
    run_row("--aging", {"--dir", big.string(), "--aging", "--as-of", as_of},
            {"--dir", one.string(), "--aging", "--as-of", as_of});
    run_row("--open-items --customer C",
            {"--dir", big.string(), "--open-items", "--customer", "C0500", "--as-of", as_of},
            {"--dir", one.string(), "--open-items", "--customer", "C0000", "--as-of", as_of});
}

}  // namespace bench
