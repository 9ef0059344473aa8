#pragma once
// A program in a temporary data directory, driven by scripted keys, printing to a simulated
// printer, on a fixed date.
#include <filesystem>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "app/driver.hpp"
#include "core/program.hpp"
#include "platform/error.hpp"
#include "platform/headless/key_script.hpp"
#include "platform/printers/file_port.hpp"

namespace quirva {

// Kinds and address sources print as their codes in test messages (declared here so that
// a change of the document does not rebuild every test).
enum class DocumentKind;
enum class AddressSource;
std::ostream& operator<<(std::ostream& out, DocumentKind kind);
std::ostream& operator<<(std::ostream& out, AddressSource source);

}  // namespace quirva

namespace quirva::testing {

// The number of a BasicError raised by `action`, or 0 when none is raised.
template <typename Action>
int error_of(Action&& action, std::string* detail = nullptr) {
    try {
        action();
    } catch (const BasicError& e) {
        if (detail) *detail = e.detail;
        return e.number;
    }
    return 0;
}

// A fresh temporary directory, removed when the object goes.
class TempDir {
public:
    TempDir();
    ~TempDir();
    const std::filesystem::path& path() const { return path_; }
    void write(const std::string& name, const std::string& content) const;
    std::string read(const std::string& name) const;
    bool exists(const std::string& name) const;

private:
    std::filesystem::path path_;
};

// Makes a directory read-only for as long as the object lives, also for a superuser (a
// read-only bind mount of the directory on itself). ok() is false when that cannot be done.
class ReadOnlyDirectory {
public:
    explicit ReadOnlyDirectory(std::filesystem::path path);
    ~ReadOnlyDirectory();
    ReadOnlyDirectory(const ReadOnlyDirectory&) = delete;
    ReadOnlyDirectory& operator=(const ReadOnlyDirectory&) = delete;
    bool ok() const { return ok_; }

private:
    std::filesystem::path path_;
    bool ok_ = false;
    bool mounted_ = false;
};

// Standard files: INST.DAT with colours 14,7,15,4,15,1,11,1 and a SETUP2.DAT. Every test
// starts from this one SETUP2.DAT.
void write_standard_files(const TempDir& dir);
std::vector<std::string> standard_setup_values();  // the 18 values, in file order
std::string setup_file_text(const std::vector<std::string>& values);
std::string standard_setup_text();
// The standard SETUP2.DAT with some values (by position, 1 to 18) replaced.
std::string setup_text_with(const std::map<int, std::string>& changes);

// A screen that leads to the address panel (directly, or after the message question of
// "   New Address  ") is followed through it, to the place the
// panel's ship-to question leads to (the address menu, or the main menu when the document
// was abandoned there).
Next through_address_panel(Program& program, Next next);

// The program binary run as a user runs it: no shell, the given arguments, `input` on its
// standard input; standard output goes to `stdout_path` when one is given.
struct CommandResult {
    int status = -1;  // the exit status, or 128 + the signal that ended it
    std::string out;
    std::string err;
};
CommandResult run_quirva(const std::vector<std::string>& args, const std::string& input = "",
                         const std::string& stdout_path = "");

class Harness {
public:
    Harness();  // a TempDir with the standard files
    TempDir dir;
    Screen screen;
    FixedClock clock{"02-14-1991"};
    RecordingLauncher launcher;
    std::unique_ptr<ScriptedKeys> keys;
    std::unique_ptr<SimulatedPort> port;
    // When set, the program prints here instead of to the simulated printer.
    PrinterPort* port_override = nullptr;
    std::unique_ptr<Program> program;

    // A new Program reading keys from `script`. Call before run() or before driving
    // routines directly.
    Program& start(const std::string& script);
    // start(script), then run from `first` until the keys run out or the program ends.
    // Returns the place where it stopped (quit when it ended by itself).
    void run(const std::string& script, Next first = Next::opening_screen);
    // Runs from start-up; the run ends when the keys run out. Returns run_program's status,
    // or -1 when the keys ran out.
    int status = 0;
    bool keys_ran_out = false;

    std::string row(int r) const;  // UTF-8 text of screen row r
    std::string row_cp437(int r) const { return screen.row_text(r); }
    std::string text_at(int r, int c, int n) const;  // CP437 bytes
    std::uint8_t attr_at(int r, int c) const { return screen.cell(r, c).attr; }
    std::string printed() const;  // everything the printer received
    std::string dump() const;
};

}  // namespace quirva::testing
