// The smallest full-screen ncursesw program: the reference for quirva's start-up time and
// memory. It takes the terminal, draws one 80x25 screen of text, shows it, and then waits
// for a key as quirva does at its opening screen (so that the screen's last byte, not the
// bytes of endwin, ends the measured time), and gives the terminal back.
#include <curses.h>

#include <clocale>

int main() {
    std::setlocale(LC_CTYPE, "");
    initscr();
    raw();
    noecho();
    for (int row = 0; row < 25; ++row) {
        for (int col = 0; col < 80; ++col) {
            // The last cell is left alone: writing it would scroll many terminals.
            if (row == 24 && col == 79) break;
            mvaddch(row, col, static_cast<chtype>('A' + (row + col) % 26));
        }
    }
    refresh();
    getch();
    endwin();
    return 0;
}
