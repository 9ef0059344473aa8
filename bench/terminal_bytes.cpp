// quirva_bench: Terminal bytes.
#include "bench/bench.hpp"

namespace bench {

// Size of one picture on the pipe: a character and an attribute byte for each cell, then cursor
// row, cursor column and a shown flag. With 25 rows of 80 cells that is 2000 * 2 + 3 = 4003 bytes.
// SnapshotKeys writes this layout and read_snapshot takes it apart by position, so the two must
// change together.
constexpr std::size_t snapshot_bytes = quirva::Screen::rows * quirva::Screen::cols * 2 + 3;

// The keyboard of the recorded program: at each wait for a key the screen is presented,
// then its cells go to the bench through a pipe, so the bench knows which bytes belong to
// which picture.
class SnapshotKeys : public quirva::KeySource {
public:
    SnapshotKeys(quirva::TerminalFrontEnd& terminal, const quirva::Screen& screen, int fd)
        : terminal_(terminal), screen_(screen), fd_(fd) {}
    // Presenting comes before the picture is sent, so a bench that has received a picture knows
    // the program has already presented it. The real wait comes last, and its key is handed on
    // unchanged.
    quirva::Key wait_key() override {
        terminal_.present();
        std::string bytes;
        for (int r = 1; r <= quirva::Screen::rows; ++r) {
            for (int c = 1; c <= quirva::Screen::cols; ++c) {
                bytes += static_cast<char>(screen_.cell(r, c).ch);
                bytes += static_cast<char>(screen_.cell(r, c).attr);
            }
        }
        // The cursor goes out counted from 1, as the screen holds it; read_snapshot turns it into
        // a position counted from 0.
        bytes += static_cast<char>(screen_.cursor_row());
        bytes += static_cast<char>(screen_.cursor_col());
        bytes += static_cast<char>(screen_.cursor_shown() ? 1 : 0);
        if (::write(fd_, bytes.data(), bytes.size()) < 0) ::_exit(3);
        return terminal_.wait_key();
    }
    // Passed straight through: looking for a key without waiting neither presents the screen nor
    // sends a picture, so only real waits mark a step.
    quirva::Key read_key_now() override { return terminal_.read_key_now(); }
    void flush() override { terminal_.flush(); }
    void pause(int milliseconds) override { terminal_.pause(milliseconds); }

private:
    quirva::TerminalFrontEnd& terminal_;
    const quirva::Screen& screen_;
    // The write end of the picture pipe, held but not closed here.
    int fd_;
};

// The recorded program: quirva's own code on the pty, run inside the bench's child. Once
// curses has taken the terminal it says so on `ready_fd` and waits for a byte on `go_fd`,
// so that the bytes of the opening screen are told apart from curses' own set-up.
[[noreturn]] void run_recorded_program(const fs::path& dir, int snapshot_fd, int ready_fd,
                                       int go_fd) {
    // One screen is shared by three users: the program draws on it, the terminal presents it, and
    // SnapshotKeys copies its cells.
    quirva::Screen screen;
    quirva::SystemClock clock;
    quirva::RecordingLauncher launcher;
    auto port = quirva::make_printer_port("file:/dev/null");
    {
        // The block ends the terminal front end's life before the _exit below, which runs no
        // destructors.
        quirva::TerminalFrontEnd terminal(screen);
        char byte = 'r';
        if (::write(ready_fd, &byte, 1) != 1 || ::read(go_fd, &byte, 1) != 1) ::_exit(3);
        SnapshotKeys keys(terminal, screen, snapshot_fd);
        // The program gets the recording keys in place of the terminal's own, so each of its waits
        // for a key passes through SnapshotKeys.
        quirva::Program program(
            quirva::Services{screen, keys, *port, quirva::DataDirectory(dir), clock, launcher});
        // An exception must not leave this function: the forked child would carry on unwinding
        // into the bench's own code. It ends the child like a normal return.
        try {
            quirva::run_program(program);
        } catch (...) {
        }
    }
    ::_exit(0);
}

// Collects exactly one picture, however many reads the pipe splits it into. Gives nothing when the
// time runs out or the writing end is closed before the picture is complete.
std::optional<quirva::Picture> read_snapshot(int fd, int timeout_ms = 5000) {
    std::string bytes;
    double start = now_ms();
    while (bytes.size() < snapshot_bytes && now_ms() - start < timeout_ms) {
        pollfd p{fd, POLLIN, 0};
        // Short waits of 20 ms let the loop look at the overall time limit again.
        if (::poll(&p, 1, 20) <= 0) continue;
        char buffer[snapshot_bytes];
        // Asks only for what is still missing, so the start of a following picture stays in the
        // pipe for the next call.
        ssize_t n = ::read(fd, buffer, snapshot_bytes - bytes.size());
        if (n <= 0) break;
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
    if (bytes.size() < snapshot_bytes) return std::nullopt;
    // With this variable set, every complete picture is also appended in its raw form to the file
    // it names.
    if (const char* dump = std::getenv("QUIRVA_BENCH_PICTURES")) {
        std::ofstream(dump, std::ios::app | std::ios::binary) << bytes;
    }
    quirva::Picture s;
    // Cells arrive row by row, two bytes each: with 80 columns, row 2 column 1 is cell 80, at
    // bytes 160 and 161.
    for (std::size_t i = 0; i < s.cells.size(); ++i) {
        s.cells[i].ch = static_cast<std::uint8_t>(bytes[2 * i]);
        s.cells[i].attr = static_cast<std::uint8_t>(bytes[2 * i + 1]);
    }
    // Held to the screen before 1 is taken off, so the result is a valid row from 0 even if the
    // byte sent was 0. The unsigned cast keeps bytes above 127 from turning negative.
    s.cursor_row = std::clamp<int>(static_cast<unsigned char>(bytes[snapshot_bytes - 3]), 1,
                                   quirva::Screen::rows) -
                   1;
    s.cursor_col = std::clamp<int>(static_cast<unsigned char>(bytes[snapshot_bytes - 2]), 1,
                                   quirva::Screen::cols) -
                   1;
    s.cursor_shown = bytes[snapshot_bytes - 1] != 0;
    return s;
}

// The terminal types of the terminal-bytes table.
const std::vector<std::string> terminal_types = {"xterm-256color", "tmux-256color", "screen",
                                                 "linux"};

// The measured steps, in the order they are taken.
const std::vector<std::string> terminal_steps = {
    "opening screen",         "main-menu move",  "main menu to entry form",
    "bar-menu move",          "typed character", "full repaint of entry form",
    "record list: next page",
};

// Bytes of one step: quirva's (what the pty received), the reference model's, ncurses'.
struct StepBytes {
    // A negative count means not measured, and the tables show it as failed; 0 is a real result, a
    // step that needed no bytes.
    double quirva = -1, model = -1, curses = -1;
};
using TerminalColumn = std::map<std::string, StepBytes>;

// Terminal key bytes of a key script (`quirva --keys` syntax), one entry per key.
std::vector<std::string> terminal_keys(const std::string& keys) {
    static const std::map<std::string, std::string> named = {
        {"<Enter>", "\r"},     {"<Esc>", "\x1b"},    {"<Up>", "\x1b[A"},      {"<Down>", "\x1b[B"},
        {"<Right>", "\x1b[C"}, {"<Left>", "\x1b[D"}, {"<Backspace>", "\x7f"},
    };
    std::vector<std::string> out;
    for (std::size_t i = 0; i < keys.size();) {
        if (keys[i] == '<') {
            auto close = keys.find('>', i);
            // The name is looked up with its brackets. Without a closing bracket, or with an
            // unknown name, the "<" is sent as an ordinary character by the lines below: "<Up>2"
            // gives two entries, "<2" gives "<" and "2".
            auto it = named.find(keys.substr(i, close - i + 1));
            if (close != std::string::npos && it != named.end()) {
                out.push_back(it->second);
                i = close + 1;
                continue;
            }
        }
        out.push_back(std::string(1, keys[i]));
        ++i;
    }
    return out;
}

// quirva on a pty of the given terminal type, with the reference model and ncurses fed
// the same pictures.
class TerminalSession {
public:
    // Every early return leaves current_ empty. The later steps then do nothing, their names stay
    // out of the column, and the tables report them as failed.
    TerminalSession(const Paths& p, const std::string& type, TerminalColumn& column)
        : column_(column), curses_(type) {
        quirva::TerminalCaps caps;
        if (!quirva::TerminalCaps::for_type(type, caps)) return;
        model_.emplace(caps, quirva::Charset::utf8);
        // Pictures and the ready byte travel from the child to the bench, the go byte the other
        // way.
        int snap_pipe[2], ready_pipe[2], go_pipe[2];
        if (::pipe(snap_pipe) != 0 || ::pipe(ready_pipe) != 0 || ::pipe(go_pipe) != 0) return;
        fs::path dir = p.records;
        child_ = start_in_pty([&] {
            ::setenv("TERM", type.c_str(), 1);
            ::close(snap_pipe[0]);
            ::close(ready_pipe[0]);
            ::close(go_pipe[1]);
            run_recorded_program(dir, snap_pipe[1], ready_pipe[1], go_pipe[0]);
        });
        ::close(snap_pipe[1]);
        ::close(ready_pipe[1]);
        ::close(go_pipe[0]);
        // With the child's ends closed on this side, a read here meets end of file once the child
        // is gone, instead of waiting out the time limit.
        snaps_ = snap_pipe[0];
        ready_ = ready_pipe[0];
        go_ = go_pipe[1];
        char byte = 0;
        pollfd ready{ready_, POLLIN, 0};
        if (::poll(&ready, 1, 5000) <= 0 || ::read(ready_, &byte, 1) != 1) return;
        drain(child_.master, 100);  // curses' own set-up
        // Sent only after the set-up bytes have been drained, so what the pty delivers from here
        // on belongs to the opening screen.
        if (::write(go_, &byte, 1) != 1) return;
        current_ = read_snapshot(snaps_);
        if (!current_) return;
        record("opening screen", {static_cast<double>(drain(child_.master, 150).size()),
                                  static_cast<double>(model_->repaint(*current_)),
                                  static_cast<double>(curses_.repaint(*current_))});
    }
    ~TerminalSession() {
        stop(child_);
        for (int fd : {snaps_, ready_, go_}) {
            if (fd >= 0) ::close(fd);
        }
    }

    // One key: the bytes the terminal got for it, and the references' bytes for every
    // picture the program waited at (normally one).
    void step(const std::string& key, const std::string& name = "") {
        if (!current_) return;
        send(child_.master, key);
        // Waiting for the picture before counting makes sure the program has handled the key and
        // presented its answer.
        std::optional<quirva::Picture> next = read_snapshot(snaps_);
        if (!next) {
            // No picture means the program ended or stopped answering. Clearing the old one turns
            // all later steps of this session into no-ops.
            current_.reset();
            return;
        }
        // Starts from 0 and not from the default -1, because the loop adds up.
        StepBytes b{0, 0, 0};
        for (;;) {
            // The model is given both the old and the new picture, ncurses only the new one. So
            // current_ must move on only after the model has been asked.
            b.model += static_cast<double>(model_->change(*current_, *next));
            b.curses += static_cast<double>(curses_.change(*next));
            current_ = next;
            // A key can lead to more than one wait, so another picture is looked for until 100 ms
            // pass without one. The pty bytes are counted once, after the last, and cover the same
            // pictures as the two sums.
            next = read_snapshot(snaps_, 100);
            if (!next) break;
        }
        b.quirva = static_cast<double>(drain(child_.master, 100).size());
        if (!name.empty()) record(name, b);
    }
    void keys(const std::string& script) {
        // These steps have no name, so nothing is recorded, but each still brings current_ and the
        // references up to date for the next measured step.
        for (const std::string& k : terminal_keys(script)) step(k);
    }
    // A full repaint: the terminal too small for a moment, then 80x25 again.
    void repaint(const std::string& name) {
        if (!current_) return;
        winsize small{};
        small.ws_row = 25;
        small.ws_col = 79;
        ::ioctl(child_.master, TIOCSWINSZ, &small);
        // What the program sends for the 79-column size is thrown away; only the return to 80
        // columns is counted.
        drain(child_.master, 300);
        winsize full{};
        full.ws_row = 25;
        full.ws_col = 80;
        ::ioctl(child_.master, TIOCSWINSZ, &full);
        record(name, {static_cast<double>(drain(child_.master, 300).size()),
                      static_cast<double>(model_->repaint(*current_)),
                      static_cast<double>(curses_.repaint(*current_))});
    }

private:
    // The name has to match an entry of terminal_steps exactly, or the tables will not find it.
    void record(const std::string& name, const StepBytes& b) { column_[name] = b; }

    // Belongs to the caller and must outlive the session; results land in it as they are measured.
    TerminalColumn& column_;
    CursesReference curses_;
    // Filled once the terminal type is known. It is used only where current_ holds a picture,
    // which comes later.
    std::optional<quirva::ReferenceModel> model_;
    PtyChild child_;
    int snaps_ = -1, ready_ = -1, go_ = -1;
    // The picture at the program's latest wait, and the starting point of the next change. Empty
    // means the session cannot go on.
    std::optional<quirva::Picture> current_;
};

TerminalColumn terminal_bytes_under(const Paths& p, const std::string& type) {
    // Both sessions below write into this one column. Each records "opening screen", so the second
    // session's figure replaces the first's.
    TerminalColumn column;
    {
        TerminalSession s(p, type, column);
        s.step("\r");  // the main menu
        s.step("\x1b[B", "main-menu move");
        // Undoes the move just measured, so that Enter picks item 1.
        s.step("\x1b[A");
        s.step("\r", "main menu to entry form");  // item 1: an invoice
        s.step("\x1b[C", "bar-menu move");
        s.step("\r");  // " Date/Term ": the date is asked
        s.step("F", "typed character");
        s.repaint("full repaint of entry form");
    }
    {
        // A code-ordered list of records 1 to 1000 from the address menu: its first page is
        // shown, and any key shows the next.
        TerminalSession s(p, type, column);
        s.keys(script::to_address_menu);
        // "1000" is four separate keys. Each key waits for its picture before the next is sent.
        s.keys("<Right><Right><Enter><Enter>2<Enter>1<Enter>1000<Enter>");
        s.step(" ", "record list: next page");
    }
    return column;
}

void bench_terminal_bytes(const Paths& p) {
    std::map<std::string, TerminalColumn> columns;
    for (const std::string& type : terminal_types) {
        std::cout << "  " << type << std::endl;
        columns[type] = terminal_bytes_under(p, type);
    }
    terminal_environment();
    // One row per step in the main table: met when every terminal meets both goals.
    for (const std::string& name : terminal_steps) {
        double worst_model = 0, worst_curses = 0;
        bool all = true;
        std::string value, reference;
        for (const std::string& type : terminal_types) {
            auto it = columns[type].find(name);
            if (it == columns[type].end() || it->second.quirva < 0) {
                // One terminal without a figure fails the whole row, though the others still count
                // towards the worst ratios.
                all = false;
                continue;
            }
            const StepBytes& b = it->second;
            // When a reference needs no bytes, quirva's own count stands in for the ratio: 0 bytes
            // passes, 3 bytes counts as 3.00x and misses the goal. Otherwise 42 bytes against 40
            // is 1.05x.
            worst_model = std::max(worst_model, b.model > 0 ? b.quirva / b.model : b.quirva);
            worst_curses = std::max(worst_curses, b.curses > 0 ? b.quirva / b.curses : b.quirva);
        }
        Row r{"terminal bytes: " + name + " (4 terminals)",
              all ? "see table" : "failed",
              "model, ncurses",
              fixed(worst_model, 2) + "x, " + fixed(worst_curses, 2) + "x",
              "<= 1.1x model, <= 1.0x ncurses",
              all && worst_model <= 1.1 && worst_curses <= 1.0 ? "yes" : "NO"};
        table.push_back(r);
    }
    // Rebuilt from nothing on each run, with cells in the order of terminal_types, which the
    // heading printed later follows too.
    terminal_table.clear();
    for (const std::string& name : terminal_steps) {
        std::vector<std::string> cells{name};
        for (const std::string& type : terminal_types) {
            auto it = columns[type].find(name);
            if (it == columns[type].end() || it->second.quirva < 0) {
                cells.push_back("failed");
                continue;
            }
            const StepBytes& b = it->second;
            cells.push_back(fixed(b.quirva, 0) + " / " + fixed(b.model, 0) + " / " +
                            fixed(b.curses, 0));
        }
        terminal_table.push_back(cells);
    }
}

void print_terminal_table() {
    if (terminal_table.empty()) return;
    std::vector<std::string> head{"terminal bytes (quirva / model / ncurses)"};
    for (const std::string& t : terminal_types) head.push_back(t);
    std::vector<std::size_t> width(head.size(), 0);
    for (std::size_t i = 0; i < head.size(); ++i) width[i] = head[i].size();
    for (const auto& row : terminal_table) {
        // Widths cover the heading and every row, so the padding computed in `line` cannot go
        // below zero.
        for (std::size_t i = 0; i < row.size() && i < width.size(); ++i) {
            width[i] = std::max(width[i], row[i].size());
        }
    }
    auto line = [&](const std::vector<std::string>& row) {
        std::cout << "|";
        for (std::size_t i = 0; i < width.size(); ++i) {
            std::string s = i < row.size() ? row[i] : "";
            std::string pad(width[i] - s.size(), ' ');
            // Names are set to the left, figures to the right. The two spaces around each cell are
            // the extra 2 in the rule under the heading.
            std::cout << " " << (i == 0 ? s + pad : pad + s) << " |";
        }
        std::cout << "\n";
    };
    std::cout << "\n";
    line(head);
    std::cout << "|";
    for (std::size_t w : width) std::cout << std::string(w + 2, '-') << "|";
    std::cout << "\n";
    for (const auto& row : terminal_table) line(row);
}

}  // namespace bench
