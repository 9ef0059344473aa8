#include "platform/printers/heavy_ports.hpp"

#include <dlfcn.h>

#include <filesystem>
#include <stdexcept>
#include <vector>

namespace quirva {

namespace {

HeavyPortMaker& linked_maker() {
    static HeavyPortMaker maker = nullptr;
    return maker;
}

// The module's entry point, looked up by this name.
using ModuleEntry = PrinterPort* (*)(const char* kind, const char* where, std::string* error);

// The module is looked for only beside the program (the build tree) and in the program's
// own library folder (../lib/quirva after installation): never on a path that a setting
// or the environment could point elsewhere.
std::vector<std::filesystem::path> module_places() {
    std::error_code ec;
    std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return {};
    std::filesystem::path dir = program.parent_path();
    return {dir / "quirva-ports.so", dir.parent_path() / "lib" / "quirva" / "quirva-ports.so",
            dir.parent_path() / "lib" / "x86_64-linux-gnu" / "quirva" / "quirva-ports.so"};
}

ModuleEntry load_module() {
    static ModuleEntry entry = nullptr;
    static std::string failure;
    if (entry != nullptr) return entry;
    std::string tried;
    for (const auto& place : module_places()) {
        void* handle = ::dlopen(place.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr) {
            tried += "\n  " + place.string() + ": " + ::dlerror();
            continue;
        }
        entry = reinterpret_cast<ModuleEntry>(::dlsym(handle, "quirva_make_heavy_port"));
        if (entry != nullptr) return entry;
        tried += "\n  " + place.string() + ": no entry point";
    }
    throw std::invalid_argument(
        "the lp: and pdf: printers need quirva-ports.so, which was not "
        "found with the program:" +
        tried);
}

}  // namespace

void register_heavy_port_maker(HeavyPortMaker maker) {
    linked_maker() = maker;
}

std::unique_ptr<PrinterPort> make_heavy_port(const std::string& kind, const std::string& where) {
    if (linked_maker() != nullptr) return linked_maker()(kind, where);
    ModuleEntry entry = load_module();
    std::string error;
    PrinterPort* port = entry(kind.c_str(), where.c_str(), &error);
    if (port == nullptr) throw std::invalid_argument(error);
    return std::unique_ptr<PrinterPort>(port);
}

}  // namespace quirva
