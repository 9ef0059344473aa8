#include "bench/money_bench.hpp"

#include <spawn.h>
#include <sqlite3.h>
#include <sys/wait.h>

#include <fcntl.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <iostream>
#include <sstream>

#include "app/money_commands.hpp"
#include "journal/journal_store.hpp"
#include "tests/journal_fill.hpp"

namespace quirva::bench {

namespace {

MoneyOptions aging_as_of(MoneyOptions o, const std::string& as_of) {
    o.as_of = as_of;
    return o;
}

double now_ms() {
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

bool exec(const std::filesystem::path& dir, const std::string& sql) {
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
bool fill_books(const std::filesystem::path& dir) {
    if (!testing::fill_journal(dir, 100000).empty()) return false;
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
bool keep_open_alone(const std::filesystem::path& from, const std::filesystem::path& dir) {
    std::filesystem::create_directories(dir);
    std::filesystem::copy_file(from / journal_file_name, dir / journal_file_name,
                               std::filesystem::copy_options::overwrite_existing);
    return exec(dir,
                "BEGIN;"
                "DELETE FROM entries WHERE kind <> 'invoice' OR settled_on IS NOT NULL;"
                "DELETE FROM lines WHERE entry_id NOT IN (SELECT id FROM entries);"
                "DELETE FROM printed_copies WHERE entry_id NOT IN (SELECT id FROM entries);"
                "DELETE FROM payments WHERE entry_id NOT IN (SELECT id FROM entries);"
                "COMMIT; VACUUM;");
}

// Wall time of one run of the program with `args`, its output thrown away; -1 when it
// failed.
double program_run_ms(const std::string& program, const std::vector<std::string>& args) {
    std::vector<std::string> argv{program};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> raw;
    for (auto& a : argv) raw.push_back(a.data());
    raw.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    double start = now_ms();
    pid_t pid = 0;
    int status = -1;
    if (posix_spawn(&pid, program.c_str(), &actions, nullptr, raw.data(), environ) == 0) {
        ::waitpid(pid, &status, 0);
    }
    double took = now_ms() - start;
    posix_spawn_file_actions_destroy(&actions);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? took : -1;
}

}  // namespace

std::vector<RatioFigure> bench_money(const std::filesystem::path& work, int runs,
                                     const std::string& program) {
    std::vector<RatioFigure> out;
    const std::filesystem::path big = work / "money-100000";
    const std::filesystem::path one = work / "money-1";
    double t = now_ms();
    if (!fill_books(big) || !testing::fill_journal(one, 1).empty()) {
        out.push_back({"money owed: 100,000 documents", -1, 0, "failed to fill", 3.0});
        return out;
    }
    std::cout << "  filled in " << static_cast<long>(now_ms() - t) << " ms" << std::endl;
    const std::string as_of = "2026-12-31";  // after the last document of either
    const int tries = std::max(runs * 3, 9);
    auto timed = [&](const std::filesystem::path& dir, const MoneyOptions& o,
                     const JournalOptions& j, bool& ok) {
        std::vector<double> ms;
        SystemClock clock;
        for (int i = 0; i < tries; ++i) {
            std::ostringstream text;
            double start = now_ms();
            ok = money_command(dir, o, {j, std::nullopt, "", clock}, text) == 0 &&
                 text.str().find("Nothing is open") == std::string::npos && ok;
            ms.push_back(now_ms() - start);
        }
        return median(ms);
    };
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
        out.push_back({"money owed: " + name + ", 100,000 documents and 50,000 payments",
                       ok ? value : -1, ref, "(a journal of one invoice)", 3.0});
    };
    MoneyOptions aging;
    aging.aging = true;
    row("--aging", aging, "");
    MoneyOptions items;
    items.open_items = true;
    row("a customer's --open-items", items, "C0500");

    // The aging's work grows with what is open, not with what was printed: the same on the
    // 1,000 open invoices alone.
    const std::filesystem::path open_alone = work / "money-open-alone";
    if (keep_open_alone(big, open_alone)) {
        bool ok = true;
        double ref = timed(open_alone, aging_as_of(aging, as_of), {}, ok);
        double value = timed(big, aging_as_of(aging, as_of), {}, ok);
        out.push_back({"money owed: --aging, 100,000 documents and 50,000 payments",
                       ok ? value : -1, ref, "(its 1,000 open invoices alone)", 3.0});
    }
    // As a user runs it: `quirva --aging` and `quirva --open-items --customer C`, each a run
    // of the program.
    auto run_row = [&](const std::string& name, std::vector<std::string> big_args,
                       std::vector<std::string> one_args) {
        std::vector<double> ref_ms, value_ms;
        bool ok = true;
        for (int i = 0; i < tries; ++i) {
            double r = program_run_ms(program, one_args);
            double v = program_run_ms(program, big_args);
            ok = ok && r >= 0 && v >= 0;
            ref_ms.push_back(r);
            value_ms.push_back(v);
        }
        out.push_back({"money owed: `quirva " + name + "`, 100,000 documents",
                       ok ? median(value_ms) : -1, median(ref_ms), "(a journal of one invoice)",
                       3.0});
    };
    run_row("--aging", {"--dir", big.string(), "--aging", "--as-of", as_of},
            {"--dir", one.string(), "--aging", "--as-of", as_of});
    run_row("--open-items --customer C",
            {"--dir", big.string(), "--open-items", "--customer", "C0500", "--as-of", as_of},
            {"--dir", one.string(), "--open-items", "--customer", "C0000", "--as-of", as_of});
    return out;
}

}  // namespace quirva::bench
