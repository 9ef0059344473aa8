// The terminal front end. Curses sets the terminal up, reads its terminfo entry and decodes
// the keys; every byte of the picture comes from the ScreenPresenter, which writes only
// what changed. Curses never draws (its windows are never refreshed once started), so its
// idea of the screen does not matter.
#include "platform/terminal/terminal.hpp"

#include <curses.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <exception>
#include <iterator>
#include <stdexcept>
#include <string>

#include "platform/first_screen.hpp"
#include "platform/terminal/key_translation.hpp"
#include "platform/terminal/presenter.hpp"

namespace quirva {

namespace {

// What a signal handler needs to give the terminal back, prepared in advance: a handler
// may only write bytes and set the terminal's modes.
struct RestoreBlock {
    volatile sig_atomic_t active = 0;
    int fd = -1;
    termios shell_modes{};
    termios program_modes{};
    char leave[256] = {};
    std::size_t leave_length = 0;
    char enter[256] = {};
    std::size_t enter_length = 0;
};

RestoreBlock restore_block;
volatile sig_atomic_t resumed_after_stop = 0;
// Counts the window's size changes. A window made smaller and back while the program is
// busy may have lost part of the picture though its size looks unchanged afterwards, so
// each change, not the size, says the terminal must be drawn again.
volatile sig_atomic_t window_changes = 0;
struct sigaction curses_on_window_change {};

void on_window_change(int sig) {
    window_changes = window_changes + 1;
    // Curses' own handler, which turns the change into a KEY_RESIZE that ends a wait.
    if ((curses_on_window_change.sa_flags & SA_SIGINFO) == 0 &&
        curses_on_window_change.sa_handler != SIG_DFL &&
        curses_on_window_change.sa_handler != SIG_IGN &&
        curses_on_window_change.sa_handler != nullptr) {
        curses_on_window_change.sa_handler(sig);
    }
}

void write_all(int fd, const char* bytes, std::size_t length) {
    while (length > 0) {
        ssize_t n = ::write(fd, bytes, length);
        if (n < 0) {
            if (errno == EINTR) continue;
            if (errno == EAGAIN) {
                pollfd p{fd, POLLOUT, 0};
                ::poll(&p, 1, -1);
                continue;
            }
            return;  // the terminal is gone; nothing more can be shown
        }
        bytes += n;
        length -= static_cast<std::size_t>(n);
    }
}

void copy_into(char (&buffer)[256], std::size_t& length, const std::string& bytes) {
    length = std::min(bytes.size(), sizeof buffer);
    std::memcpy(buffer, bytes.data(), length);
}

// Colours off, cursor shown, keypad back to normal, the shell's screen and modes back.
// Safe inside a signal handler.
void restore_terminal_now() {
    if (!restore_block.active) return;
    restore_block.active = 0;
    write_all(restore_block.fd, restore_block.leave, restore_block.leave_length);
    ::tcsetattr(restore_block.fd, TCSADRAIN, &restore_block.shell_modes);
}

void on_termination(int sig) {
    restore_terminal_now();
    ::_exit(128 + sig);
}

void on_crash(int sig) {
    restore_terminal_now();
    ::signal(sig, SIG_DFL);
    ::raise(sig);  // delivered with the default action when the handler returns
}

void install(int sig, void (*handler)(int), struct sigaction* previous) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no SA_RESTART: a waiting read returns, so the wait loop sees it
    ::sigaction(sig, &action, previous);
}

// A stop from outside (raw mode turns Ctrl-Z into a key): give the terminal back, stop, and
// on continuing take it again; the next presentation repaints everything.
void on_stop(int) {
    int saved_errno = errno;
    bool was_active = restore_block.active != 0;
    restore_terminal_now();
    ::signal(SIGTSTP, SIG_DFL);
    sigset_t stop_only, previous_mask;
    sigemptyset(&stop_only);
    sigaddset(&stop_only, SIGTSTP);
    ::sigprocmask(SIG_UNBLOCK, &stop_only, &previous_mask);
    ::raise(SIGTSTP);
    ::sigprocmask(SIG_SETMASK, &previous_mask, nullptr);
    install(SIGTSTP, on_stop, nullptr);
    if (was_active) {
        ::tcsetattr(restore_block.fd, TCSADRAIN, &restore_block.program_modes);
        write_all(restore_block.fd, restore_block.enter, restore_block.enter_length);
        restore_block.active = 1;
        resumed_after_stop = 1;
    }
    errno = saved_errno;
}

// Signals that end the program (exit status 128 + the signal), and those that end it with
// their default action (a core dump) once the terminal is back.
constexpr int termination_signals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr int crash_signals[] = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL, SIGQUIT};
constexpr std::size_t handled_signals =
    std::size(termination_signals) + std::size(crash_signals) + 1;  // and SIGTSTP

std::terminate_handler previous_terminate = nullptr;

