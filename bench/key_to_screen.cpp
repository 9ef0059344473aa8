// quirva_bench: Key to finished screen in tmux.
#include "bench/bench.hpp"

namespace bench {

// A tmux server of the bench's own (its own socket, no configuration file), one 80x25
// session running quirva, whose output is logged, and a window for replaying what it
// wrote. Both sides start with one `tmux send-keys`, and what each pane shows is read with
// capture-pane, polled: both are measured the same way.
class TmuxBench {
public:
    TmuxBench(const Paths& p, const fs::path& dir) : p_(p) {
        socket_ = "quirva-bench-" + std::to_string(::getpid());
        log_ = p.work / "tmux-pane.out";
        fs::remove(log_);
        for (int attempt = 0; attempt < 3 && !ok_; ++attempt) {
            if (attempt > 0) tmux({"kill-server"});
            ok_ =
                tmux({"-f", "/dev/null", "start-server", ";", "set", "-g", "default-terminal",
                      "tmux-256color", ";", "new-session", "-d", "-s", "q", "-x", "80", "-y", "25",
                      // A moment's wait, so that every byte of quirva's goes into the log.
                      "sleep 0.3; exec " + p.quirva + " --dir " + dir.string() +
                          " --printer file:/dev/null"});
        }
        ok_ = ok_ && tmux({"pipe-pane", "-O", "-t", "q:0", "cat >> " + log_.string()});
        if (ok_) ok_ = wait_for("q:0", "INVOICE AND STATEMENT");
        settle("q:0");
    }
    ~TmuxBench() { tmux({"kill-server"}); }
    bool ok() const { return ok_; }

    void keys(const std::string& script) {
        for (const std::string& k : terminal_keys(script)) {
            send_bytes("q:0", k);
            settle("q:0");
        }
    }
    // One key: milliseconds until the pane showed its finished screen; and the same for a
    // window that shows the picture from before the key and, at a key, writes the bytes
    // quirva wrote for it.
    std::pair<double, double> measure(const std::string& key) {
        std::size_t before = file_size(log_);
        std::string shown_before = capture("q:0");
        double quirva_ms = timed("q:0", [&] { send_bytes("q:0", key); });
        std::string all = read_file(log_);
        before = std::min(before, all.size());
        const fs::path earlier = p_.work / "replay-before.out";
        const fs::path step = p_.work / "replay-step.out";
        write_file(earlier, all.substr(0, before));
        write_file(step, all.substr(before));
        tmux({"new-window", "-d", "-t", "q:1",
              "stty raw -echo; cat " + earlier.string() + "; head -c 1 >/dev/null; cat " +
                  step.string() + "; exec cat >/dev/null"});
        settle("q:1");
        if (capture("q:1") != shown_before) return {quirva_ms, -1};
        double replay_ms = timed("q:1", [&] { send_bytes("q:1", " "); });
        tmux({"kill-window", "-t", "q:1"});
        return {quirva_ms, replay_ms};
    }

private:
    bool tmux(std::vector<std::string> args) {
        args.insert(args.begin(), {"tmux", "-L", socket_});
        return run_process(args).status == 0;
    }
    std::string capture(const std::string& target) {
        fs::path out = p_.work / "tmux-capture.txt";
        run_process({"tmux", "-L", socket_, "capture-pane", "-p", "-e", "-t", target},
                    out.string());
        return read_file(out);
    }
    static std::size_t file_size(const fs::path& f) {
        std::error_code ec;
        auto n = fs::file_size(f, ec);
        return ec ? 0 : static_cast<std::size_t>(n);
    }
    // Bytes typed into a pane by a tmux client, as a key press arrives; one client per
    // 2000 bytes, which keeps each command within what a client may send its server.
    void send_bytes(const std::string& target, const std::string& bytes) {
        for (std::size_t from = 0; from < bytes.size(); from += 2000) {
            std::vector<std::string> args{"send-keys", "-t", target, "-H"};
            for (std::size_t i = from; i < std::min(bytes.size(), from + 2000); ++i) {
                char hex[4];
                std::snprintf(hex, sizeof hex, "%02x", static_cast<unsigned char>(bytes[i]));
                args.push_back(hex);
            }
            tmux(args);
        }
    }
    bool wait_for(const std::string& target, const std::string& text) {
        double start = now_ms();
        while (now_ms() - start < 10000) {
            if (capture(target).find(text) != std::string::npos) return true;
        }
        return false;
    }
    // Until the pane has not changed for 150 ms.
    void settle(const std::string& target) {
        std::string last = capture(target);
        double since = now_ms();
        double start = since;
        while (now_ms() - since < 150 && now_ms() - start < 10000) {
            std::string now = capture(target);
            if (now != last) {
                last = now;
                since = now_ms();
            }
        }
    }
    // Starts `action`, polls the pane until it has been still for 150 ms, and returns when
    // (from the start) the pane first showed its final picture.
    double timed(const std::string& target, const std::function<void()>& action) {
        std::vector<std::pair<double, std::string>> seen;
        double start = now_ms();
        action();
        double still_since = now_ms();
        while (now_ms() - still_since < 150 && now_ms() - start < 10000) {
            std::string now = capture(target);
            double t = now_ms() - start;
            if (seen.empty() || now != seen.back().second) {
                seen.emplace_back(t, now);
                still_since = now_ms();
            }
        }
        if (seen.empty()) return -1;
        const std::string& last = seen.back().second;
        for (const auto& [t, picture] : seen) {
            if (picture == last) return t;
        }
        return -1;
    }

    const Paths& p_;
    std::string socket_;
    fs::path log_;
    bool ok_ = false;
};

void bench_key_to_screen(const Paths& p) {
    if (!have_program("tmux")) {
        table.push_back({"key to screen in tmux", "tmux is not installed", "", "", "", ""});
        return;
    }
    struct Case {
        std::string name;
        fs::path dir;
        std::string before, key;
    };
    const Case cases[] = {
        {"entry form in place of the main menu", p.demo, "<Enter>", "\r"},
        {"manual: next page", p.demo, "<Right><Enter>", " "},
        {"record list: next page", p.records,
         script::to_address_menu + "<Right><Right><Enter><Enter>2<Enter>1<Enter>1000<Enter>", " "},
    };
    for (const Case& c : cases) {
        const std::string name = "key to finished screen in tmux: " + c.name;
        std::vector<double> q, r;
        for (int i = 0; i < 3; ++i) {
            TmuxBench t(p, c.dir);
            if (!t.ok()) continue;
            t.keys(c.before);
            auto [quirva_ms, replay_ms] = t.measure(c.key);
            if (quirva_ms < 0 || replay_ms < 0) continue;
            q.push_back(quirva_ms);
            r.push_back(replay_ms);
        }
        if (q.empty()) {
            table.push_back({name, "not measured", "", "", "", "NO"});
            continue;
        }
        const double quirva_ms = median(q), replay_ms = median(r);
        add_row(name, quirva_ms, "ms", replay_ms, "(its bytes replayed)", 0, 1);
    }
}

}  // namespace bench
