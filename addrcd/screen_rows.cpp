/*
 * Draws the lower screen rows of the address-records screens. Questions and errors both blank the
 * message row first, and a question returns the typed text, the shown default or nothing on
 * cancel.
 */
#include "addrcd/screen_rows.hpp"

#include "basic/numbers.hpp"
#include "core/program.hpp"
#include "platform/error.hpp"
#include "ui/screen_areas.hpp"
#include "ui/typed_answer.hpp"

namespace quirva::addrcd {

std::string in_quotes(std::string_view text) {
    return "\"" + std::string(text) + "\"";
}

void write_message(Program& p, int row, std::string_view text) {
    // Text past 78 characters is cut, so a message that starts in column 2 ends by column 79.
    p.text_colours();
    p.blank(row, 1, 79);
    show_hint(p, row, 2, text.substr(0, message_width));
}

std::optional<std::string> ask_on_status_row(Program& p, std::string_view question,
                                             std::string_view shown, std::string_view help) {
    p.text_colours();
    p.blank(status_row, 1, 79);
    p.write_at(status_row, 2, question);
    // A question of 10 characters puts the answer in column 12.
    int answer_col = 2 + static_cast<int>(question.size());
    p.write_at(status_row, answer_col, shown);
    write_message(p, message_row, help);
    p.text_colours();
    std::string typed =
        read_over(p.screen, p.keys, {status_row, answer_col, answer_last_col, shown.size()});
    if (typed == "\\") return std::nullopt;
    // Enter alone takes the default, so an empty answer cannot replace a non-empty one.
    if (typed.empty()) return std::string(shown);
    return typed;
}

void report_error(Program& p, const BasicError& e) {
    clear_message_area(p);
    p.write_at(21, 5, "ERROR " + number_print(e.number));
    p.write_at(21, 16, "Press Any Key To Continue.");
    p.wait_key();
    p.text_colours();
    p.clear_screen();
}

}  // namespace quirva::addrcd
