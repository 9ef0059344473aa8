// quirva: the billing program. Wires the chosen front end, printer port and data directory
// to the program and runs it.
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "addrcd/addrcd.hpp"
#include "app/address_records_check.hpp"
#include "app/backup_command.hpp"
#include "app/data_check.hpp"
#include "app/driver.hpp"
#include "app/journal_commands.hpp"
#include "app/money_commands.hpp"
#include "core/option_table.hpp"
#include "core/program.hpp"
#include "csv/csv_writer.hpp"
#include "platform/console.hpp"
#include "platform/directory_lock.hpp"
#include "platform/environment.hpp"
#include "platform/error.hpp"
#include "platform/files.hpp"
#include "platform/front_end.hpp"
#include "utilities/installation.hpp"

#if defined(__SANITIZE_ADDRESS__)
// Fontconfig, which the PDF printer loads, keeps font patterns it never frees; the leak
// checker of sanitizer builds is told so.
extern "C" const char* __lsan_default_suppressions() {
    // The leak checker drops a leak from its report when a module or function in its stack matches
    // this name.
    return "leak:libfontconfig.so\n";
}
#endif

namespace {

using quirva::OptionTable;
using quirva::set;
using quirva::take;

const char* const usage_head =
    "Usage: quirva [OPTION]...\n"
    "The QUIRVA invoice and statement program.\n"
    "\n";

const char* const printer_help =
    "\n"
    "PRINTER (each job goes out when the program next waits for a key):\n"
    "  file:PATH          append the printed bytes to the file PATH\n"
    "  device:PATH        a printer device: USB device:/dev/usb/lp0, parallel device:/dev/lp0\n"
    "  socket:HOST[:PORT] a network printer's raw port (9100 if not given),\n"
    "                     such as socket:192.168.1.20 or socket:printer.local:9100\n"
    "  lp:[QUEUE]         a CUPS queue (lp: is the default queue), such as\n"
    "                     lp:Office_Laser: a raw queue gets the printer bytes, a queue\n"
    "                     with a driver the document as PDF; ?format=raw|text|pdf chooses\n"
    "  pdf:DIR            one PDF file per document in DIR, named after it\n"
    "                     (INVOICE-1001-ACME01.pdf),\n"
    "                     such as pdf:$HOME/invoices or pdf:$HOME/invoices?paper=letter\n"
    "                     (paper a4 or letter; default from the locale's LC_PAPER)\n"
    "  pdf: and lp: with format=pdf take ?style=typeset: the document laid out anew\n"
    "                     (letterhead, ruled table, totals) instead of the printed page\n"
    "  sim:PATH           a simulated printer: bytes to PATH; PATH.status holding 24, 27 or\n"
    "                     57 makes the printer fail with that error\n"
    "  device:, socket: and lp: take ?timeout=SECONDS (default $QUIRVA_PRINTER_TIMEOUT,\n"
    "  else 10): a printer that takes nothing for that long gives ERROR 24,\n"
    "  e.g. device:/dev/usb/lp0?timeout=30";

struct Options {
    std::string dir = ".";
    std::optional<std::string> printer;
    std::optional<std::string> keys;
    std::optional<std::string> screen_out;
    std::optional<std::string> init_dir;
    bool demo = false;
    std::optional<std::string> check_dir;
    bool repair = false;
    std::optional<std::string> export_file;
    std::optional<std::string> import_csv;
    std::optional<std::string> into;
    std::optional<char> separator;
    bool dry_run = false;
    std::optional<quirva::TextEncoding> encoding;
    bool transliterate = false;
    quirva::JournalOptions journal;
    quirva::MoneyOptions money;
    bool external_addrcd = false;
    bool help = false;
    bool version = false;
    std::optional<std::string> backup;
};

// Every option of the billing program, its help and what it sets, in the order of --help.
OptionTable option_table(Options& o) {
    OptionTable table({
        {"--dir", "DIR", take::value,
         "run in the data directory DIR (default: the current directory)", set(o.dir)},
        {"--printer", "PRINTER", take::value,
         "print to PRINTER (default: $QUIRVA_PRINTER,\n"
         "else file:DIR/PRINTER.OUT)",
         set(o.printer)},
        {"--keys", "FILE", take::value,
         "run headless with the keys of FILE (- for standard input);\n"
         "the final screen is written to standard output",
         set(o.keys)},
        {"--screen-out", "FILE", take::value, "with --keys: write the final screen to FILE",
         set(o.screen_out)},
        {"--init", "DIR", take::value,
         "create a ready data directory DIR (existing files are kept)", set(o.init_dir)},
        {"--demo", "DIR", take::value, "like --init, with a sample catalogue and sample customers",
         [&o](const std::string& v) {
             o.init_dir = v;
             o.demo = true;
         }},
        {"--check", "DIR", take::optional,
         "read every data file of DIR (default: --dir or the current\n"
         "directory) and report each problem; exit status 1 if any",
         set(o.check_dir)},
        {"--repair", "", take::nothing,
         "with --check: first mend what can be mended (a SETUP2.DAT with\n"
         "fewer than 18 values is completed with the defaults, the old\n"
         "file kept as SETUP2.DAT.BAK; a save a crash cut short)",
         set(o.repair)},
        {"--address-records", "", take::nothing,
         "\nrun the address-records program (main-menu item 5) by hand;\n"
         "its options: --dir, --keys, --screen-out, --printer",
         [](const std::string&) {
             throw quirva::UsageError{"--address-records comes first, before its own options"};
         },
         "--address-records [OPTION]..."},
        {"--external-addrcd", "", take::nothing,
         "main-menu item 5 starts the data directory's own ADDRCD.XCH\n"
         "instead of the address-records program built in",
         set(o.external_addrcd)},
        {"--export", "CUSTn", take::value, "write the records of CUSTn as CSV to standard output",
         set(o.export_file)},
        {"--separator", "SEP", take::value,
         "with --export or a journal CSV: separate the fields with SEP:\n"
         ", (the default), ; (for spreadsheets in most European\n"
         "languages) or tab",
         [&o](const std::string& v) {
             o.separator = quirva::csv_separator_named(v);
             if (!o.separator) {
                 throw quirva::UsageError{"--separator takes , or ; or tab, not '" + v + "'"};
             }
         }},
        {"--import", "CSV", take::value,
         "\nput the records of the CSV file into CUSTn: a row replaces the\n"
         "record of its number, else the one of its code, else it is\n"
         "added; every row is checked first and nothing is written if\n"
         "one is wrong",
         set(o.import_csv), "--import CSV --into CUSTn"},
        {"--into", "CUSTn", take::value, "", set(o.into)},
        {"--dry-run", "", take::nothing,
         "with --import: check and show what would change, write nothing", set(o.dry_run)},
        {"--backup", "DEST", take::value,
         "copy the whole data directory (--dir) to DEST, a new or empty\n"
         "directory: the journal as it stands at that moment, every other\n"
         "file as it is; the copy is a data directory of its own",
         set(o.backup)},
        {"--encoding", "ENC", take::value,
         "with --import: read the CSV file as utf-8 or windows-1252\n"
         "(found from the file when not given)",
         [&o](const std::string& v) {
             o.encoding = quirva::encoding_named(v);
             if (!o.encoding) {
                 throw quirva::UsageError{"--encoding is utf-8 or windows-1252, not '" + v + "'"};
             }
         }},
        {"--transliterate", "", take::nothing,
         "with --import: store letters that code page 437 lacks as their\n"
         "nearest plain letters (\xC3\xB8 as o, \xC5\x93 as oe), each change listed",
         set(o.transliterate)},
        {"--help", "", take::nothing, "show this help", set(o.help)},
        {"--version", "", take::nothing, "show the version", set(o.version)},
        {"", "", take::nothing, printer_help, {}},
    });
    table.add(quirva::journal_option_rows(o.journal));
    table.add(quirva::money_option_rows(o.money));
    return table;
}

// The options of the command line, or the help or version asked for (written here).
std::optional<Options> parse(int argc, char** argv) {
    Options o;
    OptionTable table = option_table(o);
    table.parse(argc, argv);
    if (o.help) {
        quirva::standard_output() << usage_head << table.help();
        return std::nullopt;
    }
    if (o.version) {
        quirva::standard_output() << "quirva " << QUIRVA_VERSION << " (built " << __DATE__ << ", "
                                  << QUIRVA_BUILD_OPTIONS << ")\n";
        return std::nullopt;
    }
    return o;
}

int run_init(const Options& o) {
    try {
        quirva::InitReport report = quirva::init_data_directory(*o.init_dir, o.demo);
        for (const auto& f : report.created) quirva::standard_output() << "created " << f << "\n";
        for (const auto& f : report.kept)
            quirva::standard_output() << "kept " << f << " (already there)\n";
        quirva::standard_output() << "The data directory " << *o.init_dir
                                  << " is ready: quirva --dir " << *o.init_dir << "\n";
        return 0;
    } catch (const quirva::BasicError& e) {
        quirva::standard_error() << "quirva: cannot create " << *o.init_dir << ": error "
                                 << e.number << " " << e.detail << "\n";
        return 1;
    }
}

int run_check(const Options& o) {
    std::string dir = o.check_dir->empty() ? o.dir : *o.check_dir;
    int status =
        quirva::check_command(dir, o.repair, quirva::standard_output(), quirva::standard_error());
    // What main-menu item 5 will start, whatever the files are like.
    quirva::AddressRecordsNote note = quirva::address_records_note(dir, o.external_addrcd);
    quirva::standard_output() << note.text << "\n";
    return status != 0 ? status : (note.problem ? 1 : 0);
}

// The data directory's lock for a program that changes its files, with the start-up work
// that needs it done; nothing, with the reason told, when another program holds it.
std::unique_ptr<quirva::DirectoryLock> lock_directory(
    const std::string& dir, quirva::HolderName name = quirva::HolderName::now) {
    try {
        auto lock = quirva::lock_for_writing(quirva::DataDirectory(dir), name);
        if (lock->no_locks()) {
            quirva::standard_error()
                << "quirva: " << lock->why() << ": this file system takes no locks, so "
                << "nothing keeps a second program off " << dir
                << ". Run one program at a time on it.\n";
        }
        return lock;
    } catch (const quirva::DirectoryInUse& e) {
        quirva::standard_error() << "quirva: " << e.message() << ".\n" << e.advice() << "\n";
        return nullptr;
    }
}

// --export and --import: a record file to CSV and back.
int run_records_csv(const Options& o) {
    if (o.separator && !o.export_file) throw quirva::UsageError{"--separator goes with --export"};
    if (o.dry_run && !(o.import_csv || o.into))
        throw quirva::UsageError{"--dry-run goes with --import"};
    if (o.encoding && !(o.import_csv || o.into)) {
        throw quirva::UsageError{"--encoding goes with --import"};
    }
    if (o.transliterate && !(o.import_csv || o.into)) {
        throw quirva::UsageError{"--transliterate goes with --import"};
    }
    if (o.export_file) {
        return quirva::export_records_command(o.dir, *o.export_file, o.separator.value_or(','));
    }
    // An import writes the record file: one writer at a time. A dry run only reads.
    std::unique_ptr<quirva::DirectoryLock> lock;
    if (!o.dry_run) {
        lock = lock_directory(o.dir);
        if (!lock) return 1;
    }
    return quirva::import_records_command(o.dir, o.import_csv, o.into, o.dry_run, o.encoding,
                                          o.transliterate);
}

// The printer of --printer, else of $QUIRVA_PRINTER, else PRINTER.OUT in the data directory.
std::string printer_address(const Options& o) {
    if (o.printer) {
        // The address-records program and the billing program it starts again inherit the
        // printer chosen here.
        quirva::set_environment_value("QUIRVA_PRINTER", *o.printer);
        return *o.printer;
    }
    if (auto chosen = quirva::environment_value("QUIRVA_PRINTER")) return *chosen;
    return "file:" + (quirva::Path(o.dir) / "PRINTER.OUT").string();
}

std::unique_ptr<quirva::PrinterPort> choose_printer(const Options& o) {
    std::string address = printer_address(o);
    bool chosen = o.printer || quirva::environment_value("QUIRVA_PRINTER");
    try {
        // The default PRINTER.OUT is never written through a link planted in its place.
        if (!chosen) return quirva::make_default_printer_port(o.dir);
        return quirva::make_printer_port(address);
    } catch (const std::exception& e) {
        throw quirva::UsageError{std::string("printer '") + address + "': " + e.what()};
    }
}

// The journal's jobs: lists, CSV, the tax summary and reprints (to the printer chosen).
int run_journal(const Options& o) {
    // A reprint notes itself in the journal: one writer at a time. The lists only read.
    std::unique_ptr<quirva::DirectoryLock> lock;
    if (o.journal.reprint || o.journal.entry) {
        lock = lock_directory(o.dir);
        if (!lock) return 1;
    }
    quirva::JournalOptions journal = o.journal;
    journal.separator = o.separator;
    return quirva::journal_command(o.dir, journal, printer_address(o), quirva::standard_output(),
                                   quirva::standard_error());
}

// Payments, open items, the aging and statements of account. Those that write the journal
// take the directory's lock.
int run_money(const Options& o) {
    std::unique_ptr<quirva::DirectoryLock> lock;
    if (o.money.writes()) {
        lock = lock_directory(o.dir);
        if (!lock) return 1;
    }
    bool chosen = o.printer || quirva::environment_value("QUIRVA_PRINTER");
    quirva::SystemClock clock;
    return quirva::money_command(
        o.dir, o.money,
        {o.journal, o.separator, chosen ? printer_address(o) : std::string(), clock},
        quirva::standard_output());
}

// The billing program in its front end; what it has to report comes after the terminal is
// given back.
int run_billing(const Options& o, quirva::PrinterPort& port) {
    quirva::Screen screen;
    quirva::SystemClock clock;
    std::string message;
    int status = quirva::run_front_end(
        {"quirva", o.keys, o.screen_out}, screen, [&](quirva::FrontEnd& front_end) {
            quirva::Program program(quirva::Services{screen, front_end.keys, port,
                                                     quirva::DataDirectory(o.dir), clock,
                                                     front_end.launcher});
            program.external_address_records = o.external_addrcd;
            int run_status = 0;
            try {
                run_status = quirva::run_program(program);
            } catch (const quirva::EndOfInput&) {
            }
            try {
                port.end_job();
            } catch (const quirva::BasicError&) {
            }
            message = program.exit_message;
            return run_status;
        });
    if (!message.empty()) quirva::standard_error() << message << "\n";
    return status;
}

}  // namespace

