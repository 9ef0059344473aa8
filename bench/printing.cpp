// quirva_bench: Printing.
#include "bench/bench.hpp"

namespace bench {

// CPU of one buffered write of `bytes` to a new file in `dir`, measured in this process.
double one_write_cpu_ms(const fs::path& dir, const std::string& bytes, int runs = 7) {
    std::vector<double> cpu;
    fs::path file = dir / "reference.out";
    for (int i = 0; i < runs; ++i) {
        fs::remove(file);
        double start = process_cpu_ms();
        int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        if (fd >= 0) {
            std::size_t done = 0;
            while (done < bytes.size()) {
                ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
                if (n <= 0) break;
                done += static_cast<std::size_t>(n);
            }
            ::close(fd);
        }
        cpu.push_back(process_cpu_ms() - start);
    }
    fs::remove(file);
    return median(cpu);
}

// Wall time of a print's two journal commits in `dir`: its entry before the first byte goes
// to the printer, and how the print ended.
double journal_commits_ms(const fs::path& dir, int runs = 31) {
    // As a series commits: one store kept open, a write-ahead log as the program holding the
    // directory lock has it, and each entry's commit carrying the outcome of the one before.
    std::vector<double> ms;
    quirva::JournalEntry e = quirva::testing::scale_sample_entry();
    quirva::JournalStore store(dir);
    store.use_write_ahead();
    for (int i = 0; i <= runs; ++i) {
        e.number = 1000 + i;
        double start = now_ms();
        std::int64_t id = store.record(e);
        store.note_outcome(id, e.printed_at, quirva::PrintOutcome::printed);
        if (i > 0) ms.push_back(now_ms() - start);  // the first one also makes the journal
    }
    store.write_noted_outcomes();
    return median(ms);
}

// Wall time of one durable replacement of a file of `bytes` in `dir`, as the setup file is
// replaced when a document number is used: a new file written and synced, renamed over the
// old one, the directory synced.
double durable_update_ms(const fs::path& dir, const std::string& bytes, int runs = 31) {
    std::vector<double> ms;
    const fs::path target = dir / "BENCH.DAT";
    const fs::path temporary = dir / "BENCH.TMP";
    int dir_fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (int i = 0; i < runs; ++i) {
        double start = now_ms();
        int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0) break;
        if (::write(fd, bytes.data(), bytes.size()) < 0) std::perror("write");
        ::fsync(fd);
        ::close(fd);
        ::rename(temporary.c_str(), target.c_str());
        if (dir_fd >= 0) ::fsync(dir_fd);
        ms.push_back(now_ms() - start);
    }
    if (dir_fd >= 0) ::close(dir_fd);
    fs::remove(target);
    return median(ms);
}

// Microseconds to format the lines of one invoice copy once: 17 item lines (quantity,
// description, unit price and amount in the money pattern), the totals block, and the rest
// of the copy's bytes as fixed text.
double format_copy_once_us(std::size_t copy_bytes) {
    std::string copy;
    return median_us([&] {
        copy.clear();
        copy.reserve(copy_bytes);
        for (int slot = 1; slot <= 17; ++slot) {
            double quantity = slot == 1 ? 1 : 0;
            std::string line = quirva::number_text(quantity);
            line.resize(8, ' ');
            line += slot == 1 ? "WIDGET" : "";
            line.resize(40, ' ');
            line += quirva::money_pattern(2.5);
            line += "  ";
            line += quirva::money_pattern(2.5 * quantity);
            copy += line + "\r\n";
        }
        for (double total : {2.5, 0.0, 0.0, 0.0, 0.0, 0.0, 2.5, 2.5}) {
            copy += std::string(50, ' ') + quirva::money_pattern(total) + "\r\n";
        }
        if (copy.size() < copy_bytes) copy.append(copy_bytes - copy.size(), ' ');
    });
}

