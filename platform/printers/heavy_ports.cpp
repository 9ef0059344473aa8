#include "platform/printers/heavy_ports.hpp"

#include <dlfcn.h>

#include <filesystem>
#include <stdexcept>
#include <vector>

#include "platform/error.hpp"
#include "platform/printers/heavy_port_abi.h"

namespace quirva {

namespace {

HeavyPortMaker& linked_maker() {
    static HeavyPortMaker maker = nullptr;
    return maker;
}

// The module's own search places are only beside the program (the build tree) and in the
// program's own library folder (../lib/quirva after installation): never a path that a
// setting or the environment could point elsewhere.
std::vector<std::filesystem::path> module_places() {
    std::error_code ec;
    std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return {};
    std::filesystem::path dir = program.parent_path();
    return {dir / "quirva-ports.so", dir.parent_path() / "lib" / "quirva" / "quirva-ports.so"};
}

const quirva_port_module_v3& load_module() {
    static const quirva_port_module_v3* module = nullptr;
    if (module != nullptr) return *module;
    std::string tried;
    for (const auto& place : module_places()) {
        void* handle = ::dlopen(place.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr) {
            tried += "\n  " + place.string() + ": " + ::dlerror();
            continue;
        }
        module =
            static_cast<const quirva_port_module_v3*>(::dlsym(handle, QUIRVA_PORT_MODULE_SYMBOL));
        if (module != nullptr) return *module;
        tried += "\n  " + place.string() + ": not a ports module of this program";
    }
    throw std::invalid_argument(
        "the lp: and pdf: printers need quirva-ports.so, which was not found with the "
        "program:" +
        tried);
}

// A port of the module, seen from the program: its failures become BasicError here.
class ModulePort : public PrinterPort {
public:
    ModulePort(const quirva_port_module_v3& module, quirva_module_port* port, std::string kind,
               std::string name)
        : module_(module), port_(port), pdf_(kind == "pdf"), name_(std::move(name)) {}
    ~ModulePort() override {
        char detail[512];
        module_.end_job(port_, detail, sizeof detail);
        module_.close(port_);
    }
    void send(std::uint8_t byte) override {
        char c = static_cast<char>(byte);
        send_bytes(std::string_view(&c, 1));
    }
    void send_bytes(std::string_view bytes) override {
        char detail[512];
        int number = module_.send(port_, bytes.data(), bytes.size(), detail, sizeof detail);
        if (number != 0) fail(number, detail);
        if (!bytes.empty()) job_pending_ = true;
    }
    // The job reaches the printer (the PDF file, the CUPS queue) only here.
    void end_job() override {
        char detail[512];
        HandOver hand_over(job_pending_ ? delivery_watch() : nullptr);
        job_pending_ = false;
        int number = module_.end_job(port_, detail, sizeof detail);
        // A failed PDF leaves no file; a failed CUPS job may have been partly queued.
        if (number == 0 || !pdf_) hand_over.taken();
        if (number != 0) fail(number, detail);
    }
    void abandon_job() override {
        job_pending_ = false;
        module_.abandon_job(port_);
    }
    bool reports_delivery() const override { return true; }
    void name_job(std::string_view name) override {
        module_.name_job(port_, name.data(), name.size());
    }
    void continue_job() override { module_.continue_job(port_); }
    void add_typeset_page(const TypesetPage& page) override {
        std::string text = encode_typeset_page(page);
        module_.add_typeset_page(port_, text.data(), text.size());
    }
    bool takes_typeset_pages() const override { return module_.takes_typeset_pages(port_) != 0; }
    std::string describe() const override { return name_; }
    std::string destination() const override {
        char text[512] = {};
        module_.destination(port_, text, sizeof text);
        return text;
    }

private:
    [[noreturn]] void fail(int number, const char* detail) {
        char message[512] = {};
        char file[512] = {};
        module_.last_failure(port_, message, sizeof message, file, sizeof file);
        BasicError error{number, detail, file};
        error.message = message;
        throw error;
    }
    const quirva_port_module_v3& module_;
    quirva_module_port* port_;
    bool pdf_;
    bool job_pending_ = false;
    std::string name_;
};

}  // namespace

void register_heavy_port_maker(HeavyPortMaker maker) {
    linked_maker() = maker;
}

std::unique_ptr<PrinterPort> make_heavy_port_from_module(const std::string& kind,
                                                         const std::string& where) {
    const quirva_port_module_v3& module = load_module();
    char detail[512] = {};
    quirva_module_port* port = module.open(kind.c_str(), where.c_str(), detail, sizeof detail);
    if (port == nullptr) throw std::invalid_argument(detail);
    return std::make_unique<ModulePort>(module, port, kind, kind + ":" + where);
}

std::unique_ptr<PrinterPort> make_heavy_port(const std::string& kind, const std::string& where) {
    if (linked_maker() != nullptr) return linked_maker()(kind, where);
    return make_heavy_port_from_module(kind, where);
}

}  // namespace quirva
