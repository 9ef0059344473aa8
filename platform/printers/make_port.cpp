#include <stdexcept>

#include "platform/printer.hpp"
#include "platform/printers/device_port.hpp"
#include "platform/printers/file_port.hpp"

namespace quirva {

std::unique_ptr<PrinterPort> make_printer_port(const std::string& spec) {
    auto colon = spec.find(':');
    if (colon == std::string::npos) {
        throw std::invalid_argument("printer must be KIND:WHERE, such as file:/tmp/print.out");
    }
    std::string kind = spec.substr(0, colon);
    std::string where = spec.substr(colon + 1);
    if (kind == "file" || kind == "sim" || kind == "device") {
        if (where.empty()) throw std::invalid_argument(kind + ": needs a path");
    }
    if (kind == "file") return std::make_unique<FilePort>(where);
    if (kind == "sim") return std::make_unique<SimulatedPort>(where);
    if (kind == "device") return std::make_unique<DevicePort>(where);
    throw std::invalid_argument("unknown printer kind '" + kind + "'");
}

}  // namespace quirva
