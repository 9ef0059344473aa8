// The lp: and pdf: ports, made directly. Built into quirva-ports.so and into the tests.
#include <stdexcept>

#include "platform/printers/heavy/cups_port.hpp"
#include "platform/printers/heavy/pdf_port.hpp"
#include "platform/printers/heavy_ports.hpp"
#include "platform/printers/port_options.hpp"

namespace quirva {

namespace {

PaperSize paper_option(const PortTarget& target) {
    auto it = target.options.find("paper");
    if (it == target.options.end()) return locale_paper();
    std::string value;
    for (char c : it->second) value += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    if (value == "a4") return paper_a4;
    if (value == "letter") return paper_letter;
    throw std::invalid_argument("paper must be a4 or letter, not '" + it->second + "'");
}

std::unique_ptr<PrinterPort> make_directly(const std::string& kind, const std::string& where) {
    if (kind == "lp") {
        PortTarget target = split_port_target(where, {"timeout"});
        return std::make_unique<CupsPort>(target.where, port_timeout(target));
    }
    if (kind == "pdf") {
        PortTarget target = split_port_target(where, {"paper"});
        if (target.where.empty()) {
            throw std::invalid_argument("pdf: needs a directory, such as pdf:/home/me/invoices");
        }
        return std::make_unique<PdfPort>(target.where, paper_option(target));
    }
    throw std::invalid_argument("unknown printer kind '" + kind + "'");
}

// Linked into a program, the ports are made without loading the module.
const bool registered = [] {
    register_heavy_port_maker(make_directly);
    return true;
}();

}  // namespace

}  // namespace quirva

// The module's entry point: the port, or nullptr and the reason.
extern "C" __attribute__((visibility("default"))) quirva::PrinterPort* quirva_make_heavy_port(
    const char* kind, const char* where, std::string* error) {
    try {
        return quirva::make_directly(kind, where).release();
    } catch (const std::exception& e) {
        *error = e.what();
        return nullptr;
    }
}
