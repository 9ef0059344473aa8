// ADDRCD.XCH: the address-records program, part of the billing program's own file. Main-menu
// item 5 starts that file again in the data directory under this name; `quirva
// --address-records` (with --keys for a scripted run) starts it by hand.
#include "addrcd/addrcd.hpp"

#include <memory>

#include "addrcd/record_csv.hpp"
#include "addrcd/record_screens.hpp"
#include "core/colour_scheme.hpp"
#include "core/option_table.hpp"
#include "core/program.hpp"
#include "platform/console.hpp"
#include "platform/directory_lock.hpp"
#include "platform/error.hpp"
#include "platform/files.hpp"
#include "platform/front_end.hpp"
#include "platform/program_launcher.hpp"

namespace quirva {

namespace {

const char* const usage_head =
    "Usage: ADDRCD.XCH [OPTION]...\n"
    "The QUIRVA address-records program: keeps the customer files CUST1 to CUST5.\n"
    "Leaving it starts the billing program again in the same directory.\n"
    "\n";

struct Options {
    std::string dir = ".";
    std::optional<std::string> keys;
    std::optional<std::string> screen_out;
    std::optional<std::string> printer;
    bool help = false;
};

// The options of the address-records program, through the program's one option parser;
// nullopt when the help was asked for (and written).
std::optional<Options> parse(int argc, char** argv) {
    Options o;
    OptionTable table({
        {"--dir", "DIR", take::value,
         "work in the data directory DIR (default: the current directory)", set(o.dir)},
        {"--keys", "FILE", take::value,
         "run headless with the keys of FILE (- for standard input);\n"
         "the final screen is written to standard output",
         set(o.keys)},
        {"--screen-out", "FILE", take::value, "with --keys: write the final screen to FILE",
         set(o.screen_out)},
        {"--printer", "PRINTER", take::value,
         "where reprints from the documents go (default: $QUIRVA_PRINTER,\n"
         "else file:DIR/PRINTER.OUT; see quirva --help)",
         set(o.printer)},
        {"--help", "", take::nothing, "show this help", set(o.help)},
    });
    table.parse(argc, argv);
    if (o.help) {
        standard_output() << usage_head << table.help();
        return std::nullopt;
    }
    return o;
}

// The colours of INST.DAT, as the billing program reads them at start-up. False, with a
// report, when they cannot be read.
bool read_colours(Program& program) {
    try {
        program.colours = read_colour_scheme(program.dir);
        return true;
    } catch (const BasicError& e) {
        standard_error() << "ADDRCD.XCH: cannot start in " << program.dir.dir().string() << ": error "
                  << e.number << " reading " << colour_file_name
                  << (e.detail.empty() ? "" : " (" + e.detail + ")") << ".\n";
        return false;
    }
}

int run(const Options& o) {
    // Started by the billing program, the lock comes along with the hand-over; started by
    // hand, it is taken here.
    std::unique_ptr<DirectoryLock> lock;
    try {
        lock = lock_for_writing(DataDirectory(o.dir), HolderName::after_first_screen);
    } catch (const DirectoryInUse& e) {
        standard_error() << "ADDRCD.XCH: " << e.message() << ".\n" << e.advice() << "\n";
        return 1;
    }
    Screen screen;
    // Only reprints of printed documents use the printer.
    NullPrinterPort no_printer;  // when no printer can be used, reprints go nowhere
    std::unique_ptr<PrinterPort> printer;
    std::string address = o.printer ? *o.printer : default_printer_address(o.dir);
    try {
        printer = make_printer_port(address);
    } catch (const std::exception& e) {
        if (o.printer) throw UsageError{"printer '" + address + "': " + e.what()};
    }
    PrinterPort& port = printer ? *printer : no_printer;
    SystemClock clock;
    int status = run_front_end({"ADDRCD.XCH", o.keys, o.screen_out}, screen, [&](FrontEnd& f) {
        Program program(Services{screen, f.keys, port, DataDirectory(o.dir), clock, f.launcher});
        if (!read_colours(program)) return 1;
        screen.clear();
        addrcd::run_address_records(program);
        return 0;
    });
    // Headless, the run ends here; in the terminal, leaving the program starts the billing
    // program again, once the terminal is given back.
    if (o.keys || status != 0) return status;
    std::string failure = addrcd::start_billing_program(o.dir);
    standard_error() << "ADDRCD.XCH: the records are saved, but the billing program could not be "
                 "started again: "
              << failure << "\n";
    return 1;
}

}  // namespace

namespace addrcd {

std::string start_billing_program(const Path& dir) {
    // The program file this process runs is the billing program when started under the
    // name "quirva"; no file of the data directory is started.
    return start_own_program(dir, "quirva");
}

}  // namespace addrcd

int addrcd_main(int argc, char** argv) {
    try {
        std::optional<Options> parsed = parse(argc, argv);
        if (!parsed) return 0;
        const Options& o = *parsed;
        if (!directory_exists(o.dir)) {
            standard_error() << "ADDRCD.XCH: " << o.dir << " is not a directory.\n";
            return 1;
        }
        return run(o);
    } catch (const UsageError& e) {
        standard_error() << "ADDRCD.XCH: " << e.message << "\nTry 'ADDRCD.XCH --help'.\n";
        return 2;
    }
}

int export_records_command(const Path& dir, const std::string& file,
                           char separator) {
    return addrcd::export_command(dir, file, separator, standard_output(), standard_error());
}

int import_records_command(const Path& dir,
                           const std::optional<std::string>& csv_path,
                           const std::optional<std::string>& into, bool dry_run,
                           std::optional<TextEncoding> encoding, bool transliterate) {
    return addrcd::import_command(dir, csv_path, into, dry_run, {encoding, transliterate},
                                  standard_output(), standard_error());
}

}  // namespace quirva
