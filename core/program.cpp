/*
 * Builds the program-wide state from the machine's services, with the larger records in one
 * allocation that the public references point into.
 */
#include "core/program.hpp"

#include "core/description_catalogue.hpp"
#include "core/document.hpp"
#include "core/printer_command_set.hpp"
#include "core/sort_table.hpp"

namespace quirva {

struct Program::Records {
    Document document;
    SortTable sort_table;
    DescriptionCatalogue catalogue;
    PrinterCommandSet printer_commands;
};

// records_ is declared ahead of the references bound through it, so it is filled first.
Program::Program(const Services& services)
    : screen(services.screen),
      keys(services.keys, services.printer_port),
      printer(services.printer_port),
      dir(services.dir),
      clock(services.clock),
      launcher(services.launcher),
      records_(std::make_unique<Records>()),
      document(records_->document),
      sort_table(records_->sort_table),
      catalogue(records_->catalogue),
      printer_commands(records_->printer_commands) {
    services.printer_port.set_delivery_watch(&number_watch);
}

// Destroying records_ needs the complete Records, which only this file has.
Program::~Program() = default;

}  // namespace quirva