// Starts argv (no shell) with its standard streams on /dev/null, without waiting.
pid_t spawn_quiet(const std::vector<std::string>& argv) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    for (int fd = 0; fd <= 2; ++fd) {
        posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY,
                                         0);
    }
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// Milliseconds from starting a headless run of `keys` until `arrived` says the printer has
// its first byte (checked every 0.2 ms), or -1; the run is then waited for.
double first_byte_ms(const Paths& p, const fs::path& dir, const fs::path& keys,
                     const std::string& printer, const std::function<bool()>& arrived) {
    double start = now_ms();
    pid_t pid = spawn_quiet(
        {p.quirva, "--dir", dir.string(), "--keys", keys.string(), "--printer", printer});
    if (pid < 0) return -1;
    double at = -1;
    int status = 0;
    bool ended = false;
    while (now_ms() - start < 20000) {
        if (arrived()) {
            at = now_ms() - start;
            break;
        }
        if (!ended && ::waitpid(pid, &status, WNOHANG) == pid) ended = true;
        if (ended && arrived()) at = now_ms() - start;
        if (ended) break;
        timespec t{0, 200000};
        ::nanosleep(&t, nullptr);
    }
    if (!ended) ::waitpid(pid, &status, 0);
    return at;
}

std::size_t bytes_in(const fs::path& dir) {
    std::size_t n = 0;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir, ec)) {
        if (e.is_regular_file(ec)) n += e.file_size(ec);
    }
    return n;
}

// A one-connection printer on 127.0.0.1: a listening socket whose first byte is noticed.
struct SocketPrinter {
    int listener = -1;
    int connection = -1;
    int port = 0;
    std::size_t received = 0;
    SocketPrinter() {
        listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
            ::listen(listener, 4) != 0 ||
            ::getsockname(listener, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
            return;
        }
        port = ntohs(a.sin_port);
    }
    ~SocketPrinter() {
        if (connection >= 0) ::close(connection);
        if (listener >= 0) ::close(listener);
    }
    // Takes what has arrived; true once a byte has.
    bool poll_bytes() {
        if (connection < 0) connection = ::accept4(listener, nullptr, nullptr, SOCK_NONBLOCK);
        for (;;) {
            if (connection < 0) return received > 0;
            char buffer[65536];
            ssize_t n = ::read(connection, buffer, sizeof buffer);
            if (n > 0) {
                received += static_cast<std::size_t>(n);
                continue;
            }
            if (n == 0) {
                ::close(connection);
                connection = -1;
            }
            return received > 0;
        }
    }
};

