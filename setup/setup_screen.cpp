#include "setup/setup_screen.hpp"

#include <algorithm>
#include <charconv>
#include <string>
#include <string_view>

#include "basic/numbers.hpp"
#include "core/program.hpp"
#include "ui/typed_answer.hpp"

namespace quirva {

namespace {

// Labels are 40 characters from column 1; values and answers stand at column 43 and have
// the rest of the row.
constexpr int value_col = 43;
constexpr std::size_t value_width = Screen::cols - value_col + 1;

// Writes the label and the current value of an item. A value longer than 38 characters
// does not fit after column 43 and is written from column 1 of the next row.
// Nothing of an answer typed before is left beside the value.
void show_item(Program& p, int row, std::string_view label, const std::string& value) {
    p.write_at(row, 1, label);
    p.blank(row, value_col, static_cast<int>(value_width));
    p.write_at(row, value_col, value);
}

// How much of a value stands at column 43 of its row: a value too long for the row was
// shown from the start of the next one.
std::size_t shown_on_row(const std::string& value) {
    return value.size() <= value_width ? value.size() : 0;
}

// The answer typed at column 43 of the item's row over `shown` characters standing there:
// the whole line, no question mark.
std::string read_item_answer(Program& p, int row, std::size_t shown) {
    return read_over(p.screen, p.keys, {row, value_col, Screen::cols, shown});
}

// An item asked again after a rejected answer (items 6 and 10): `blanked` spaces are written
// over the answer, whose rest stays until the next answer is ended. Once an answer is taken
// the row shows the stored value alone.
template <typename Accept>
void edit_checked_item(Program& p, int row, std::string& value, int blanked, Accept accept) {
    std::size_t shown = shown_on_row(value);
    for (;;) {
        std::string answer = read_item_answer(p, row, shown);
        if (answer.empty() || accept(answer)) break;
        p.blank(row, value_col, blanked);
        shown = std::max(shown, answer.size());
    }
    write_over(p.screen, row, value_col, value, shown, Screen::cols);
}

// An item with no check: Enter alone keeps the value.
void edit_free_item(Program& p, int row, std::string_view label, std::string& value) {
    show_item(p, row, label, value);
    std::string answer = read_item_answer(p, row, shown_on_row(value));
    if (!answer.empty()) value = answer;
}

// Y/y gives "Y", N/n gives "N"; nothing else.
bool yes_or_no(const std::string& answer, std::string& value) {
    if (answer.empty()) return false;
    char c = answer[0];
    if (c == 'y' || c == 'Y') {
        value = "Y";
        return true;
    }
    if (c == 'n' || c == 'N') {
        value = "N";
        return true;
    }
    return false;
}

// A number as the question about a rate shows it: up to 6 digits, no trailing zeros, and no
// 0 before the decimal point (".055", as a rate is typed).
std::string shown_number(double value) {
    char text[32];
    auto [end, ec] = std::to_chars(text, text + sizeof text, value, std::chars_format::general, 6);
    std::string out(text, ec == std::errc{} ? end : text);
    if (out.size() > 1 && out[0] == '0' && out[1] == '.') out.erase(0, 1);
    return out;
}

// The rate question stands below the items, from column 1; its answer follows it.
constexpr int rate_question_row = 16;

// A sales-tax rate is a decimal fraction (.055 for 5.5 %): a rate of 1 or more is 100 % or
// more, most likely a percentage typed as it is said. The answer is kept as typed only when
// the operator says so; otherwise item 5 is asked again.
bool rate_confirmed(Program& p, const std::string& answer) {
    double rate = numeric_value(answer);
    if (rate < 1) return true;
    std::string question = shown_number(rate) + " is " + shown_number(rate * 100) +
                           " %. Keep it? Y/N; a rate is a decimal: " + shown_number(rate / 100);
    p.write_at(rate_question_row, 1, question);
    // Six digits keep the longest question (three numbers of 12 characters) within the row.
    int answer_col = std::min(static_cast<int>(question.size()) + 2, Screen::cols);
    bool keep = false;
    for (;;) {
        std::string reply =
            read_over(p.screen, p.keys, {rate_question_row, answer_col, Screen::cols, 0});
        std::string value;
        if (yes_or_no(reply, value)) {
            keep = value == "Y";
            break;
        }
        p.blank(rate_question_row, answer_col, Screen::cols - answer_col + 1);
    }
    p.blank(rate_question_row, 1, Screen::cols);
    return keep;
}

// Item 5, the sales-tax rate: free text, but a rate of 1 or more is asked about.
void edit_rate_item(Program& p, std::string& value) {
    for (;;) {
        show_item(p, 8, " 5. Sales Tax - Use Decimal Number     :", value);
        std::string answer = read_item_answer(p, 8, shown_on_row(value));
        if (answer.empty()) return;
        if (rate_confirmed(p, answer)) {
            value = answer;
            return;
        }
    }
}

bool is_record_file_digit(const std::string& answer) {
    return answer.size() == 1 && answer[0] >= '1' && answer[0] <= '5';
}

void edit_items(Program& p) {
    SetupRecord& s = p.setup;
    p.clear_screen();
    p.write_at(2, 1, " ENTER RETURN ADDRESS/PRINTING ADJUSTMENTS");
    edit_free_item(p, 4, " 1. Name                               :", s.return_name);
    edit_free_item(p, 5, " 2. Street                             :", s.return_street);
    edit_free_item(p, 6, " 3. City/State/Zip                     :", s.return_city_state_zip);
    edit_free_item(p, 7, " 4. Optional 4th Line                  :", s.return_line4);
    edit_rate_item(p, s.sales_tax_rate);

    show_item(p, 9, " 6. Print Return Address   Y/N         :", s.print_return_address);
    edit_checked_item(p, 9, s.print_return_address, 8, [&](const std::string& answer) {
        return yes_or_no(answer, s.print_return_address);
    });

    s.address_spacing_flag = "N";

    for (;;) {
        show_item(p, 10, " 7. Line Feeds between Addresses. 1-4  :", s.address_line_feeds);
        std::string answer = read_item_answer(p, 10, shown_on_row(s.address_line_feeds));
        if (numeric_value(answer) > 4) continue;
        if (!answer.empty()) s.address_line_feeds = answer;
        break;
    }

    edit_free_item(p, 11, " 8. Line Feeds between State/Invoice   :", s.document_line_feeds);

    s.reserved_17 = "1";
    s.reserved_18 = "30";
    s.reserved_7.clear();

    edit_free_item(p, 12, " 9. Adjust Left Margin for Addresses   :", s.left_margin);

    show_item(p, 13, "10. Choose Home Record File 1,2,3,4,5  :", s.home_record_file);
    edit_checked_item(p, 13, s.home_record_file, 5, [&](const std::string& answer) {
        if (!is_record_file_digit(answer)) return false;
        s.home_record_file = answer;
        return true;
    });

    show_item(p, 14, "11. Print with Laser Printer?  Y/N     :", s.laser_printer);
    std::string answer = read_item_answer(p, 14, shown_on_row(s.laser_printer));
    if (!answer.empty() && !yes_or_no(answer, s.laser_printer)) s.laser_printer = answer;
}

// The " What Number " question: an answer whose value is 1 to 4.
std::string ask_choice(Program& p) {
    p.write_at(20, 56, " 1. Save Data ");
    p.write_at(21, 56, " 2. Start Over ");
    p.write_at(22, 56, " 3. Main Menu");
    for (;;) {
        p.screen.locate(23, 37);
        std::string answer = ask_text(p.screen, p.keys, " What Number ");
        if (answer.empty()) continue;
        double value = numeric_value(answer);
        if (value < 1 || value > 4) {
            p.blank(23, 52, 5);
            continue;
        }
        return answer;
    }
}

}  // namespace

Next run_setup_screen(Program& p) {
    for (;;) {
        edit_items(p);
        std::string choice = ask_choice(p);
        if (choice == "1") save_setup(p.setup, p.dir);
        p.clear_screen();
        if (choice == "1" || choice == "3") return Next::main_menu;
        // "2" starts over from the file; any other accepted answer starts over with the
        // edits kept in memory.
        if (choice == "2") load_setup(p.setup, p.dir);
    }
}

}  // namespace quirva
