// The paired rows of quirva_bench (see paired_rows.hpp and the Performance section of
// README.md).
#include "bench/paired_rows.hpp"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>

#include "bench/bench.hpp"
#include "journal/journal_store.hpp"
#include "tests/journal_fill.hpp"

extern char** environ;

namespace quirva::bench {

namespace fs = std::filesystem;

namespace {

using ::bench::drain;
using ::bench::exec_in_pty;
using ::bench::Finished;
using ::bench::have_program;
using ::bench::median;
using ::bench::median_us;
using ::bench::now_ms;
using ::bench::PtyChild;
using ::bench::read_file;
using ::bench::repeat;
using ::bench::run_process;
using ::bench::start_in_pty;
using ::bench::stop;
using ::bench::write_file;

// Keys of the headless runs (the script syntax of `quirva --keys`).
namespace script {
using ::bench::script::full_search;
using ::bench::script::series;
using ::bench::script::sorted_list;
using ::bench::script::to_address_menu;
using ::bench::script::to_description;
// The address-records program: its File item, then D for the documents; Next Pg is the
// first item of the documents' menu.
const std::string documents = "<Left><Left><Enter>D<Enter>";
const std::string other_file = "<Left><Left><Enter>1<Enter>";
const std::string next_page = "<Enter>";
}  // namespace script

fs::path keys_file(const PairedPaths& p, const std::string& name, const std::string& keys) {
    fs::path file = p.work / ("paired-" + name + ".keys");
    write_file(file, keys);
    return file;
}

Finished headless(const PairedPaths& p, const fs::path& dir, const fs::path& keys,
                  const std::string& printer = "file:/dev/null") {
    return run_process(
        {p.quirva, "--dir", dir.string(), "--keys", keys.string(), "--printer", printer});
}

Finished address_records(const PairedPaths& p, const fs::path& dir, const fs::path& keys) {
    return run_process({p.quirva, "--address-records", "--dir", dir.string(), "--keys",
                        keys.string(), "--printer", "file:/dev/null"});
}

// The median of `measure` over runs, the two alternated so that drift hits both alike.
std::pair<double, double> alternated(int runs, const std::function<double()>& a,
                                     const std::function<double()>& b) {
    std::vector<double> va, vb;
    for (int i = 0; i < runs; ++i) {
        va.push_back(a());
        vb.push_back(b());
    }
    return {median(va), median(vb)};
}

// ---------------------------------------------------------------------------------------
// Search and sort beside a program that does the same work on the same file

// What a peer does with a record file: read it whole, then decode each 127-byte record into
// its six fields.
struct DecodedRecord {
    std::array<char, 18> code;
    std::array<char, 25> name, addr, city, opt;
    std::array<char, 9> zip;
};

std::vector<DecodedRecord> read_and_decode(const fs::path& file) {
    std::vector<DecodedRecord> out;
    int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return out;
    std::string bytes;
    char buffer[65536];
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) {
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    out.reserve(bytes.size() / 127);
    for (std::size_t at = 0; at + 127 <= bytes.size(); at += 127) {
        DecodedRecord r;
        const char* b = bytes.data() + at;
        std::memcpy(r.code.data(), b, 18);
        std::memcpy(r.name.data(), b + 18, 25);
        std::memcpy(r.addr.data(), b + 43, 25);
        std::memcpy(r.city.data(), b + 68, 25);
        std::memcpy(r.opt.data(), b + 93, 25);
        std::memcpy(r.zip.data(), b + 118, 9);
        out.push_back(r);
    }
    return out;
}

void fair_rows(const PairedPaths& p, int runs, const PairedTable& table) {
    // Many passes a run: a pass is tens of microseconds, a run's CPU a few milliseconds.
    const int few = 1, many = 41;
    auto per_pass_us = [&](const fs::path& dir, const std::string& pass) {
        fs::path a = keys_file(p, "few", script::to_address_menu + repeat(pass, few));
        fs::path b = keys_file(p, "many", script::to_address_menu + repeat(pass, many));
        auto [ca, cb] = alternated(
            runs, [&] { return headless(p, dir, a).cpu_ms; },
            [&] { return headless(p, dir, b).cpu_ms; });
        return (cb - ca) / (many - few) * 1000;
    };
    // The search: every record read and its code compared, letter case aside, with a code
    // no record has.
    int found = 0;
    double peer_search = median_us([&] {
        for (const DecodedRecord& r : read_and_decode(p.records / "CUST1")) {
            const char wanted[] = "ZZZZ";
            bool same = true;
            for (int i = 0; i < 4 && same; ++i) {
                char c = r.code[static_cast<std::size_t>(i)];
                if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
                same = c == wanted[i];
            }
            found += same ? 1 : 0;
        }
    });
    table.ratio_row("search: all 1000 records, no match: CPU, beside a peer",
                    per_pass_us(p.records, script::full_search), "us", peer_search + found * 0,
                    "(read, decode and compare the same CUST1)", 2.0, 1);
    // The list in code order: the codes of 1000 records sorted with their record numbers.
    for (const auto& [name, dir] :
         {std::pair<std::string, fs::path>{"code order", p.ordered}, {"random order", p.random}}) {
        double peer_sort = median_us([&] {
            std::vector<DecodedRecord> records = read_and_decode(dir / "CUST1");
            std::vector<std::pair<std::string, long>> codes;
            codes.reserve(records.size());
            long number = 0;
            for (const DecodedRecord& r : records) {
                codes.emplace_back(std::string(r.code.data(), r.code.size()), ++number);
            }
            std::sort(codes.begin(), codes.end());
        });
        table.ratio_row(
            "sort: list of 1000 in code order, stored in " + name + ": CPU, beside a peer",
            per_pass_us(dir, script::sorted_list), "us", peer_sort,
            "(read, decode and sort the same CUST1)", 2.0, 0);
    }
}

// ---------------------------------------------------------------------------------------
// The journal at 100,000 documents beside a journal of one

// A journal of `count` documents like a shop's own: a real printed invoice's entry and
// copy, printed a quarter of an hour apart, each dated the day it was printed.
bool fill_real_journal(const PairedPaths& p, const fs::path& dir, long count) {
    fs::path printed = p.work / "paired-invoice.out";
    fs::remove(printed);
    fs::path keys = keys_file(p, "print-one", ::bench::script::print_copies(1));
    if (headless(p, p.records, keys, "file:" + printed.string()).status != 0) return false;
    JournalEntry first = testing::scale_sample_entry();
    first.bytes = read_file(printed);
    if (first.bytes.empty()) return false;
    std::string failure = testing::fill_journal_with(dir, count, first);
    if (!failure.empty()) {
        std::cerr << "quirva_bench: filling the journal: " << failure << "\n";
        return false;
    }
    sqlite3* db = nullptr;
    bool ok = sqlite3_open((dir / journal_file_name).c_str(), &db) == SQLITE_OK &&
              sqlite3_exec(db,
                           "UPDATE entries SET date_text = strftime('%m/%d/%Y', printed_at),"
                           " document_date = date(printed_at), effective_date = date(printed_at);"
                           "VACUUM;",
                           nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

// The one document of a journal of one, moved to a day of the month asked for.
bool move_the_one(const fs::path& dir, const std::string& printed_at) {
    sqlite3* db = nullptr;
    std::string sql = "UPDATE entries SET printed_at = '" + printed_at +
                      "', date_text = strftime('%m/%d/%Y', '" + printed_at +
                      "'), document_date = date('" + printed_at + "'), effective_date = date('" +
                      printed_at + "');";
    bool ok = sqlite3_open((dir / journal_file_name).c_str(), &db) == SQLITE_OK &&
              sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

void list_rows(const PairedPaths& p, int runs, const PairedTable& table) {
    const long count = 100000;
    const fs::path big = p.work / "paired-journal-100000";
    const fs::path one = p.work / "paired-journal-1";
    // Enough documents for every page the Next Pg rows walk (21 pages of 20 after the first):
    // a journal of one has no next page, so its Next Pg draws nothing new.
    const fs::path pages = p.work / "paired-journal-500";
    for (const fs::path& d : {big, one, pages}) {
        fs::remove_all(d);
        fs::create_directories(d);
        fs::copy_file(p.records / "CUST1", d / "CUST1");
        for (const auto& entry : fs::directory_iterator(p.demo)) {
            if (!fs::exists(d / entry.path().filename()) && entry.is_regular_file()) {
                fs::copy_file(entry.path(), d / entry.path().filename());
            }
        }
    }
    double t = now_ms();
    if (!fill_real_journal(p, big, count) || !fill_real_journal(p, one, 1) ||
        !fill_real_journal(p, pages, 500) || !move_the_one(one, "2025-06-15 10:00:00")) {
        table.text_row({"journal at 100,000 documents", "failed to fill", "", "", "", "NO"});
        return;
    }
    std::cout << "  filled in " << static_cast<long>(now_ms() - t) << " ms" << std::endl;

    // The file's size a document, the kept copies packed, beside the bytes printed.
    {
        double per_document = static_cast<double>(fs::file_size(big / journal_file_name)) /
                              static_cast<double>(count);
        double copy = static_cast<double>(fs::file_size(p.work / "paired-invoice.out"));
        table.limit_row("journal: file size a document, 100,000 documents", per_document, "B", copy,
                        "(the copy as printed)", 1536, 0);
    }

    // The Documents screen of the address-records program: the first page (beside the same
    // run that chooses a record file instead), and each Next Pg.
    const int few = 1, many = 21;
    fs::path base = keys_file(p, "other-file", script::other_file);
    fs::path first = keys_file(p, "documents", script::documents);
    fs::path pages_few =
        keys_file(p, "pages-few", script::documents + repeat(script::next_page, few));
    fs::path pages_many =
        keys_file(p, "pages-many", script::documents + repeat(script::next_page, many));
    struct ScreenFigures {
        double first_page = 0, next_page = 0;
    };
    auto screen_figures = [&](const fs::path& dir) {
        auto [b, f] = alternated(
            runs * 2, [&] { return address_records(p, dir, base).cpu_ms; },
            [&] { return address_records(p, dir, first).cpu_ms; });
        auto [a, m] = alternated(
            runs * 2, [&] { return address_records(p, dir, pages_few).cpu_ms; },
            [&] { return address_records(p, dir, pages_many).cpu_ms; });
        return ScreenFigures{std::max(f - b, 0.001), std::max((m - a) / (many - few), 0.001)};
    };
    ScreenFigures big_screen = screen_figures(big), one_screen = screen_figures(one),
                  pages_screen = screen_figures(pages);
    table.ratio_row("Documents screen: first page, 100,000 documents: CPU", big_screen.first_page,
                    "ms", one_screen.first_page, "(a journal of one)", 2.0, 3);
    table.ratio_row("Documents screen: each Next Pg, 100,000 documents: CPU", big_screen.next_page,
                    "ms", one_screen.next_page, "(a journal of one)", 2.0, 3);
    table.ratio_row("Documents screen: each Next Pg, 100,000 documents: CPU, same pages",
                    big_screen.next_page, "ms", pages_screen.next_page,
                    "(a journal of 500, the same pages walked)", 2.0, 3);

    // `quirva --tax-summary` of one month, the whole run.
    auto tax_summary = [&](const fs::path& dir) {
        Finished r = run_process({p.quirva, "--dir", dir.string(), "--tax-summary", "--from",
                                  "2025-06-01", "--to", "2025-06-30"});
        return r.status == 0 ? r.wall_ms : 1e9;
    };
    auto [tax_one, tax_big] = alternated(
        runs * 2, [&] { return tax_summary(one); }, [&] { return tax_summary(big); });
    table.ratio_row("journal: --tax-summary of a month, 100,000 documents (run)", tax_big, "ms",
                    tax_one, "(a journal of one)", 3.0, 2);

    // `quirva --journal --csv` beside the sqlite3 shell's CSV of the same rows and columns.
    if (have_program("sqlite3")) {
        const std::string sql =
            "SELECT id, number, kind, trim(date_text), printed_at, record_file,"
            " nullif(record_number, 0), trim(customer_code), trim(customer_name), address,"
            " trim(ship_to), trim(terms), printf('%.2f', sub_total / 100.0), discount_percent,"
            " printf('%.2f', discount / 100.0), tax_rate, printf('%.2f', taxable_total / 100.0),"
            " printf('%.2f', sales_tax / 100.0), printf('%.2f', ship_hand / 100.0),"
            " printf('%.2f', amount_paid / 100.0), printf('%.2f', total_due / 100.0),"
            " trim(message), page, page_count, copies, printer, outcome, error_number,"
            " (SELECT count(*) FROM reprints WHERE reprints.entry_id = entries.id)"
            " FROM entries WHERE replaced = 0 ORDER BY printed_at, id";
        const std::string csv = (p.work / "paired-journal.csv").string();
        auto [ours, shell] = alternated(
            runs,
            [&] {
                return run_process({p.quirva, "--dir", big.string(), "--journal", "--csv"}, csv)
                    .wall_ms;
            },
            [&] {
                return run_process({"sqlite3", "-readonly", "-csv", "-header",
                                    (big / journal_file_name).string(), sql},
                                   csv)
                    .wall_ms;
            });
        table.ratio_row("journal: --journal --csv of 100,000 documents (run)", ours, "ms", shell,
                        "(the sqlite3 shell's CSV of the same rows)", 2.0, 1);
    } else {
        table.text_row({"journal: --journal --csv beside sqlite3", "sqlite3 is not installed", "",
                        "", "", ""});
    }
}

// ---------------------------------------------------------------------------------------
// Pseudo-terminals

// A child on a new pty that, in raw mode, says "R", waits for one byte and then writes
// `bytes` in one write: the pty's own cost of the bytes of a key's answer.
PtyChild replay_in_pty(const std::string& bytes) {
    return start_in_pty([&] {
        termios t{};
        ::tcgetattr(0, &t);
        ::cfmakeraw(&t);
        ::tcsetattr(0, TCSANOW, &t);
        (void)::write(1, "R", 1);
        char key = 0;
        (void)::read(0, &key, 1);
        std::size_t done = 0;
        while (done < bytes.size()) {
            ssize_t n = ::write(1, bytes.data() + done, bytes.size() - done);
            if (n <= 0) break;
            done += static_cast<std::size_t>(n);
        }
        for (;;) ::pause();
    });
}

// From exec to the last byte of the opening screen.
double opening_screen_ms(const std::vector<std::string>& argv) {
    double start = now_ms();
    PtyChild c = exec_in_pty(argv);
    double last = start;
    drain(c.master, 400, 10000, &last);
    stop(c);
    return last - start;
}

void loading_rows(const PairedPaths& p, int runs, const PairedTable& table) {
    const fs::path pdf_dir = p.work / "paired-pdf";
    fs::create_directories(pdf_dir);
    std::vector<std::string> with_file{p.quirva, "--dir", p.demo.string(), "--printer",
                                       "file:/dev/null"};
    std::vector<std::string> with_pdf{p.quirva, "--dir", p.demo.string(), "--printer",
                                      "pdf:" + pdf_dir.string()};
    opening_screen_ms(with_file);  // the page cache warmed
    opening_screen_ms(with_pdf);
    auto [file_ms, pdf_ms] = alternated(
        runs * 2, [&] { return opening_screen_ms(with_file); },
        [&] { return opening_screen_ms(with_pdf); });
    table.ratio_row("start-up: exec to opening screen, pdf: printer", pdf_ms, "ms", file_ms,
                    "(the same with file:)", 1.25, 2);
    if (!p.minimal.empty()) {
        opening_screen_ms({p.minimal});
        auto [quirva_ms, minimal_ms] = alternated(
            runs * 2, [&] { return opening_screen_ms(with_file); },
            [&] { return opening_screen_ms({p.minimal}); });
        table.ratio_row("start-up: exec to opening screen, file: printer", quirva_ms, "ms",
                        minimal_ms, "(minimal_curses)", 1.3, 2);
    }

    // A series in code order to pdf: beside the same series to file:, the CPU of each
    // document (the durable journal writes of both make their wall times a disk's figure).
    const int few = 1, many = 51;
    fs::path a = keys_file(p, "series-few", script::series(few));
    fs::path b = keys_file(p, "series-many", script::series(many));
    const fs::path out = p.work / "paired-series.out";
    auto per_document = [&](const std::string& printer) {
        auto clean = [&] {
            fs::remove_all(pdf_dir);
            fs::create_directories(pdf_dir);
            fs::remove(out);
            fs::remove(p.records / journal_file_name);
        };
        auto [wa, wb] = alternated(
            runs,
            [&] {
                clean();
                return headless(p, p.records, a, printer).cpu_ms;
            },
            [&] {
                clean();
                return headless(p, p.records, b, printer).cpu_ms;
            });
        return (wb - wa) / (many - few);
    };
    double to_file = per_document("file:" + out.string());
    double to_pdf = per_document("pdf:" + pdf_dir.string());
    table.ratio_row("printing: series to pdf:, CPU a document", to_pdf, "ms", to_file,
                    "(the same series to file:)", 1.3, 2);
    fs::remove(p.records / journal_file_name);
}

// A key on a bare pty: from the byte sent to the last byte of quirva's answer, beside the
// same bytes written at a byte by a child on a bare pty.
void pty_rows(const PairedPaths& p, int runs, const PairedTable& table) {
    struct Case {
        std::string name, before, key;
    };
    const Case cases[] = {
        {"entry form in place of the main menu", "\r", "\r"},
        {"manual: next page", "\r\x1b[C\r", " "},
    };
    for (const Case& c : cases) {
        std::vector<double> ours, replayed;
        for (int i = 0; i < std::max(runs, 5); ++i) {
            PtyChild q =
                exec_in_pty({p.quirva, "--dir", p.demo.string(), "--printer", "file:/dev/null"});
            drain(q.master, 300);
            // The keys before, one at a time, each answered before the next.
            for (char k : c.before) {
                std::string one(1, k);
                if (k == '\x1b') continue;
                (void)::write(q.master, one.data(), one.size());
                drain(q.master, 150);
            }
            if (c.before.find('\x1b') != std::string::npos) {
                // A cursor key goes as one write.
                (void)::write(q.master, "\x1b[C", 3);
                drain(q.master, 150);
                (void)::write(q.master, "\r", 1);
                drain(q.master, 150);
            }
            double sent = now_ms();
            (void)::write(q.master, c.key.data(), c.key.size());
            double last = sent;
            std::string answer = drain(q.master, 150, 10000, &last);
            stop(q);
            if (answer.empty()) continue;
            ours.push_back(last - sent);

            PtyChild r = replay_in_pty(answer);
            std::string ready;
            double waited = now_ms();
            while (ready.find('R') == std::string::npos && now_ms() - waited < 5000) {
                ready += drain(r.master, 50);
            }
            double sent_r = now_ms();
            (void)::write(r.master, " ", 1);
            double last_r = sent_r;
            drain(r.master, 150, 10000, &last_r);
            stop(r);
            replayed.push_back(last_r - sent_r);
        }
        if (ours.empty()) {
            table.text_row(
                {"key to screen on a bare pty: " + c.name, "not measured", "", "", "", "NO"});
            continue;
        }
        table.limit_row("key to screen on a bare pty: " + c.name, median(ours), "ms",
                        median(replayed), "(its bytes written on a bare pty)", 1.0, 2);
    }
}

// Instructions per typed character, counted by callgrind: within the description's 38
// columns, and in an answer that runs past its field.
std::optional<double> instructions(const PairedPaths& p, const fs::path& keys) {
    fs::path log = p.work / "paired-callgrind.log";
    Finished r = run_process({"valgrind", "--tool=callgrind", "--callgrind-out-file=/dev/null",
                              "--log-file=" + log.string(), p.quirva, "--dir", p.demo.string(),
                              "--keys", keys.string(), "--printer", "file:/dev/null"});
    if (r.status != 0) return std::nullopt;
    std::istringstream in(read_file(log));
    for (std::string line; std::getline(in, line);) {
        auto at = line.find("Collected :");
        if (at != std::string::npos) return std::atof(line.c_str() + at + 11);
    }
    return std::nullopt;
}

void typing_rows(const PairedPaths& p, const PairedTable& table) {
    if (!have_program("valgrind")) {
        table.text_row(
            {"instructions per typed character", "valgrind is not installed", "", "", "", ""});
        return;
    }
    auto per_key = [&](int few, int many) -> std::optional<double> {
        auto a = instructions(
            p, keys_file(p, "type-few", script::to_description + std::string(few, 'A')));
        auto b = instructions(
            p, keys_file(p, "type-many", script::to_description + std::string(many, 'A')));
        if (!a || !b) return std::nullopt;
        return (*b - *a) / (many - few);
    };
    auto within = per_key(5, 35);    // the description's field is 38 columns wide
    auto beyond = per_key(60, 240);  // an answer of up to 255 characters runs past it
    if (!within || !beyond) {
        table.text_row({"instructions per typed character", "callgrind failed", "", "", "", "NO"});
        return;
    }
    table.ratio_row("instructions per typed character within its field (6th to 35th), headless",
                    *within, "", *beyond, "(the long answer's)", 0, 0);
    table.ratio_row("instructions per typed character of a long answer (61st to 240th), headless",
                    *beyond, "", *within, "(within the field)", 0, 0);
}

}  // namespace

const std::vector<std::string>& paired_sections() {
    static const std::vector<std::string> names = {"fair", "lists", "loading", "pty", "typing"};
    return names;
}

void run_paired_section(const std::string& section, const PairedPaths& paths, int runs,
                        const PairedTable& table) {
    if (section == "fair") fair_rows(paths, runs, table);
    if (section == "lists") list_rows(paths, runs, table);
    if (section == "loading") loading_rows(paths, runs, table);
    if (section == "pty") pty_rows(paths, runs, table);
    if (section == "typing") typing_rows(paths, table);
}

}  // namespace quirva::bench
