/*
 * Chooses between a scripted run and the terminal, and runs the same `body` in either. Both paths
 * build a key source and a launcher, bundle them as a FrontEnd and return body's status unless
 * something fails around it. The scripted path reads its keys completely before body starts and
 * writes the screen after it ends.
 */
#include "platform/front_end.hpp"

#include <unistd.h>

#include <memory>
#include <stdexcept>

#include "platform/console.hpp"
#include "platform/error.hpp"
#include "platform/files.hpp"
#include "platform/first_screen.hpp"
#include "platform/headless/key_script.hpp"
#include "platform/headless/screen_dump.hpp"
#include "platform/terminal/terminal.hpp"

namespace quirva {

namespace {

// Returns 2 so that callers can report and leave in one statement.
int usage_failure(const FrontEndChoice& choice, const std::string& message) {
    standard_error() << choice.program_name << ": " << message << "\nTry '" << choice.program_name
                     << " --help'.\n";
    return 2;
}

int run_headless(const FrontEndChoice& choice, Screen& screen,
                 const std::function<int(FrontEnd&)>& body) {
    // A scripted run has no first screen to hurry: what waits for it is done at once.
    run_after_first_screen();
    std::string script;
    if (*choice.keys == "-") {
        script = read_standard_input();
    } else {
        try {
            script = read_file(*choice.keys);
        } catch (const BasicError&) {
            return usage_failure(choice, "cannot read key script '" + *choice.keys + "'");
        }
    }
    std::unique_ptr<ScriptedKeys> keys;
    try {
        keys = std::make_unique<ScriptedKeys>(script);
    } catch (const std::invalid_argument& e) {
        return usage_failure(choice, e.what());
    }
    RecordingLauncher launcher;
    FrontEnd front_end{*keys, launcher};
    // Stays 0 when the keys run out: EndOfInput leaves `body` before it returns a status, and the
    // screen is still written.
    int status = 0;
    try {
        status = body(front_end);
    } catch (const EndOfInput&) {
    }
    screen.settle();
    std::string dump = screen_dump(screen);
    if (!choice.screen_out) {
        // Flushed before the stream is tested, since a full disk or closed pipe may show only when
        // the buffer is written.
        standard_output() << dump << std::flush;
        if (!standard_output()) {
            standard_error() << choice.program_name
                             << ": cannot write the screen to standard output\n";
            return 1;
        }
    } else if (!write_file(*choice.screen_out, dump)) {
        standard_error() << choice.program_name << ": cannot write the screen to "
                         << *choice.screen_out << "\n";
        return 1;
    }
    return status;
}

int run_in_terminal(const FrontEndChoice& choice, Screen& screen,
                    const std::function<int(FrontEnd&)>& body) {
    // Both ends must be a terminal, so redirecting either one is refused before the screen is
    // touched.
    if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
        standard_error() << choice.program_name
                         << ": needs a terminal (or --keys FILE for a scripted run).\n";
        return 2;
    }
    std::unique_ptr<TerminalFrontEnd> terminal;
    try {
        terminal = std::make_unique<TerminalFrontEnd>(screen);
    } catch (const std::runtime_error& e) {
        standard_error() << choice.program_name << ": cannot use this terminal: " << e.what()
                         << "\n";
        return 2;
    }
    ExecLauncher launcher;
    // The hooks refer to `terminal`, which is declared before the launcher and so outlives it. A
    // program that fails to start gets the terminal back through `resume`.
    launcher.before_exec = [&] { terminal->suspend(); };
    launcher.after_failure = [&] { terminal->resume(); };
    FrontEnd front_end{*terminal, launcher};
    return body(front_end);  // the terminal is given back as it goes
}

}  // namespace

int run_front_end(const FrontEndChoice& choice, Screen& screen,
                  const std::function<int(FrontEnd&)>& body) {
    return choice.keys ? run_headless(choice, screen, body) : run_in_terminal(choice, screen, body);
}

}  // namespace quirva
