#pragma once
// What a terminal can do, as its terminfo entry describes it: the control strings the
// presenter needs, with padding removed, and the flags that change how it draws.
#include <string>

namespace quirva {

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
    bool auto_right_margin = false;  // writing the last column moves to the next line
    bool back_color_erase = false;   // erasing fills with the current background
    int colours = 0;                 // 0 when the terminal shows no colours

    // The entry of the terminal that curses has set up.
    static TerminalCaps from_terminfo();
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
