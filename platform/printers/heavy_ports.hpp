#pragma once
// The CUPS and PDF printer ports need libcups, cairo and pango, some seventy shared
// libraries in all. They live in a module of their own, quirva-ports.so, loaded only when
// an lp: or pdf: printer is chosen, so that the program starts as fast as a plain curses
// program whatever printer it uses.
#include <memory>
#include <string>

#include "platform/printer.hpp"

namespace quirva {

using HeavyPortMaker = std::unique_ptr<PrinterPort> (*)(const std::string& kind,
                                                        const std::string& where);

// Makes an lp: or pdf: port: through the maker linked into this program when there is one
// (the tests), otherwise through the module found beside the program. Raises
// std::invalid_argument for a bad printer address or a missing module. Through the module, the
// address is checked and the module found at once, but the module and its libraries are loaded only
// when the port is first used: the opening screen costs what it costs with file:.
std::unique_ptr<PrinterPort> make_heavy_port(const std::string& kind, const std::string& where);

// Empty when this build has the printer of `kind` ("lp" or "pdf"); otherwise what the
// user is told instead: that the build has no such printing, what to install, and to
// build again.
std::string printing_left_out(const std::string& kind);

// Raises std::invalid_argument, with the words the port would use, for an lp: or pdf: address
// that no port could be made of; a sound address passes without the module being loaded.
void check_heavy_port_address(const std::string& kind, const std::string& where);

// Called by the module's code when it is linked into the program itself.
void register_heavy_port_maker(HeavyPortMaker maker);

// Always through the module beside the program (for testing the module itself).
std::unique_ptr<PrinterPort> make_heavy_port_from_module(const std::string& kind,
                                                         const std::string& where);

}  // namespace quirva
