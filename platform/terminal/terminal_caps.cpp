/*
 * Turns the terminfo entry that curses has loaded into plain strings, flags and a colour count,
 * and fills in the parameters of those strings on demand. Curses must have read the entry (newterm
 * does this in the front end) before from_terminfo is called, since the lookups consult the
 * current terminal. The ansi path builds the same structure from fixed strings, without any
 * lookup. Throughout, an empty string means the capability is absent, and filling in an empty
 * string gives an empty string again. Parameters go first through a small local expander and reach
 * curses' interpreter only for forms it declines.
 */
#include "platform/terminal/terminal_caps.hpp"

#include <curses.h>

#include <charconv>
#include <cstdlib>
#include <cstring>

namespace quirva {

// tigetstr returns null for an absent capability and the pointer value -1 for a name that is not a
// string capability; both become an empty string. Delay marks such as $<5> are instructions to
// tputs, not bytes for the terminal, so they must go before the string is written directly:
// "\x1b[K$<5>" becomes "\x1b[K".
std::string without_padding(const char* cap) {
    std::string out;
    if (cap == nullptr || cap == reinterpret_cast<const char*>(-1)) return out;
    for (const char* p = cap; *p != '\0'; ++p) {
        if (p[0] == '$' && p[1] == '<') {
            const char* end = p + 2;
            while (*end != '\0' && *end != '>') ++end;
            if (*end == '>') {
                // Leaves p on the '>', and the loop's own step then passes it. A "$<" with no
                // closing '>' is kept as ordinary text.
                p = end;
                continue;
            }
        }
        out += *p;
    }
    return out;
}

namespace {

std::string string_cap(const char* name) {
    return without_padding(tigetstr(const_cast<char*>(name)));
}

bool flag_cap(const char* name) {
    // tigetflag gives -1 for a name that is not a flag, so a plain test for non-zero would count
    // that as present.
    return tigetflag(const_cast<char*>(name)) > 0;
}

}  // namespace

TerminalCaps TerminalCaps::from_terminfo() {
    TerminalCaps c;
    c.cursor_address = string_cap("cup");
    c.column_address = string_cap("hpa");
    c.row_address = string_cap("vpa");
    c.parm_right_cursor = string_cap("cuf");
    c.parm_left_cursor = string_cap("cub");
    c.parm_down_cursor = string_cap("cud");
    c.parm_up_cursor = string_cap("cuu");
    c.erase_chars = string_cap("ech");
    c.repeat_char = string_cap("rep");
    c.set_attributes = string_cap("sgr");
    c.set_a_foreground = string_cap("setaf");
    c.set_a_background = string_cap("setab");
    c.set_foreground = string_cap("setf");
    c.set_background = string_cap("setb");
    c.parm_ich = string_cap("ich");
    c.exit_attribute_mode = string_cap("sgr0");
    c.orig_pair = string_cap("op");
    c.cursor_home = string_cap("home");
    c.carriage_return = string_cap("cr");
    c.cursor_right = string_cap("cuf1");
    c.cursor_left = string_cap("cub1");
    c.enter_bold_mode = string_cap("bold");
    c.enter_blink_mode = string_cap("blink");
    c.enter_reverse_mode = string_cap("rev");
    c.clear_screen = string_cap("clear");
    c.clr_eol = string_cap("el");
    c.cursor_invisible = string_cap("civis");
    c.cursor_normal = string_cap("cnorm");
    c.keypad_xmit = string_cap("smkx");
    c.keypad_local = string_cap("rmkx");
    c.enter_ca_mode = string_cap("smcup");
    c.exit_ca_mode = string_cap("rmcup");
    c.enter_am_mode = string_cap("smam");
    c.exit_am_mode = string_cap("rmam");
    c.insert_character = string_cap("ich1");
    c.enter_insert_mode = string_cap("smir");
    c.exit_insert_mode = string_cap("rmir");
    c.acs_chars = string_cap("acsc");
    c.enter_alt_charset = string_cap("smacs");
    c.exit_alt_charset = string_cap("rmacs");
    c.enable_alt_charset = string_cap("enacs");
    c.auto_right_margin = flag_cap("am");
    c.back_color_erase = flag_cap("bce");
    int n = tigetnum(const_cast<char*>("colors"));
    // tigetnum answers with a negative number when the count is absent, which becomes 0 here.
    c.colours = n > 0 ? n : 0;
    // A colour count is of no use without a string that selects a foreground, in either the setaf
    // or the setf form.
    if (c.set_a_foreground.empty() && c.set_foreground.empty()) c.colours = 0;
    c.keep_trusted(rep_wanted_by_user());
    return c;
}

void TerminalCaps::keep_trusted(bool rep_wanted) {
    if (!rep_wanted) repeat_char.clear();
}

bool TerminalCaps::rep_wanted_by_user() {
    // Only the exact value "1" turns rep on; unset, empty or "yes" all leave it off.
    const char* value = std::getenv("QUIRVA_TERMINAL_REP");
    return value != nullptr && std::strcmp(value, "1") == 0;
}

TerminalCaps TerminalCaps::ansi(int colours) {
    TerminalCaps c;
    c.cursor_address = "\x1b[%i%p1%d;%p2%dH";
    c.column_address = "\x1b[%i%p1%dG";
    c.row_address = "\x1b[%i%p1%dd";
    c.parm_right_cursor = "\x1b[%p1%dC";
    c.parm_left_cursor = "\x1b[%p1%dD";
    c.parm_down_cursor = "\x1b[%p1%dB";
    c.parm_up_cursor = "\x1b[%p1%dA";
    c.erase_chars = "\x1b[%p1%dX";
    if (colours > 0) {
        // Three ranges: colour 4 gives "\x1b[34m", 12 gives "\x1b[94m" (12 - 8 = 4) and 200 gives
        // "\x1b[38;5;200m". The conditionals make fill_simple decline this string, so curses
        // expands it.
        c.set_a_foreground = "\x1b[%?%p1%{8}%<%t3%p1%d%e%p1%{16}%<%t9%p1%{8}%-%d%e38;5;%p1%d%;m";
        c.set_a_background = "\x1b[%?%p1%{8}%<%t4%p1%d%e%p1%{16}%<%t10%p1%{8}%-%d%e48;5;%p1%d%;m";
    }
    c.parm_ich = "\x1b[%p1%d@";
    c.exit_attribute_mode = "\x1b[m";
    c.orig_pair = "\x1b[39;49m";
    c.cursor_home = "\x1b[H";
    c.carriage_return = "\r";
    c.cursor_right = "\x1b[C";
    c.cursor_left = "\b";
    c.enter_bold_mode = "\x1b[1m";
    c.enter_blink_mode = "\x1b[5m";
    c.enter_reverse_mode = "\x1b[7m";
    c.clear_screen = "\x1b[H\x1b[2J";
    c.clr_eol = "\x1b[K";
    c.cursor_invisible = "\x1b[?25l";
    c.cursor_normal = "\x1b[?25h";
    c.keypad_xmit = "\x1b[?1h\x1b=";
    c.keypad_local = "\x1b[?1l\x1b>";
    c.enter_ca_mode = "\x1b[?1049h";
    c.exit_ca_mode = "\x1b[?1049l";
    c.enter_insert_mode = "\x1b[4h";
    c.exit_insert_mode = "\x1b[4l";
    c.acs_chars = "``aaffggiijjkkllmmnnooppqqrrssttuuvvwwxxyyzz{{||}}~~";
    c.enter_alt_charset = "\x1b(0";
    c.exit_alt_charset = "\x1b(B";
    c.auto_right_margin = true;
    c.back_color_erase = false;
    c.colours = colours;
    return c;
}

namespace {

void append_decimal(std::string& out, int value) {
    // Sixteen characters hold any 32-bit int with its sign, so the conversion cannot run out of
    // room.
    char digits[16];
    auto [end, ec] = std::to_chars(digits, digits + sizeof digits, value);
    out.append(digits, end);
}

// `cap` with its parameters filled in, when it is written only with %i, %p1%d, %p2%d and %%:
// the cursor moves and counts of the common terminals, done here without curses'
// interpreter (a thousand instructions each, over a hundred of them for a first screen).
// False for any other form, which curses fills in.
bool fill_simple(const std::string& cap, int a, int b, std::string& out) {
    out.clear();
    for (std::size_t i = 0; i < cap.size(); ++i) {
        char c = cap[i];
        if (c != '%') {
            out += c;
            continue;
        }
        if (i + 1 >= cap.size()) return false;
        char code = cap[++i];
        if (code == '%') {
            out += '%';
        } else if (code == 'i') {  // the first two parameters counted from 1
            ++a;
            ++b;

        } else if (code == 'p' && i + 3 < cap.size() && (cap[i + 1] == '1' || cap[i + 1] == '2') &&
                   cap[i + 2] == '%' && cap[i + 3] == 'd') {
            append_decimal(out, cap[i + 1] == '1' ? a : b);
            // Moves i to the 'd'; the loop's step then goes to the character after it.
            i += 3;
        } else {
            return false;
        }
    }
    return true;
}

}  // namespace

std::string TerminalCaps::param(const std::string& cap, int a) {
    if (cap.empty()) return {};
    if (std::string out; fill_simple(cap, a, 0, out)) return out;
    const char* s = tiparm(cap.c_str(), a);
    // The result lies in a buffer that curses reuses, so it is copied before another expansion can
    // overwrite it.
    return s ? std::string(s) : std::string();
}

std::string TerminalCaps::attributes(bool bold, bool blink, bool reverse) const {
    if (set_attributes.empty()) return {};
    // sgr takes nine parameters in a fixed order: standout, underline, reverse, blink, dim, bold,
    // invisible, protected, alternate charset. It sets them all at once, so the zeros switch the
    // others off.
    const char* s = tiparm(set_attributes.c_str(), 0, 0, reverse ? 1 : 0, blink ? 1 : 0, 0,
                           bold ? 1 : 0, 0, 0, 0);
    return s ? std::string(s) : std::string();
}

std::string TerminalCaps::param(const std::string& cap, int a, int b) {
    if (cap.empty()) return {};
    if (std::string out; fill_simple(cap, a, b, out)) return out;
    const char* s = tiparm(cap.c_str(), a, b);
    return s ? std::string(s) : std::string();
}

}  // namespace quirva
