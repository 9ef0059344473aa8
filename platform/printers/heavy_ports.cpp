/*
 * Makes lp: and pdf: ports whose work is done by a shared library, reached through a table of C
 * functions. make_heavy_port uses a maker linked into the program if one was registered; otherwise
 * it checks the address, sees that the library file is there and returns a DeferredModulePort.
 * That wrapper loads the library when the first bytes or described page arrive, then replays the
 * job name and continuation it had kept. Behind it, ModulePort passes calls over the C boundary
 * and turns returned error numbers into BasicError.
 */
#include "platform/printers/heavy_ports.hpp"

#include <dlfcn.h>

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <vector>

#include "platform/error.hpp"
#include "platform/printers/heavy_port_abi.h"
#include "platform/printers/port_options.hpp"

namespace quirva {

namespace {

// A static inside the function is ready whenever the function is called, so a maker can be
// registered from another file's static initializer, whatever order those run in. Null means that
// no maker is linked in.
HeavyPortMaker& linked_maker() {
    static HeavyPortMaker maker = nullptr;
    return maker;
}

// The module's own search places are only beside the program (the build tree) and in the
// program's own library folder (../lib/quirva after installation): never a path that a
// setting or the environment could point elsewhere.
std::vector<std::filesystem::path> module_places() {
    std::error_code ec;
    // /proc/self/exe is the kernel's link to the running program, so the places do not depend on
    // the working directory. For /opt/q/bin/prog they are /opt/q/bin/quirva-ports.so, then
    // /opt/q/lib/quirva/quirva-ports.so.
    std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return {};
    std::filesystem::path dir = program.parent_path();
    return {dir / "quirva-ports.so", dir.parent_path() / "lib" / "quirva" / "quirva-ports.so"};
}

const quirva_port_module_v3& load_module() {
    // Set only once the table is found, so a failed load is tried again at the next call, while a
    // good one is kept for the rest of the run.
    static const quirva_port_module_v3* module = nullptr;
    if (module != nullptr) return *module;
    std::string tried;
    for (const auto& place : module_places()) {
        // RTLD_NOW resolves the module's symbols here, so a missing library shows up as a null
        // handle with a reason rather than during a later call.
        void* handle = ::dlopen(place.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr) {
            tried += "\n  " + place.string() + ": " + ::dlerror();
            continue;
        }
        // The symbol is the table itself, not a function that returns it. The handle of the module
        // in use stays open, because the static keeps pointing into it.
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
    // end_job comes first because close gives up the port. Its error number is dropped: an
    // exception leaving a destructor would end the program.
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
        // Reached only when the send succeeded, and an empty send does not count, so job_pending_
        // means that the module has taken bytes of the current job.
        if (!bytes.empty()) job_pending_ = true;
    }
    // The job reaches the printer (the PDF file, the CUPS queue) only here.
    void end_job() override {
        char detail[512];
        // An end_job with no bytes pending gets a null watch. hand_over lives until the method is
        // left, so it spans both the module's call and the throw in fail.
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
        // The page has to cross as encoded text. `text` is gone when this method returns, so the
        // module must take what it needs during the call.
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
    // Asks for the operator's sentence and the file right after the failing call, because the port
    // keeps them for its last failure alone.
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

// Looks for the file without loading it, so a file that is there but cannot be loaded passes here
// and is reported at the port's first use.
bool module_found() {
    std::error_code ec;
    for (const auto& place : module_places()) {
        if (std::filesystem::is_regular_file(place, ec)) return true;
    }
    return false;
}

// An lp: or pdf: port of the module, made at its first use. What is asked of it before then
// (a job's name, that it continues) is kept and handed on when the port is made.
class DeferredModulePort : public PrinterPort {
public:
    DeferredModulePort(std::string kind, std::string where, bool typeset)
        : kind_(std::move(kind)), where_(std::move(where)), typeset_(typeset) {}
    void send(std::uint8_t byte) override { port().send(byte); }
    void send_bytes(std::string_view bytes) override { port().send_bytes(bytes); }
    // Ending a job on an unused port does not load the module. The kept name and continuation are
    // dropped, or they would attach to the next job.
    void end_job() override {
        if (port_) {
            port().end_job();
        } else {
            job_name_.reset();  // a job that sent nothing: nothing to deliver
            continues_ = false;
        }
    }
    void abandon_job() override {
        if (port_) {
            port().abandon_job();
        } else {
            job_name_.reset();
            continues_ = false;
        }
    }
    void name_job(std::string_view name) override {
        if (port_) {
            port().name_job(name);
        } else {
            job_name_ = std::string(name);
        }
    }
    void continue_job() override {
        if (port_) {
            port().continue_job();
        } else {
            continues_ = true;
        }
    }
    void add_typeset_page(const TypesetPage& page) override { port().add_typeset_page(page); }
    bool takes_typeset_pages() const override {
        // Answered from the address until the port exists, so asking about the style does not load
        // the module.
        return port_ ? port_->takes_typeset_pages() : typeset_;
    }
    bool reports_delivery() const override { return true; }
    std::string describe() const override { return kind_ + ":" + where_; }
    std::string destination() const override {
        if (!port_) {
            return kind_ == "pdf" ? "PDF folder " + split_port_target(where_, {"paper"}).where
                                  : describe();
        }
        return port_->destination();
    }

private:
    // Gives the real port, making it on the first call. If making it throws, port_ stays null and
    // the kept name and continuation remain, so the next call tries again.
    PrinterPort& port() {
        if (!port_) {
            try {
                port_ = make_heavy_port_from_module(kind_, where_);
            } catch (const std::invalid_argument& e) {
                // The address passed its check before this object was made, so what fails here is
                // the load or the module's own refusal. Printing has begun by now, and ModulePort
                // reports its failures as BasicError too.
                throw BasicError{error_number::device_io_error, e.what()};
            }
            if (job_name_) port_->name_job(*job_name_);
            if (continues_) port_->continue_job();
            job_name_.reset();
            continues_ = false;
        }
        // Repeated at each access because ModulePort::end_job reads the watch from its own object,
        // and the one set on this wrapper may differ from the one passed before.
        port_->set_delivery_watch(delivery_watch());
        return *port_;
    }

    std::string kind_;
    std::string where_;
    bool typeset_;  // the style the address asks for draws described pages
    std::unique_ptr<PrinterPort> port_;
    std::optional<std::string> job_name_;
    bool continues_ = false;
};

}  // namespace

namespace {

// The case of the paper's name does not matter: A4 becomes a4 and passes, legal is refused, and
// the message quotes the value as it was given. Without the option nothing is checked.
void check_paper(const PortTarget& target) {
    auto it = target.options.find("paper");
    if (it == target.options.end()) return;
    std::string value;
    for (char c : it->second) value += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    if (value != "a4" && value != "letter") {
        throw std::invalid_argument("paper must be a4 or letter, not '" + it->second + "'");
    }
}

// Whether the style is typeset; raises for a style that is neither.
bool check_style(const PortTarget& target) {
    auto it = target.options.find("style");
    if (it == target.options.end() || it->second == "faithful") return false;
    if (it->second == "typeset") return true;
    throw std::invalid_argument("style must be faithful or typeset, not '" + it->second + "'");
}

}  // namespace

// The rules of make_directly (heavy/heavy_ports_direct.cpp), in its order, without making a
// port: the module's own maker passes the same gate first.
void check_heavy_port_address(const std::string& kind, const std::string& where) {
    if (kind == "lp") {
        PortTarget target = split_port_target(where, {"timeout", "format", "style", "paper"});
        auto format = target.options.find("format");
        if (format != target.options.end() && format->second != "raw" && format->second != "text" &&
            format->second != "pdf") {
            throw std::invalid_argument("format must be raw, text or pdf, not '" + format->second +
                                        "'");
        }
        if (QUIRVA_PDF_PRINTING) {
            bool typeset = check_style(target);
            check_paper(target);
            // style=typeset without a format passes; with format=raw or format=text it is refused.
            if (typeset && format != target.options.end() && format->second != "pdf") {
                throw std::invalid_argument("style=typeset goes with format=pdf (a PDF job)");
            }
        } else if (target.options.count("style") || target.options.count("paper") ||
                   (format != target.options.end() && format->second == "pdf")) {
            throw std::invalid_argument("this build makes no PDF: lp: takes format=raw or text");
        }
        port_timeout(target);
        return;
    }
    if (kind == "pdf") {
        PortTarget target = split_port_target(where, {"paper", "style"});
        if (target.where.empty()) {
            throw std::invalid_argument("pdf: needs a directory, such as pdf:/home/me/invoices");
        }
        check_paper(target);
        check_style(target);
        return;
    }
    throw std::invalid_argument("unknown printer kind '" + kind + "'");
}

void register_heavy_port_maker(HeavyPortMaker maker) {
    linked_maker() = maker;
}

std::unique_ptr<PrinterPort> make_heavy_port_from_module(const std::string& kind,
                                                         const std::string& where) {
    const quirva_port_module_v3& module = load_module();
    char detail[512] = {};
    // A null port means the module refused the address, with the reason in `detail`. This function
    // does not call check_heavy_port_address itself.
    quirva_module_port* port = module.open(kind.c_str(), where.c_str(), detail, sizeof detail);
    if (port == nullptr) throw std::invalid_argument(detail);
    return std::make_unique<ModulePort>(module, port, kind, kind + ":" + where);
}

std::unique_ptr<PrinterPort> make_heavy_port(const std::string& kind, const std::string& where) {
    if (linked_maker() != nullptr) return linked_maker()(kind, where);
    check_heavy_port_address(kind, where);
    if (!module_found()) {
        // The same words as a failed load, naming the places looked in.
        std::string tried;
        for (const auto& place : module_places()) tried += "\n  " + place.string() + ": not found";
        throw std::invalid_argument(
            "the lp: and pdf: printers need quirva-ports.so, which was not found with the "
            "program:" +
            tried);
    }
    // Split again with the option lists that check_heavy_port_address used, so an address that got
    // this far passes here too.
    PortTarget target = split_port_target(
        where, kind == "lp" ? std::vector<std::string>{"timeout", "format", "style", "paper"}
                            : std::vector<std::string>{"paper", "style"});
    bool typeset = QUIRVA_PDF_PRINTING && check_style(target);
    return std::make_unique<DeferredModulePort>(kind, where, typeset);
}

}  // namespace quirva
