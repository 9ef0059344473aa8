#pragma once
// The address-records program ADDRCD.XCH: the same binary, started under that name or with
// --address-records.
#include <optional>
#include <string>
#include <vector>

#include "csv/text_reading.hpp"
#include "platform/path.hpp"

namespace quirva {

// Runs the address-records program; returns the exit status. Leaving it in a terminal
// starts the billing program again in the same directory (and so does not return).
int addrcd_main(int argc, char** argv);

// The command-line jobs on record files: the records of CUSTn as CSV on standard output,
// its fields separated by `separator`, and a CSV file put into CUSTn (every row checked
// first; nothing written when one is bad, nor in a dry run). They return the exit status.
int export_records_command(const Path& dir, const std::string& file,
                           char separator);
int import_records_command(const Path& dir,
                           const std::optional<std::string>& csv_path,
                           const std::optional<std::string>& into, bool dry_run,
                           std::optional<TextEncoding> encoding = std::nullopt,
                           bool transliterate = false);

namespace addrcd {

// The billing program started in place of this one, in directory `dir`: the program file
// this process runs, under the name "quirva", with no arguments (no shell, no PATH search,
// no file of the data directory). Returns only when it could not be started, with the
// reason.
std::string start_billing_program(const Path& dir);

}  // namespace addrcd

}  // namespace quirva