int run(int argc, char** argv) {
    // The same binary serves as the address-records program when started under its name
    // (as main-menu item 5 starts it) or with --address-records first.
    if (argc > 0 && quirva::Path(argv[0]).filename() == "ADDRCD.XCH") {
        return quirva::addrcd_main(argc, argv);
    }
    if (argc > 1 && std::string(argv[1]) == "--address-records") {
        return quirva::addrcd_main(argc - 1, argv + 1);
    }
    std::optional<Options> parsed = parse(argc, argv);
    if (!parsed) return 0;
    const Options& o = *parsed;
    if (o.init_dir) return run_init(o);
    if (o.repair && !o.check_dir) throw quirva::UsageError{"--repair goes with --check"};
    if (o.backup) {
        if (o.check_dir || o.export_file || o.import_csv || o.journal.any()) {
            throw quirva::UsageError{"--backup goes alone (with --dir)"};
        }
        return quirva::backup_command(o.dir, *o.backup, quirva::standard_output(),
                                      quirva::standard_error());
    }
    if (o.money.any() && !o.export_file && !o.import_csv && !o.check_dir) return run_money(o);
    // --separator is --export's, or the journal CSV's when a journal job is asked for.
    if (o.export_file || o.import_csv || o.into || o.dry_run || o.encoding || o.transliterate ||
        (o.separator && !o.journal.any())) {
        return run_records_csv(o);
    }
    if (o.check_dir) return run_check(o);
    if (o.journal.any()) return run_journal(o);

    std::unique_ptr<quirva::PrinterPort> port = choose_printer(o);
    if (!quirva::directory_exists(o.dir)) {
        quirva::standard_error() << "quirva: " << o.dir << " is not a directory.\n"
                                 << "Create a data directory with: quirva --init " << o.dir << "\n";
        return 1;
    }
    // One program at a time works on a data directory: two could hand out one document
    // number twice.
    auto lock = lock_directory(o.dir, quirva::HolderName::after_first_screen);
    if (!lock) return 1;
    return run_billing(o, *port);
}

// The one place a command line's failure ends up: a wrong command line with status 2, a job
// that could not be done with status 1.
int main(int argc, char** argv) {
    try {
        return run(argc, argv);
    } catch (const quirva::UsageError& e) {
        quirva::standard_error() << "quirva: " << e.message << "\nTry 'quirva --help'.\n";
        return 2;
    } catch (const quirva::CommandFailure& e) {
        quirva::standard_error() << "quirva: " << e.message << "\n";
        return 1;
    }
}
