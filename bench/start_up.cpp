// quirva_bench: Start-up.
#include "bench/bench.hpp"

namespace bench {

// Private memory of a running process (kB), from /proc/PID/smaps_rollup: pages it has
// written (Private_Dirty: heap, stack, relocated data), and file pages that only it maps
// (Private_Clean: mostly its own program file, which the kernel can drop and read again).
struct PrivateMemory {
    long dirty_kb = 0;
    long clean_kb = 0;
};

PrivateMemory private_memory(pid_t pid) {
    std::istringstream in(read_file("/proc/" + std::to_string(pid) + "/smaps_rollup"));
    PrivateMemory m;
    for (std::string line; std::getline(in, line);) {
        long kb = std::atol(line.substr(line.find(':') + 1).c_str());
        if (line.rfind("Private_Clean:", 0) == 0) m.clean_kb += kb;
        if (line.rfind("Private_Dirty:", 0) == 0) m.dirty_kb += kb;
    }
    return m;
}

struct StartUp {
    double ms = 0;
    long maxrss_kb = 0;
    PrivateMemory own;
};

StartUp start_once(const std::vector<std::string>& argv) {
    double start = now_ms();
    PtyChild c = exec_in_pty(argv);
    double last = start;
    drain(c.master, 400, 10000, &last);
    PrivateMemory own = private_memory(c.pid);
    Finished f = stop(c);
    return {last - start, f.maxrss_kb, own};
}

void bench_start_up(const Paths& p, int runs) {
    std::vector<double> q_ms, m_ms, q_kb, m_kb, q_dirty, m_dirty, q_clean, m_clean;
    std::vector<std::string> quirva{p.quirva, "--dir", p.demo.string(), "--printer",
                                    "file:/dev/null"};
    // A program file just built (as `make bench` does) has pages not yet written to disk,
    // which smaps counts as the process's dirty pages: written out first.
    for (const std::string& program : {p.quirva, p.minimal}) {
        int fd = ::open(program.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd >= 0) {
            ::fsync(fd);
            ::close(fd);
        }
    }
    start_once(quirva);  // warm the page cache
    start_once({p.minimal});
    for (int i = 0; i < runs; ++i) {
        StartUp q = start_once(quirva);
        StartUp m = start_once({p.minimal});
        q_ms.push_back(q.ms);
        m_ms.push_back(m.ms);
        q_kb.push_back(static_cast<double>(q.maxrss_kb));
        m_kb.push_back(static_cast<double>(m.maxrss_kb));
        q_dirty.push_back(static_cast<double>(q.own.dirty_kb));
        m_dirty.push_back(static_cast<double>(m.own.dirty_kb));
        q_clean.push_back(static_cast<double>(q.own.clean_kb));
        m_clean.push_back(static_cast<double>(m.own.clean_kb));
    }
    add_row("start-up: exec to opening screen shown", median(q_ms), "ms", median(m_ms),
            "(minimal_curses)", 1.5, 1);
    add_row("start-up: private memory written (Private_Dirty) at opening screen",
            median(q_dirty) / 1024, "MiB", median(m_dirty) / 1024, "(minimal_curses)", 2.0, 2);
    add_row("start-up: private file pages (Private_Clean) at opening screen",
            median(q_clean) / 1024, "MiB", median(m_clean) / 1024, "(minimal_curses)", 0, 2);
    add_row("start-up: peak memory (ru_maxrss, shared pages included)", median(q_kb) / 1024, "MiB",
            median(m_kb) / 1024, "(minimal_curses)", 2.0, 1);
}

}  // namespace bench
