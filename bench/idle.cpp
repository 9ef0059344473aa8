// quirva_bench: Idle.
#include "bench/bench.hpp"

namespace bench {

// Three children idle over the same window: one quirva at its main menu, one at the date prompt,
// and `cat` as the reference. The figures are differences between two counter readings, so
// start-up and navigation are not charged to them.
void bench_idle(const Paths& p, double seconds) {
    std::vector<std::string> program{p.quirva, "--dir", p.demo.string(), "--printer",
                                     "file:/dev/null"};
    PtyChild menu = exec_in_pty(program);
    PtyChild prompt = exec_in_pty(program);
    PtyChild cat = exec_in_pty({"cat"});
    // Each key waits for the text of the screen it is meant for, so none is sent ahead of its
    // screen.
    drain_until(menu.master, "INVOICE AND STATEMENT");
    send(menu.master, "\r");
    drain_until(menu.master, "Invoice");
    drain_until(prompt.master, "INVOICE AND STATEMENT");
    send(prompt.master, "\r");
    drain_until(prompt.master, "Invoice");
    send(prompt.master, "\r");
    drain_until(prompt.master, "Main Menu");
    send(prompt.master, "\x1b[C\r");  // " Date/Term ": the date is asked
    drain_until(prompt.master, "Enter Date as");
    drain(cat.master, 100);

    // This order fixes the index used in all the arrays below: 0 menu, 1 prompt, 2 cat.
    PtyChild* all[] = {&menu, &prompt, &cat};
    ProcessCounters before[3], after[3];
    std::size_t bytes[3] = {};
    for (int i = 0; i < 3; ++i) before[i] = counters_of(all[i]->pid);
    double end = now_ms() + seconds * 1000;
    while (now_ms() < end) {
        pollfd fds[3];
        // The timeout is at least 1 ms: with 0.4 ms left the cast would give 0, and the loop would
        // spin until the end.
        for (int i = 0; i < 3; ++i) fds[i] = {all[i]->master, POLLIN, 0};
        ::poll(fds, 3, static_cast<int>(std::max(1.0, end - now_ms())));
        for (int i = 0; i < 3; ++i) {
            if (fds[i].revents & POLLIN) {
                char buffer[4096];
                // Reading also empties the pty; a child blocked on a full one would pass for idle.
                // What exceeds 4096 bytes is picked up on the next pass.
                ssize_t n = ::read(all[i]->master, buffer, sizeof buffer);
                if (n > 0) bytes[i] += static_cast<std::size_t>(n);
            }
        }
    }
    for (int i = 0; i < 3; ++i) after[i] = counters_of(all[i]->pid);
    // At 100 ticks a second a tick is 10 ms, so CPU figures move in steps of that size.
    const double tick_ms = 1000.0 / static_cast<double>(::sysconf(_SC_CLK_TCK));
    auto cpu = [&](int i) {
        return static_cast<double>(after[i].ticks - before[i].ticks) * tick_ms;
    };
    auto wakes = [&](int i) { return static_cast<double>(after[i].switches - before[i].switches); };
    std::string span = fixed(seconds, 0) + " s";
    add_row("idle at main menu: CPU over " + span, cpu(0), "ms", cpu(2), "(cat)", 1.0, 0);
    add_row("idle at main menu: wake-ups over " + span, wakes(0), "", wakes(2), "(cat)", 1.0, 0);
    add_row("idle at date prompt: CPU over " + span, cpu(1), "ms", cpu(2), "(cat)", 1.0, 0);
    add_row("idle at date prompt: wake-ups over " + span, wakes(1), "", wakes(2), "(cat)", 1.0, 0);
    // Output from `cat` alone adds no row.
    if (bytes[0] + bytes[1] > 0) {
        add_row("idle: bytes written while idle", static_cast<double>(bytes[0] + bytes[1]), "B",
                static_cast<double>(bytes[2]), "(cat)", 1.0, 0);
    }
    for (PtyChild* c : all) stop(*c);
}

}  // namespace bench
