// The lp: and pdf: ports, made directly. Built into quirva-ports.so and into the tests.
#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "platform/error.hpp"
#include "platform/printers/heavy_port_abi.h"

#if QUIRVA_CUPS_PRINTING
#include "platform/printers/heavy/cups_port.hpp"
#endif
#if QUIRVA_PDF_PRINTING
#include "platform/printers/heavy/pdf_port.hpp"
#endif
#include "platform/printers/heavy_ports.hpp"
#include "platform/printers/port_options.hpp"

namespace quirva {

namespace {

#if QUIRVA_PDF_PRINTING
PaperSize paper_option(const PortTarget& target) {
    auto it = target.options.find("paper");
    if (it == target.options.end()) return locale_paper();
    std::string value;
    for (char c : it->second) value += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    if (value == "a4") return paper_a4;
    if (value == "letter") return paper_letter;
    throw std::invalid_argument("paper must be a4 or letter, not '" + it->second + "'");
}
#endif

std::unique_ptr<PrinterPort> make_directly(const std::string& kind, const std::string& where) {
    // The module holds the printers whose libraries the build found; the others are
    // refused before the module is asked (make_printer_port).
#if QUIRVA_CUPS_PRINTING
    if (kind == "lp") {
        PortTarget target = split_port_target(where, {"timeout"});
        return std::make_unique<CupsPort>(target.where, port_timeout(target));
    }
#endif
#if QUIRVA_PDF_PRINTING
    if (kind == "pdf") {
        check_heavy_port_spec(kind, where);
        PortTarget target = split_port_target(where, {"paper"});
        return std::make_unique<PdfPort>(target.where, paper_option(target));
    }
#endif
    throw std::invalid_argument("unknown printer kind '" + kind + "'");
}

// Linked into a program, the ports are made without loading the module.
const bool registered = [] {
    register_heavy_port_maker(make_directly);
    return true;
}();

}  // namespace

}  // namespace quirva

// The module's side of the boundary: every failure becomes an error number and a text.
namespace {

struct Holder {
    std::unique_ptr<quirva::PrinterPort> port;
};

void copy_detail(const std::string& text, char* detail, size_t size) {
    if (size == 0) return;
    size_t n = std::min(text.size(), size - 1);
    std::memcpy(detail, text.data(), n);
    detail[n] = '\0';
}

template <typename Action>
int guarded(Action action, char* detail, size_t size) {
    try {
        action();
        return 0;
    } catch (const quirva::BasicError& e) {
        copy_detail(e.detail, detail, size);
        return e.number;
    } catch (const std::exception& e) {
        copy_detail(e.what(), detail, size);
        return quirva::error_number::device_io_error;
    }
}

quirva_module_port* module_open(const char* kind, const char* where, char* detail, size_t size) {
    try {
        auto* holder = new Holder{quirva::make_directly(kind, where)};
        return reinterpret_cast<quirva_module_port*>(holder);
    } catch (const std::exception& e) {
        copy_detail(e.what(), detail, size);
        return nullptr;
    }
}

quirva::PrinterPort& port_of(quirva_module_port* port) {
    return *reinterpret_cast<Holder*>(port)->port;
}

int module_send(quirva_module_port* port, const char* bytes, size_t count, char* detail,
                size_t size) {
    return guarded([&] { port_of(port).send_bytes(std::string_view(bytes, count)); }, detail, size);
}

int module_end_job(quirva_module_port* port, char* detail, size_t size) {
    return guarded([&] { port_of(port).end_job(); }, detail, size);
}

void module_name_job(quirva_module_port* port, const char* name, size_t length) {
    try {
        port_of(port).name_job(std::string_view(name, length));
    } catch (...) {
        // A name that cannot be kept leaves the job unnamed.
    }
}

void module_close(quirva_module_port* port) {
    try {
        delete reinterpret_cast<Holder*>(port);
    } catch (...) {
        // Nothing can be reported while a port is given up.
    }
}

void module_continue_job(quirva_module_port* port) {
    try {
        port_of(port).continue_job();
    } catch (...) {
        // The next job then makes a file of its own.
    }
}

size_t module_destination(quirva_module_port* port, char* text, size_t size) {
    try {
        std::string where = port_of(port).destination();
        copy_detail(where, text, size);
        return where.size();
    } catch (...) {
        copy_detail("", text, size);
        return 0;
    }
}

void module_abandon_job(quirva_module_port* port) {
    try {
        port_of(port).abandon_job();
    } catch (...) {
        // Nothing was to be sent anyway.
    }
}

}  // namespace

extern "C" __attribute__((visibility("default")))
const quirva_port_module_v2 quirva_port_module_v2 = {
    module_open,  module_send,         module_end_job,     module_name_job,
    module_close, module_continue_job, module_destination, module_abandon_job};