void bench_printer_latency(const Paths& p, int runs) {
    const fs::path dir = p.records;
    fs::path print = write_script(p, "print-1", script::print_copies(1));
    // The same keys up to the print menu: the program's own part of the wait.
    std::string keys = script::print_copies(1);
    fs::path before = write_script(p, "print-none", keys.substr(0, keys.rfind("<Enter>")));
    std::vector<double> reference;
    for (int i = 0; i < runs; ++i) {
        double t = now_ms();
        headless(p, dir, before);
        reference.push_back(now_ms() - t);
    }
    const double ref = median(reference);
    const fs::path file = p.work / "first-byte.out";
    std::vector<double> file_ms, socket_ms, pdf_ms;
    for (int i = 0; i < runs; ++i) {
        fs::remove(file);
        file_ms.push_back(first_byte_ms(p, dir, print, "file:" + file.string(), [&] {
            std::error_code ec;
            return fs::exists(file, ec) && fs::file_size(file, ec) > 0;
        }));
        SocketPrinter sp;
        if (sp.port > 0) {
            socket_ms.push_back(first_byte_ms(p, dir, print,
                                              "socket:127.0.0.1:" + std::to_string(sp.port),
                                              [&] { return sp.poll_bytes(); }));
        }
        fs::path pdf_dir = p.work / ("pdf-" + std::to_string(i));
        fs::create_directories(pdf_dir);
        pdf_ms.push_back(first_byte_ms(p, dir, print, "pdf:" + pdf_dir.string(),
                                       [&] { return bytes_in(pdf_dir) > 0; }));
    }
    const std::pair<const char*, std::vector<double>*> ports[] = {
        {"file:", &file_ms}, {"socket:", &socket_ms}, {"pdf:", &pdf_ms}};
    for (const auto& [name, v] : ports) {
        if (v->empty() || median(*v) < 0) {
            table.push_back({std::string("printing: first byte at the printer, ") + name, "failed",
                             "", "", "", "NO"});
            continue;
        }
        add_row(std::string("printing: first byte at the printer, ") + name + " (from exec)",
                median(*v), "ms", ref, "(same keys up to the print, to exit)", 0, 2);
    }

    // PDF: bytes and time of the first page, and of each further page (copies of one
    // invoice, one page each), beside the same pages as text to a file: port.
    const int more = 50;
    fs::path many = write_script(p, "print-many", script::print_copies(1 + more));
    auto measure = [&](const fs::path& keys_file, const std::string& kind) {
        std::vector<double> ms;
        std::size_t bytes = 0;
        for (int i = 0; i < runs; ++i) {
            fs::path target = p.work / ("pages-" + kind);
            fs::remove_all(target);
            std::string printer;
            if (kind == "pdf") {
                fs::create_directories(target);
                printer = "pdf:" + target.string();
            } else {
                printer = "file:" + target.string();
            }
            double t = now_ms();
            headless(p, dir, keys_file, printer);
            ms.push_back(now_ms() - t);
            bytes = kind == "pdf" ? bytes_in(target) : fs::file_size(target);
        }
        return std::make_pair(median(ms), bytes);
    };
    auto [pdf1_ms, pdf1_b] = measure(print, "pdf");
    auto [pdfn_ms, pdfn_b] = measure(many, "pdf");
    auto [txt1_ms, txt1_b] = measure(print, "text");
    auto [txtn_ms, txtn_b] = measure(many, "text");
    if (pdf1_b == 0 || pdfn_b == 0) {
        table.push_back({"printing: PDF pages", "failed", "", "", "", "NO"});
        return;
    }
    add_row("printing: PDF, first page: bytes", static_cast<double>(pdf1_b), "B",
            static_cast<double>(txt1_b), "(the page as text)", 0, 0);
    add_row("printing: PDF, each further page: bytes", static_cast<double>(pdfn_b - pdf1_b) / more,
            "B", static_cast<double>(txtn_b - txt1_b) / more, "(the page as text)", 0, 0);
    add_row("printing: PDF, first page: wall time (run)", pdf1_ms, "ms", txt1_ms,
            "(the page as text)", 0, 1);
    add_row("printing: PDF, each further page: wall time", (pdfn_ms - pdf1_ms) / more, "ms",
            std::max((txtn_ms - txt1_ms) / more, 0.01), "(the page as text, at least 0.01)", 0, 2);
}

// System calls of one run, from strace's trace: writes that reached the printer's file, all
// writes, fsync and rename calls.
struct SyscallCount {
    int port_writes = 0;
    int writes = 0;
    int fsyncs = 0;
    int renames = 0;
    bool ok = false;
};

SyscallCount trace_run(const Paths& p, const fs::path& dir, const fs::path& keys,
                       const fs::path& out) {
    SyscallCount count;
    fs::path trace = p.work / "strace.txt";
    fs::remove(out);
    Finished f = run_process({"strace", "-f", "-qq", "-o", trace.string(), "-e",
                              "trace=openat,write,fsync,fdatasync,rename,renameat,renameat2",
                              p.quirva, "--dir", dir.string(), "--keys", keys.string(), "--printer",
                              "file:" + out.string()});
    if (f.status != 0) return count;
    std::istringstream in(read_file(trace));
    std::map<std::string, bool> port_fd;  // "pid fd" -> opened on the printer's file
    const std::string quoted = "\"" + out.string() + "\"";
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::string pid;
        words >> pid;
        auto call_at = line.find_first_not_of(' ', line.find(' '));
        if (call_at == std::string::npos) continue;
        std::string call = line.substr(call_at);
        auto result_at = call.rfind(" = ");
        std::string result = result_at == std::string::npos ? "" : call.substr(result_at + 3);
        if (call.rfind("openat(", 0) == 0) {
            port_fd[pid + " " + result.substr(0, result.find(' '))] =
                call.find(quoted) != std::string::npos;
        } else if (call.rfind("write(", 0) == 0) {
            ++count.writes;
            std::string fd = call.substr(6, call.find(',') - 6);
            if (port_fd[pid + " " + fd]) ++count.port_writes;
        } else if (call.rfind("fsync(", 0) == 0 || call.rfind("fdatasync(", 0) == 0) {
            ++count.fsyncs;
        } else if (call.rfind("rename", 0) == 0) {
            ++count.renames;
        }
    }
    count.ok = true;
    return count;
}

