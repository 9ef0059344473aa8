/*
 * Sets up what a test runs the program in, and drives it in two ways. Inside the test process, a
 * Harness fills its own directory with standard files, start() builds a Program over scripted keys
 * and a printer port, and run() lets it go until it returns or the keys give out. run_quirva()
 * instead forks the built binary and gathers its exit status and output through temporary files.
 * The directory classes undo their work in their destructors, so a ReadOnlyDirectory must be
 * declared after the TempDir it covers and so go first.
 */
#include "tests/test_support.hpp"

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include <fstream>
#include <iterator>
#include <stdexcept>

#include "core/document.hpp"
#include "platform/error.hpp"
#include "platform/headless/screen_dump.hpp"

namespace quirva {

std::ostream& operator<<(std::ostream& out, DocumentKind kind) {
    return out << "kind " << kind_code(kind);
}

// A scoped enum has no stream output of its own, hence the cast to its number.
std::ostream& operator<<(std::ostream& out, AddressSource source) {
    return out << "address source " << static_cast<int>(source);
}

}  // namespace quirva

namespace quirva::testing {

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "quirva-test-XXXXXX").string();
    // mkdtemp replaces the six X's in the string's own buffer, so pattern holds the real name
    // afterwards.
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempDir::~TempDir() {
    std::error_code ec;
    // A directory without owner write and search permission could not be emptied. Errors go to ec
    // because a destructor must not throw.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(path_, ec);
}

