/*
 * Queues tasks until the first key wait, then runs them in the order given; afterwards new tasks
 * run at once.
 */
#include "platform/first_screen.hpp"

#include <utility>
#include <vector>

namespace quirva {

namespace {
std::vector<std::function<void()>>& waiting_tasks() {
    static std::vector<std::function<void()>> tasks;
    return tasks;
}
bool first_wait_passed = false;
}  // namespace

void after_first_screen(std::function<void()> task) {
    if (first_wait_passed) {
        task();
        return;
    }
    waiting_tasks().push_back(std::move(task));
}

void run_after_first_screen() {
    first_wait_passed = true;
    std::vector<std::function<void()>> tasks;
    // Emptied before running, so a task that calls this function again repeats nothing.
    tasks.swap(waiting_tasks());
    for (auto& task : tasks) task();
}

}  // namespace quirva