void bench_printing(const Paths& p, int runs) {
    const fs::path dir = p.records;
    const fs::path out = p.work / "printed.out";
    const std::string printer = "file:" + out.string();
    auto clear_output = [&] { fs::remove(out); };

    // Copies of one invoice.
    const int few = 1, many = 201;
    fs::path one = write_script(p, "copies-few", script::print_copies(few));
    fs::path lots = write_script(p, "copies-many", script::print_copies(many));
    auto [cpu_one, cpu_lots] = paired_cpu(p, dir, one, lots, runs, clear_output, printer);
    clear_output();
    headless(p, dir, one, printer);
    std::size_t bytes_one = fs::exists(out) ? fs::file_size(out) : 0;
    clear_output();
    headless(p, dir, lots, printer);
    std::string all_copies = read_file(out);
    double per_copy = (cpu_lots - cpu_one) / (many - few);
    double ref_copy =
        one_write_cpu_ms(p.work, all_copies.substr(0, all_copies.size() - bytes_one)) /
        (many - few);
    add_row("printing: CPU per invoice copy (" + std::to_string(bytes_one) + " B)", per_copy * 1000,
            "us", format_copy_once_us(bytes_one) + ref_copy * 1000,
            "(its lines formatted once, and written)", 2.0, 1);

    // A series in code order: records 1 to 1000 against 1 to 1, in wall time, which is what
    // the user waits for; beside it the same series less all but one of its durable
    // updates of the document number (write, fsync, rename, fsync of the directory), each
    // of which is measured here in the same directory.
    fs::path series_one = write_script(p, "series-1", script::series(1));
    fs::path series_all = write_script(p, "series-1000", script::series(1000));
    std::vector<double> w1, w1000;
    for (int i = 0; i < std::max(1, runs / 2); ++i) {
        clear_output();
        double t = now_ms();
        headless(p, dir, series_one, printer);
        w1.push_back(now_ms() - t);
        clear_output();
        t = now_ms();
        headless(p, dir, series_all, printer);
        w1000.push_back(now_ms() - t);
    }
    std::string series_bytes = read_file(out);
    const double per_document = (median(w1000) - median(w1)) / 999.0;
    // A document's one durable write is its journal commit (which also carries the outcome
    // of the document before it); the number's own durable update comes once, at the end of
    // the series. Each is measured alone in the same file system, beside the series' wall
    // time per document: how much of the wait they are.
    const double update = durable_update_ms(dir, read_file(dir / "SETUP2.DAT"));
    const fs::path journal_dir = p.work / "journal-commits";
    fs::create_directories(journal_dir);
    const double commit = journal_commits_ms(journal_dir);
    add_row("printing: series of 1000 (" + std::to_string(series_bytes.size() / 1024) +
                " KiB), wall time per document",
            per_document, "ms", commit, "(its journal commit, measured alone)", 0, 3);
    add_row("printing: series of 1000, durable writes per document, measured alone",
            commit + update / 1000.0, "ms", per_document,
            "(the series' wall time per document; journal commit " + fixed(commit, 2) +
                " ms each, number update " + fixed(update, 2) + " ms once a series)",
            0, 3);

    if (have_program("strace")) {
        SyscallCount c = trace_run(p, dir, series_all, out);
        if (c.ok) {
            double ideal = static_cast<double>((series_bytes.size() + 65535) / 65536);
            add_row("printing: write calls to file: port, series of 1000", c.port_writes, "", ideal,
                    "(64 KiB each)", 2.0, 0);
            table.push_back({"printing: fsync / rename calls, series of 1000",
                             std::to_string(c.fsyncs) + " / " + std::to_string(c.renames),
                             "(all writes " + std::to_string(c.writes) + ")", "", "", ""});
        }
    } else {
        table.push_back(
            {"printing: write calls (strace)", "strace is not installed", "", "", "", ""});
    }
    clear_output();
}

}  // namespace bench
