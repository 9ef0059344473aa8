// Reading the entry of a named terminal type. Kept apart from terminal_caps.cpp because
// <term.h> defines a macro for every capability name, and those names are TerminalCaps'
// field names.
#include "platform/terminal/terminal_caps.hpp"

#include <curses.h>
#include <term.h>

namespace quirva {

bool TerminalCaps::for_type(const std::string& name, TerminalCaps& caps) {
    TERMINAL* previous = cur_term;
    int error = 0;
    // The descriptor only serves to ask for a window size, which nothing here uses.
    if (setupterm(name.c_str(), -1, &error) != OK) {
        if (previous != nullptr) set_curterm(previous);
        return false;
    }
    caps = from_terminfo();
    TERMINAL* read = set_curterm(previous);
    if (read != nullptr && read != previous) del_curterm(read);
    return true;
}

}  // namespace quirva
