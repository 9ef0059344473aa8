#include "tests/test_support.hpp"

#include <unistd.h>

#include <fstream>
#include <iterator>
#include <stdexcept>

#include "platform/error.hpp"
#include "platform/headless/screen_dump.hpp"

namespace quirva::testing {

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "quirva-test-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempDir::~TempDir() {
    std::error_code ec;
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(path_, ec);
}

void TempDir::write(const std::string& name, const std::string& content) const {
    std::ofstream out(path_ / name, std::ios::binary);
    out << content;
}

std::string TempDir::read(const std::string& name) const {
    std::ifstream in(path_ / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

bool TempDir::exists(const std::string& name) const {
    return std::filesystem::exists(path_ / name);
}

std::vector<std::string> standard_setup_values() {
    return {"ACME SUPPLY", "1 MAIN ST", "SPRINGFIELD, IL 62701", "", ".06", "Y", "", "NET 30",
            "2/14/91",     "5",         "1001",                  "N", "Y",   "1", "2", "6",
            "1",           "30"};
}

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
    port->end_job();
}

std::string Harness::row(int r) const {
    return screen_row_utf8(screen, r);
}

std::string Harness::text_at(int r, int c, int n) const {
    return screen.row_text(r).substr(static_cast<std::size_t>(c - 1), static_cast<std::size_t>(n));
}

std::string Harness::printed() const {
    return dir.read("PRINTER.OUT");
}

std::string Harness::dump() const {
    return screen_dump(screen);
}

Next through_address_panel(Program& program, Next next) {
    if (next == Next::change_message) next = dispatch(program, next);
    return next == Next::address_panel_then_menu ? dispatch(program, next) : next;
}

}  // namespace quirva::testing
