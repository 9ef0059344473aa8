/*
 * Shows the manual a page at a time or prints it, and prints the order form. Reading and printing
 * the manual share one loop, manual_reader, which pauses for a key after each page. The order form
 * takes a shorter path: question, lines, then paper feed. Each run function returns the screen
 * that comes next.
 */
#include "utilities/manual_reader.hpp"

#include "core/program.hpp"
#include "platform/files.hpp"
#include "ui/typed_answer.hpp"
#include "utilities/utility_screens.hpp"

namespace quirva {

namespace {

// Rows 1 to 21 hold text, which keeps row 23 free for the pause line.
constexpr int screen_lines_per_page = 21;
constexpr int printed_lines_per_page = 60;
// After this many lines the next key leaves for the main menu instead of another page.
constexpr int manual_line_limit = 600;
// Empty lines after each full printed page on continuous paper.
constexpr int page_gap_lines = 6;
constexpr int order_form_line_limit = 50;
// Empty lines that carry a dot-matrix printer past the order form.
constexpr int order_form_feed_lines = 19;
constexpr char form_feed = 12;

// Only a single Y or N, in either case, is an answer.
std::string yes_or_no(std::string answer) {
    // Anything else, such as "yes" or " Y", comes back unchanged, and the callers ask again.
    if (answer == "y") return "Y";
    if (answer == "n") return "N";
    return answer;
}

Next manual_reader(Program& p, bool print_mode) {
    const int lines_per_page = print_mode ? printed_lines_per_page : screen_lines_per_page;
    std::string laser_answer;
    p.text_colours();
    if (print_mode) {
        p.clear_screen();
        laser_answer = ask_laser_printer(p);
    }
    int manual_line_count = 0;
    bool end_reached = false;
    p.clear_screen();
    ValueReader manual = ValueReader::open(p.dir, manual_file_name);
    for (;;) {
        // Each printed page is a print job of its own (it ends at the pause).
        if (print_mode) p.printer.port().name_job("MANUAL");
        for (int page_line = 1; page_line <= lines_per_page; ++page_line) {
            ++manual_line_count;
            // The end is noticed only when one more line is wanted, so a manual of exactly 21
            // lines shows an empty second page before leaving.
            if (manual.at_end_of_bytes()) {
                end_reached = true;
                break;
            }
            std::string line = manual.read_line();
            if (print_mode) {
                p.printer.print(line);
                p.printer.end_line();
                if (page_line == printed_lines_per_page && laser_answer == "N") {
                    for (int i = 0; i < page_gap_lines; ++i) p.printer.end_line();
                }
            } else {
                p.write_at(page_line, 1, line);
                p.screen.new_line();
            }
        }
        p.write_at(23, 5, "Press any key to continue. ESC to Quit.");
        Key key = p.wait_key();
        p.clear_screen();
        if (key.is_char(keys::escape) || end_reached) return Next::opening_screen;
        // Tested only at a pause: on the screen 28 pages make 588 lines and the 29th makes 609,
        // while on paper page 10 ends at exactly 600.
        if (manual_line_count >= manual_line_limit) return Next::main_menu;
    }
}

}  // namespace

std::string ask_laser_printer(Program& p) {
    for (;;) {
        p.screen.locate(21, 5);
        std::string answer = yes_or_no(ask_line(
            p.screen, p.keys, "Are you printing with a HP LaserJet or a HP DeskJet ?  Y/N  "));
        if (answer == "Y" || answer == "N") return answer;
    }
}

Next run_read_manual(Program& p) {
    return manual_reader(p, false);
}

Next run_print_manual(Program& p) {
    return manual_reader(p, true);
}

Next run_order_form(Program& p) {
    p.text_colours();
    std::string answer;
    for (;;) {
        p.clear_screen();
        p.screen.locate(21, 5);
        answer =
            yes_or_no(ask_line(p.screen, p.keys, " Are you printing with a Laser Printer ? Y/N "));
        if (answer == "Y" || answer == "N") break;
    }
    // Opened before anything goes to the printer, so a missing form leaves the paper untouched.
    ValueReader form = ValueReader::open(p.dir, order_form_file_name);
    p.printer.port().name_job("ORDER-FORM");
    for (int i = 1; i <= order_form_line_limit; ++i) {
        p.printer.print(form.read_line());
        p.printer.end_line();
        // Tested after the read, so an empty form fails in read_line instead of passing as a
        // printed one.
        if (form.at_end_of_bytes()) break;
    }
    if (answer == "N") {
        for (int i = 0; i < order_form_feed_lines; ++i) p.printer.end_line();
        p.clear_screen();
    } else {
        p.clear_screen();
        p.printer.send(form_feed);
    }
    return Next::opening_screen;
}

}  // namespace quirva
