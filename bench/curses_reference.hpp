#pragma once
// ncurses drawing the same cells as quirva, on a terminal type of one's choice: the bytes
// curses' own optimiser sends, a reference the presenter must not exceed. Output goes to
// a temporary file, whose growth is the count.
#include <cstddef>
#include <memory>
#include <string>

#include "platform/terminal/reference_model.hpp"

class CursesReference {
public:
    explicit CursesReference(const std::string& terminal_type);
    ~CursesReference();
    CursesReference(const CursesReference&) = delete;
    CursesReference& operator=(const CursesReference&) = delete;

    bool ok() const;
    // Bytes of a refresh that draws `after` from a cleared, unknown terminal.
    std::size_t repaint(const quirva::Picture& after);
    // Bytes of a refresh from what curses drew last to `after`.
    std::size_t change(const quirva::Picture& after);

private:
    struct State;
    std::unique_ptr<State> state_;
};
