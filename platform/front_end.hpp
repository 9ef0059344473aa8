#pragma once
// How a program meets its operator: the terminal, or a key script with the final screen
// written out (headless, for tests and automation). The billing program and the
// address-records program start the same way.
#include <functional>
#include <optional>
#include <string>

#include "platform/keyboard.hpp"
#include "platform/program_launcher.hpp"
#include "platform/screen.hpp"

namespace quirva {

struct FrontEndChoice {
    std::string program_name;               // for messages: "quirva", "ADDRCD.XCH"
    std::optional<std::string> keys;        // a key script, "-" for standard input: headless
    std::optional<std::string> screen_out;  // headless: the final screen here, else stdout
};

// What the program runs with: its keys and the way it hands the terminal to another program.
struct FrontEnd {
    KeySource& keys;
    ProgramLauncher& launcher;
};

// Starts the chosen front end on `screen`, runs `body` in it and gives the terminal back
// before returning. Headless, the final screen is written out afterwards, and keys that run
// out end the run. Returns body's status; 2 when the front end cannot start (a key script
// that cannot be read, no terminal), 1 when the screen cannot be written out, each with a
// message on standard error.
int run_front_end(const FrontEndChoice& choice, Screen& screen,
                  const std::function<int(FrontEnd&)>& body);

}  // namespace quirva
