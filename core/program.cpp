#include "core/program.hpp"

namespace quirva {

Program::Program(const Services& services)
    : screen(services.screen),
      keys(services.keys, services.printer_port),
      printer(services.printer_port),
      dir(services.dir),
      clock(services.clock),
      launcher(services.launcher) {}

}  // namespace quirva
