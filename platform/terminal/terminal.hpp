#pragma once
// The terminal front end: presents the cell buffer on a real terminal through ncursesw and
// turns what the terminal sends into Keys.
#include <memory>

#include "platform/keyboard.hpp"
#include "platform/screen.hpp"

namespace quirva {

class TerminalFrontEnd : public KeySource {
public:
    // Takes over the terminal; raises std::runtime_error when there is none.
    explicit TerminalFrontEnd(Screen& screen);
    ~TerminalFrontEnd() override;  // restores the terminal

    Key wait_key() override;  // presents the screen, then waits without using the CPU
    Key read_key_now() override;
    void flush() override;
    void pause(int milliseconds) override;

    // Writes the cells that changed since the last presentation.
    void present();
    // Gives the terminal back (before another program is started) and takes it again.
    void suspend();
    void resume();

    struct State;

private:
    std::unique_ptr<State> state_;
};

}  // namespace quirva
