/*
 * Turns a printer address of the form KIND:WHERE into the port that prints to it, and gives the
 * default printer's address and port. make_printer_port splits the address at its colon, has the
 * helpers of port_options take the options apart for device: and socket:, and hands lp: and pdf:
 * on to make_heavy_port. An address of no known form or kind ends in std::invalid_argument.
 */
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "platform/printer.hpp"
#include "platform/printers/device_port.hpp"
#include "platform/printers/file_port.hpp"
#include "platform/printers/heavy_ports.hpp"
#include "platform/printers/port_options.hpp"
#include "platform/printers/socket_port.hpp"

namespace quirva {

std::string default_printer_address(const std::string& dir) {
    // A variable that is set but empty counts as not set.
    if (const char* env = std::getenv("QUIRVA_PRINTER"); env && *env) return env;
    return "file:" + (std::filesystem::path(dir) / "PRINTER.OUT").string();
}

std::string printing_left_out(const std::string& kind) {
    if (kind == "pdf" && !QUIRVA_PDF_PRINTING) {
        return "this build has no PDF printing: install libpango1.0-dev and libcairo2-dev and "
               "rebuild";
    }
    if (kind == "lp" && !QUIRVA_CUPS_PRINTING) {
        return "this build has no CUPS printing: install libcups2-dev and rebuild";
    }
    return {};
}

std::unique_ptr<PrinterPort> make_printer_port(const std::string& address) {
    std::string kind = address;  // "lp" alone is the default CUPS queue
    std::string where;
    if (address != "lp") {
        // The first colon ends the kind, so socket:[::1]:9100 gives the kind socket and leaves
        // [::1]:9100, with its own colons, as the place.
        auto colon = address.find(':');
        if (colon == std::string::npos) {
            throw std::invalid_argument("printer must be KIND:WHERE, such as file:/tmp/print.out");
        }
        kind = address.substr(0, colon);
        where = address.substr(colon + 1);
    }
    if (kind == "file" || kind == "sim") {
        if (where.empty()) throw std::invalid_argument(kind + ": needs a path");
        if (kind == "file") return std::make_unique<FilePort>(where);
        return std::make_unique<SimulatedPort>(where);
    }
    if (kind == "device") {
        PortTarget target = split_port_target(where, {"timeout"});
        if (target.where.empty()) {
            throw std::invalid_argument("device: needs a path, such as device:/dev/usb/lp0");
        }
        return std::make_unique<DevicePort>(target.where, port_timeout(target));
    }
    if (kind == "socket") {
        PortTarget target = split_port_target(where, {"timeout"});
        auto [host, port] = split_host_port(target.where);
        return std::make_unique<SocketPort>(host, port, port_timeout(target));
    }
    if (kind == "lp" || kind == "pdf") {
        // Asked before make_heavy_port, so a build without the printer says what to install
        // instead of reporting a missing module.
        if (std::string why = printing_left_out(kind); !why.empty()) {
            throw std::invalid_argument(why);
        }
        return make_heavy_port(kind, where);
    }
    throw std::invalid_argument("unknown printer kind '" + kind +
                                "' (file, device, socket, lp, pdf or sim)");
}

std::unique_ptr<PrinterPort> make_default_printer_port(const std::string& data_dir) {
    // An empty directory means the current one; this also keeps dir.back() off an empty string.
    std::string dir = data_dir.empty() ? "." : data_dir;
    if (dir.back() != '/') dir += '/';
    // This file is not written through a symbolic link, unlike one named in a file: address.
    return std::make_unique<FilePort>(dir + "PRINTER.OUT", true);
}

}  // namespace quirva