void restore_then_terminate() {
    restore_terminal_now();
    if (previous_terminate) previous_terminate();
    std::abort();
}

void restore_at_exit() {
    restore_terminal_now();
}

}  // namespace

struct TerminalFrontEnd::State {
    Screen* screen = nullptr;
    SCREEN* term = nullptr;
    WINDOW* input = nullptr;  // a pad: reading keys from it never makes curses draw
    std::unique_ptr<ScreenPresenter> presenter;
    int in_fd = STDIN_FILENO;
    int out_fd = STDOUT_FILENO;
    bool suspended = false;
    // The bytes written before curses gives the terminal back (endwin moves the cursor
    // and leaves the alternate screen itself).
    std::string before_endwin;
    struct sigaction previous[handled_signals] = {};

    sig_atomic_t window_changes_seen = 0;
    struct sigaction previous_window_change {};

    // After a size change, whatever the size is now: everything is drawn again.
    void notice_window_change() {
        if (window_changes == window_changes_seen) return;
        window_changes_seen = window_changes;
        presenter->invalidate();
        update_size();
    }

    void update_size() {
        winsize ws{};
        int rows = LINES;
        int columns = COLS;
        if (::ioctl(out_fd, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) {
            rows = ws.ws_row;
            columns = ws.ws_col;
        }
        presenter->set_terminal_size(rows, columns);
    }

    [[noreturn]] void terminal_lost() {
        restore_terminal_now();
        ::_exit(128 + SIGHUP);  // as when the terminal's hang-up signal arrives
    }
};

TerminalFrontEnd::TerminalFrontEnd(Screen& screen) : state_(std::make_unique<State>()) {
    State& s = *state_;
    s.screen = &screen;
    // Only the character set follows the user's locale: numbers keep their C form.
    std::setlocale(LC_CTYPE, "");
    if (!::isatty(s.in_fd) || !::isatty(s.out_fd)) {
        throw std::runtime_error("standard input and output are not a terminal");
    }
    ::tcgetattr(s.in_fd, &restore_block.shell_modes);
    s.term = newterm(nullptr, stdout, stdin);
    if (s.term == nullptr) {
        const char* name = std::getenv("TERM");
        throw std::runtime_error(std::string("the terminal type '") + (name ? name : "") +
                                 "' is not known");
    }
    set_term(s.term);
    raw();
    noecho();
    nonl();
    // Raw mode would deliver Ctrl-C, Ctrl-\ and Ctrl-Z as keys that every screen ignores;
    // the terminal's signal keys are kept instead, so they end, quit and suspend the
    // program at any moment, as the same signals from outside do.
    if (termios modes{}; ::tcgetattr(s.in_fd, &modes) == 0) {
        modes.c_lflag |= ISIG;
        ::tcsetattr(s.in_fd, TCSANOW, &modes);
        def_prog_mode();
    }
    s.input = newpad(1, 1);
    keypad(s.input, TRUE);
    meta(s.input, TRUE);
    set_escdelay(25);
    // Arrow keys in both forms terminals send, whatever the terminfo entry says.
    const char* arrows[][2] = {
        {"\x1b[A", "\x1bOA"}, {"\x1b[B", "\x1bOB"}, {"\x1b[C", "\x1bOC"}, {"\x1b[D", "\x1bOD"}};
    const int arrow_codes[] = {KEY_UP, KEY_DOWN, KEY_RIGHT, KEY_LEFT};
    for (int i = 0; i < 4; ++i) {
        for (const char* seq : arrows[i]) {
            if (key_defined(seq) == 0) define_key(seq, arrow_codes[i]);
        }
    }
    // Curses takes the terminal (alternate screen, modes) and clears it once; from here on
    // the presenter writes every byte of the picture.
    refresh();

    TerminalCaps caps = TerminalCaps::from_terminfo();
    if (caps.cursor_address.empty()) {
        endwin();
        delscreen(s.term);
        throw std::runtime_error("the terminal cannot move its cursor");
    }
    s.before_endwin = caps.exit_attribute_mode + caps.cursor_normal + caps.keypad_local;
    s.before_endwin = caps.exit_alt_charset + s.before_endwin;
    std::string leave = s.before_endwin + caps.exit_ca_mode;
    if (caps.exit_ca_mode.empty())
        leave += TerminalCaps::param(caps.cursor_address, 24, 0) + "\r\n";
    restore_block.fd = s.out_fd;
    copy_into(restore_block.leave, restore_block.leave_length, leave);
    copy_into(restore_block.enter, restore_block.enter_length,
              caps.enter_ca_mode + caps.keypad_xmit);
    ::tcgetattr(s.in_fd, &restore_block.program_modes);

    s.presenter = std::make_unique<ScreenPresenter>(
        std::move(caps), locale_is_utf8() ? Charset::utf8 : Charset::ascii);
    s.update_size();

    std::size_t i = 0;
    for (int sig : termination_signals) install(sig, on_termination, &s.previous[i++]);
    for (int sig : crash_signals) install(sig, on_crash, &s.previous[i++]);
    install(SIGTSTP, on_stop, &s.previous[i++]);
    ::sigaction(SIGWINCH, nullptr, &s.previous_window_change);
    curses_on_window_change = s.previous_window_change;
    {
        struct sigaction action {};
        action.sa_handler = on_window_change;
        sigemptyset(&action.sa_mask);
        // As curses asked for its own handler: whether a wait ends at the change is its rule.
        action.sa_flags = s.previous_window_change.sa_flags & SA_RESTART;
        ::sigaction(SIGWINCH, &action, nullptr);
    }
    s.window_changes_seen = window_changes;
    static bool exit_hook = false;
    if (!exit_hook) {
        std::atexit(restore_at_exit);
        exit_hook = true;
    }
    previous_terminate = std::set_terminate(restore_then_terminate);
    restore_block.active = 1;
}

TerminalFrontEnd::~TerminalFrontEnd() {
    State& s = *state_;
    if (!s.suspended) {
        restore_block.active = 0;
        write_all(s.out_fd, s.before_endwin.data(), s.before_endwin.size());
        endwin();
    }
    std::size_t i = 0;
    for (int sig : termination_signals) ::sigaction(sig, &s.previous[i++], nullptr);
    for (int sig : crash_signals) ::sigaction(sig, &s.previous[i++], nullptr);
    ::sigaction(SIGTSTP, &s.previous[i++], nullptr);
    ::sigaction(SIGWINCH, &s.previous_window_change, nullptr);
    std::set_terminate(previous_terminate);
    delwin(s.input);
    delscreen(s.term);
}

void TerminalFrontEnd::present() {
    State& s = *state_;
    if (s.suspended) return;
    if (resumed_after_stop) {
        resumed_after_stop = 0;
        s.presenter->invalidate();
        s.update_size();
    }
    s.notice_window_change();
    s.screen->settle();
    std::string bytes = s.presenter->present(*s.screen);
    write_all(s.out_fd, bytes.data(), bytes.size());
}

Key TerminalFrontEnd::wait_key() {
    State& s = *state_;
    int failures = 0;
    for (;;) {
        present();
        run_after_first_screen();
        wtimeout(s.input, -1);
        wint_t code = 0;
        errno = 0;
        int rc = wget_wch(s.input, &code);
        if (rc == ERR) {
            // A signal ended the wait (a stop and continue); anything else repeated means
            // the terminal is gone, and waiting on would only spin.
            if (errno == EINTR) continue;
            if (++failures >= 3) s.terminal_lost();
            continue;
        }
        failures = 0;
        if (rc == KEY_CODE_YES && code == KEY_RESIZE) {
            s.presenter->invalidate();
            s.update_size();
            continue;
        }
        // While the terminal is too small to show the screen, keys would act unseen; the
        // notice on the terminal says they are not taken.
        if (!s.presenter->fits()) continue;
        Key key = translate_key(rc == KEY_CODE_YES, static_cast<std::uint32_t>(code));
        if (!key.is_none()) return key;
    }
}

Key TerminalFrontEnd::read_key_now() {
    State& s = *state_;
    present();
    wtimeout(s.input, 0);
    for (;;) {
        wint_t code = 0;
        int rc = wget_wch(s.input, &code);
        if (rc == ERR) return Key{};
        if (rc == KEY_CODE_YES && code == KEY_RESIZE) {
            s.presenter->invalidate();
            s.update_size();
            present();
            continue;
        }
        if (!s.presenter->fits()) continue;
        Key key = translate_key(rc == KEY_CODE_YES, static_cast<std::uint32_t>(code));
        if (!key.is_none()) return key;
    }
}

void TerminalFrontEnd::flush() {
    flushinp();
}

void TerminalFrontEnd::pause(int milliseconds) {
    present();
    if (milliseconds <= 0) return;
    if (milliseconds > 1000) milliseconds = 1000;
    timespec left{0, static_cast<long>(milliseconds) * 1000000L};
    while (::nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
}

void TerminalFrontEnd::suspend() {
    State& s = *state_;
    if (s.suspended) return;
    restore_block.active = 0;
    write_all(s.out_fd, s.before_endwin.data(), s.before_endwin.size());
    endwin();
    s.suspended = true;
}

void TerminalFrontEnd::resume() {
    State& s = *state_;
    if (!s.suspended) return;
    s.suspended = false;
    refresh();  // curses takes the terminal again and clears it
    const TerminalCaps& caps = s.presenter->caps();
    write_all(s.out_fd, caps.keypad_xmit.data(), caps.keypad_xmit.size());
    restore_block.active = 1;
    s.presenter->invalidate();
    s.update_size();
    present();
}

}  // namespace quirva