// Permission bits do not stop a superuser from writing, so only other users get the chmod; root
// gets a mount.
ReadOnlyDirectory::ReadOnlyDirectory(std::filesystem::path path) : path_(std::move(path)) {
    if (::geteuid() != 0) {
        ok_ = ::chmod(path_.c_str(), 0555) == 0;
        return;
    }
    if (::mount(path_.c_str(), path_.c_str(), nullptr, MS_BIND, nullptr) != 0) return;
    // Set before the remount, so that the destructor detaches the bind mount even when making it
    // read-only fails.
    mounted_ = true;
    // The first bind mount ignores MS_RDONLY; it takes this second call to apply it.
    ok_ = ::mount(nullptr, path_.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0;
}

ReadOnlyDirectory::~ReadOnlyDirectory() {
    // Unmounting comes before the chmod, which would fail on a read-only mount.
    if (mounted_) ::umount2(path_.c_str(), MNT_DETACH);
    ::chmod(path_.c_str(), 0755);
}

void TempDir::write(const std::string& name, const std::string& content) const {
    std::ofstream out(path_ / name, std::ios::binary);
    out << content;
}

// A file that cannot be opened reads as an empty string; use exists() to tell the two apart.
std::string TempDir::read(const std::string& name) const {
    std::ifstream in(path_ / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

bool TempDir::exists(const std::string& name) const {
    return std::filesystem::exists(path_ / name);
}

std::vector<std::string> standard_setup_values() {
    return {"ACME SUPPLY",
            "1 MAIN ST",
            "SPRINGFIELD, IL 62701",
            "",
            ".06",
            "Y",
            "",
            "NET 30",
            "2/14/91",
            "5",
            "1001",
            "N",
            "Y",
            "1",
            "2",
            "6",
            "1",
            "30"};
}

// One quoted value to a line, ended by CR LF. Quotes inside a value are not escaped.
std::string setup_file_text(const std::vector<std::string>& values) {
    std::string text;
    for (const auto& v : values) text += "\"" + v + "\"\r\n";
    return text;
}

std::string standard_setup_text() {
    return setup_file_text(standard_setup_values());
}

std::string setup_text_with(const std::map<int, std::string>& changes) {
    std::vector<std::string> values = standard_setup_values();
    for (const auto& [position, value] : changes) {
        // Positions count from 1: {5, ".07"} changes index 4, the ".06". Position 0 or 19 makes
        // at() throw.
        values.at(static_cast<std::size_t>(position - 1)) = value;
    }
    return setup_file_text(values);
}

void write_standard_files(const TempDir& dir) {
    dir.write("INST.DAT", "14,7,15,4,15,1,11,1\r\n");
    dir.write("SETUP2.DAT", standard_setup_text());
}

Harness::Harness() {
    write_standard_files(dir);
}

Program& Harness::start(const std::string& script) {
    keys = std::make_unique<ScriptedKeys>(script);
    port = std::make_unique<SimulatedPort>((dir.path() / "PRINTER.OUT").string());
    // The simulated port is created even when an override takes its place, since run() ends its
    // job in either case.
    PrinterPort& printer = port_override ? *port_override : *port;
    program = std::make_unique<Program>(
        Services{screen, *keys, printer, DataDirectory(dir.path()), clock, launcher});
    return *program;
}

void Harness::run(const std::string& script, Next first) {
    start(script);
    keys_ran_out = false;
    try {
        status = run_program(*program, first);
    } catch (const EndOfInput&) {
        keys_ran_out = true;
    }
    // Reached both when the program returns and when the keys run out; any other exception passes
    // through and skips it.
    port->end_job();
}

std::string Harness::row(int r) const {
    return screen_row_utf8(screen, r);
}

std::string Harness::text_at(int r, int c, int n) const {
    // Columns count from 1, so c = 1 starts at offset 0. A run past the end of the row is cut
    // short.
    return screen.row_text(r).substr(static_cast<std::size_t>(c - 1), static_cast<std::size_t>(n));
}

std::string Harness::printed() const {
    return dir.read("PRINTER.OUT");
}

std::string Harness::dump() const {
    return screen_dump(screen);
}

// Takes at most two steps: the message question if next is there, then the address panel if that
// is where it led. Any other place is returned undispatched.
Next through_address_panel(Program& program, Next next) {
    if (next == Next::change_message) next = dispatch(program, next);
    return next == Next::address_panel_then_menu ? dispatch(program, next) : next;
}

namespace {

std::string read_all_of(int fd) {
    std::string text;
    char buffer[4096];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        // A signal may interrupt read() before any data arrives, which is not the end of the file.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return text;
        text.append(buffer, static_cast<std::size_t>(n));
    }
}

}  // namespace

// Files stand in for pipes, so a large input or output cannot block parent and child on each
// other. There is no time limit: a program that hangs hangs the test.
CommandResult run_quirva(const std::vector<std::string>& args, const std::string& input,
                         const std::string& stdout_path) {
    const char* binary = std::getenv("QUIRVA_BINARY");
    std::string program = binary ? binary : QUIRVA_BINARY;
    // The name comes from the process id, so calls in one process reuse the same files and must
    // not overlap.
    std::filesystem::path out_file = std::filesystem::temp_directory_path() /
                                     ("quirva-run-" + std::to_string(::getpid()) + ".out");
    std::filesystem::path err_file = out_file;
    err_file += ".err";
    std::filesystem::path in_file = out_file;
    in_file += ".in";
    {
        int fd = ::open(in_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fd >= 0) {
            (void)!::write(fd, input.data(), input.size());
            ::close(fd);
        }
    }
    pid_t pid = ::fork();
    if (pid == 0) {
        int in = ::open(in_file.c_str(), O_RDONLY);
        std::string out_path = stdout_path.empty() ? out_file.string() : stdout_path;
        int out = ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        int err = ::open(err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // 126 means the redirection failed, and 127 below that execv did. _exit keeps the child
        // from running the test process's exit handlers or flushing its buffers.
        if (in < 0 || out < 0 || err < 0) ::_exit(126);
        ::dup2(in, 0);
        ::dup2(out, 1);
        ::dup2(err, 2);
        std::vector<char*> argv;
        argv.push_back(program.data());
        // argv needs writable char pointers, so it points into these copies, which stay alive
        // until execv.
        std::vector<std::string> copies(args);
        for (std::string& a : copies) argv.push_back(a.data());
        argv.push_back(nullptr);
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    CommandResult result;
    int status = 0;
    if (pid > 0 && ::waitpid(pid, &status, 0) == pid) {
        // A program killed by SIGKILL, signal 9, gives 137. If fork or waitpid fails, status stays
        // -1.
        result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    auto slurp = [](const std::filesystem::path& path) {
        int fd = ::open(path.c_str(), O_RDONLY);
        if (fd < 0) return std::string();
        std::string text = read_all_of(fd);
        ::close(fd);
        return text;
    };
    // With a stdout_path, out stays empty and the caller reads that file, which is not removed
    // here.
    if (stdout_path.empty()) result.out = slurp(out_file);
    result.err = slurp(err_file);
    std::error_code ec;
    std::filesystem::remove(out_file, ec);
    std::filesystem::remove(err_file, ec);
    std::filesystem::remove(in_file, ec);
    return result;
}

}  // namespace quirva::testing
