#pragma once
// How this program fails, one way for each kind of failure:
//
// - A user's error (a file that cannot be read or written, a printer that fails, a full
//   disk) is a BasicError with its conventional error number. Platform services raise it.
//   On a screen, the driver is the one place it ends up: the driver catches it, hands it
//   to the error handler and continues where that says; screens do not catch it to show
//   it themselves.
// - A command-line job (--export, --import, --check, --journal, ...) that cannot do what
//   it was asked throws CommandFailure (or returns its message) carrying one message;
//   the command's caller writes "quirva: MESSAGE" on standard error and exits with
//   status 1. A BasicError that reaches a command's caller is reported the same way.
// - A wrong option, a missing value, or options that do not go together is a UsageError,
//   raised by the option parser or the job that finds it; its caller writes
//   "quirva: MESSAGE\nTry 'quirva --help'." and exits with status 2.
// - A program fault (something the code itself should never let happen) is an assertion,
//   never an error shown to the user as if the user had caused it.
//
// EndOfInput alone is not a failure: it ends a scripted run normally.
#include <string>
#include <utility>

namespace quirva {

namespace error_number {
inline constexpr int illegal_function_call = 5;
inline constexpr int overflow = 6;
inline constexpr int device_timeout = 24;
inline constexpr int device_fault = 25;
inline constexpr int out_of_paper = 27;
inline constexpr int file_not_found = 53;
inline constexpr int device_io_error = 57;
inline constexpr int disk_full = 61;
inline constexpr int input_past_end = 62;
inline constexpr int bad_record_number = 63;
inline constexpr int bad_file_name = 64;
inline constexpr int permission_denied = 70;
inline constexpr int disk_not_ready = 71;
}  // namespace error_number

struct BasicError {
    BasicError() = default;
    BasicError(int number_, std::string detail_ = {}, std::string file_ = {})
        : number(number_), detail(std::move(detail_)), file(std::move(file_)) {}
    int number = 0;
    std::string detail;  // what failed, in plain words, for logs and start-up reports only
    // The data file that failed, as it is named in the data directory; empty for a failure
    // of anything else (the printer, the screen, the keyboard).
    std::string file;
    // A sentence for the operator, shown under the error number; empty for most errors.
    std::string message;
};

// A command-line job that cannot be done: "quirva: MESSAGE", exit status 1.
struct CommandFailure {
    std::string message;
};

// A wrong command line: "quirva: MESSAGE" and "Try 'quirva --help'.", exit status 2.
struct UsageError {
    std::string message;
};

// Thrown by a scripted key source when its keys have run out: the run ends normally.
struct EndOfInput {};

// Maps an errno value of a failed file operation to the program's error number.
int error_number_for_errno(int err);

}  // namespace quirva
