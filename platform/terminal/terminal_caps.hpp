#pragma once
// What a terminal can do, as its terminfo entry describes it: the control strings the
// presenter needs, with padding removed, and the flags that change how it draws.
#include <string>

namespace quirva {

// What the presenter trusts, and why. A terminfo entry lists what its reference terminal
// can do, but a window announcing a type may be another program: `xterm-256color` is said
// by xterm, tmux and screen with common settings, the GNOME (VTE) and KDE terminals,
// PuTTY, alacritty, kitty, iTerm2, Terminal.app, mintty, Windows Terminal and the JetBrains
// IDEs. So a capability is used only where every such terminal carries it out:
//   cup, home, cr, cuf1, cub1, el, clear, sgr0, sgr, setaf/setab (setf/setb), bold, blink,
//       rev, civis, cnorm, smkx/rmkx, smcup/rmcup
//                  the VT100 and ISO 6429 core that every entry in use lists and that
//                  every curses program sends; nothing draws without them.
//   hpa, vpa, cuf, cub, cud, cuu (CSI G, d, C, D, B, A)
//                  ncurses itself moves the cursor with them under every type listed
//                  here, so a terminal that ignored them would break every curses program;
//                  the entries of each terminal above list all six.
//   ech (CSI X)    used only where the entry lists it (xterm, linux, VTE, PuTTY, Konsole,
//                  alacritty, kitty; not tmux or screen); ncurses erases with it there too,
//                  so every curses program relies on it, and tmux and screen carry it out
//                  when a window inside them announces xterm.
//   bce            taken from the entry: tmux, screen and the xterm-announcing terminals
//                  erase in the current background, as ncurses relies on.
//   smam/rmam, smir/rmir, ich1, ich
//                  only for the bottom-right cell; a terminal that ignores smam/rmam
//                  (DECAWM) is rare, and the insert ways are used only without them.
//   acsc, smacs, rmacs, enacs
//                  the line-drawing set where the locale is not UTF-8: ncurses draws its
//                  boxes with it under every type here.
//   rep (CSI b)    never by default: tmux 3.3 repeats only an ASCII character, GNU screen
//                  none, and VTE, PuTTY, iTerm2 and JetBrains' terminal (some versions)
//                  none at all; ncurses does not send it in a UTF-8 locale either. It is
//                  kept only when QUIRVA_TERMINAL_REP=1 says the terminal is a real xterm.
struct TerminalCaps {
    // Parameterised strings (terminfo syntax; rows and columns counted from 0).
    std::string cursor_address;     // cup: row, column
    std::string column_address;     // hpa: column on the current row
    std::string row_address;        // vpa: row, in the current column
    std::string parm_right_cursor;  // cuf: move right by n
    std::string parm_left_cursor;   // cub: move left by n
    std::string parm_down_cursor;   // cud: move down by n
    std::string parm_up_cursor;     // cuu: move up by n
    std::string erase_chars;        // ech: blank n cells from the cursor, which stays
    std::string repeat_char;        // rep: a character, then how many times in all
    std::string set_attributes;     // sgr: all nine modes at once (all off but those given)
    std::string set_a_foreground;   // setaf: ANSI colour order
    std::string set_a_background;   // setab
    std::string set_foreground;     // setf: the older colour order, which is the PC's
    std::string set_background;     // setb
    std::string parm_ich;           // ich: insert n blanks
    // Plain strings.
    std::string exit_attribute_mode;  // sgr0
    std::string orig_pair;            // op: the terminal's own colours back
    std::string cursor_home;
    std::string carriage_return;
    std::string cursor_right;  // cuf1
    std::string cursor_left;   // cub1
    std::string enter_bold_mode;
    std::string enter_blink_mode;
    std::string enter_reverse_mode;
    std::string clear_screen;
    std::string clr_eol;
    std::string cursor_invisible;
    std::string cursor_normal;
    std::string keypad_xmit;
    std::string keypad_local;
    std::string enter_ca_mode;  // the alternate screen
    std::string exit_ca_mode;
    std::string enter_am_mode;  // automatic margins on and off
    std::string exit_am_mode;
    std::string insert_character;
    std::string enter_insert_mode;
    std::string exit_insert_mode;
    std::string acs_chars;             // acsc: pairs of line-drawing name and character
    std::string enter_alt_charset;     // smacs
    std::string exit_alt_charset;      // rmacs
    std::string enable_alt_charset;    // enacs: needed once before smacs works
    bool auto_right_margin = false;  // writing the last column moves to the next line
    bool back_color_erase = false;   // erasing fills with the current background
    int colours = 0;                 // 0 when the terminal shows no colours

    // The entry of the terminal that curses has set up, with only what the presenter
    // trusts (see above): `rep` only when QUIRVA_TERMINAL_REP=1 is in the environment.
    static TerminalCaps from_terminfo();
    // Drops what not every terminal announcing a type carries out; `rep_wanted` keeps rep.
    void keep_trusted(bool rep_wanted);
    // QUIRVA_TERMINAL_REP=1: the user says the terminal repeats any character with rep.
    static bool rep_wanted_by_user();
    // The entry of the named terminal type, read without taking a terminal; false when the
    // type is not known. Curses' own terminal, if any, stays the current one.
    static bool for_type(const std::string& name, TerminalCaps& caps);
    // A typical ANSI terminal (xterm-like) with the given number of colours, without
    // automatic-margin control: for tests.
    static TerminalCaps ansi(int colours);

    // A parameterised string with its parameters filled in.
    static std::string param(const std::string& cap, int a);
    static std::string param(const std::string& cap, int a, int b);
    // sgr with only its bold (6), blink (4) and reverse (3) parameters given.
    std::string attributes(bool bold, bool blink, bool reverse) const;
};

// A terminfo string without its padding ("$<5>" and the like), which modern terminals do
// not need and which must never reach the terminal as text.
std::string without_padding(const char* cap);

}  // namespace quirva
