#pragma once
// Work that need not hold up the program's first screen: it is done when the program first
// waits for a key, once that screen is shown. The front ends run it from their wait for a key.
#include <functional>

namespace quirva {

// Adds `task` to the work done at the first wait for a key (at once when that has passed).
void after_first_screen(std::function<void()> task);

// Does the work given so far, each task once; the front ends call it before they wait.
void run_after_first_screen();

}  // namespace quirva
