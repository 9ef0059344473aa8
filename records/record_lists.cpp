// The record lists of " View/Sel ": records of a range in number order or in code order,
// page by page, with the picking of one record number.
#include <string>
#include <string_view>

#include "basic/numbers.hpp"
#include "core/current_record.hpp"
#include "core/program.hpp"
#include "core/sort_table.hpp"
#include "records/record_lists.hpp"
#include "records/record_screens.hpp"
#include "ui/entry_form.hpp"
#include "ui/screen_areas.hpp"
#include "ui/typed_answer.hpp"

namespace quirva {

namespace {

constexpr int first_list_row = 2;
constexpr int last_list_row = 21;  // 20 rows a page

// What differs between the range prompts of the two lists.
struct RangeVariant {
    std::string_view ending_prompt;
    int cancel_col;
    int bad_start_blank;  // spaces at row 22, column 46
    int bad_end_col;      // 5 spaces at row 23 from this column
};
constexpr RangeVariant number_order_range{"ENTER ENDING RECD#    ", 62, 6, 64};
constexpr RangeVariant code_order_range{"ENTER ENDING RECD#   ", 70, 5, 46};

struct RecordRange {
    long first = 0;     // the starting value rounded
    double last = 0.0;  // the ending value as typed
};

// A range answer: typed text at column 46, after "? " at column 44.
std::string ask_range_answer(Program& p, int row) {
    p.screen.locate(row, 44);
    return ask_text(p.screen, p.keys, "");
}

bool outside_list_range(double value) {
    return value < 1 || value > 1000;
}

// False when the ending answer was "\".
bool ask_record_range(Program& p, const RangeVariant& variant, RecordRange& range) {
    p.write_at(22, 22, "ENTER STARTING RECD# ");
    p.write_at(23, 22, variant.ending_prompt);
    double start = numeric_value(ask_range_answer(p, 22));
    while (outside_list_range(start)) {
        p.blank(22, 46, variant.bad_start_blank);
        start = numeric_value(ask_range_answer(p, 22));
    }
    range.first = whole_number(start);
    p.write_at(23, variant.cancel_col, "\\ =Cancel");
    for (;;) {
        std::string answer = ask_range_answer(p, 23);
        if (answer == "\\") return false;
        double end = numeric_value(answer);
        if (outside_list_range(end)) {
            p.blank(23, variant.bad_end_col, 5);
            continue;
        }
        if (static_cast<double>(range.first) > end) {
            p.blank(23, 64, 4);
            continue;
        }
        range.last = end;
        return true;
    }
}

void show_page_prompt(Program& p, std::string_view select_text) {
    p.write_at(23, 5, "PRESS ANY KEY TO CONTINUE               ");
    p.write_at(23, 50, select_text);
    p.write_at(24, 5, "PRESS ESC TO QUIT");
}

void show_end_prompt(Program& p, std::string_view select_text) {
    p.write_at(23, 5, "PRESS ANY KEY TO RETURN TO MENU         ");
    p.write_at(23, 50, select_text);
}

bool is_select_key(const Key& key) {
    return key.is_char('S') || key.is_char('s');
}

enum class PageKey { next_page, quit };

// The page prompt: "S" picks a record and asks again; Esc quits; any other key turns the
// page.
PageKey wait_page_key(Program& p, std::string_view select_text) {
    for (;;) {
        show_page_prompt(p, select_text);
        Key key = p.wait_key();
        if (key.is_char(keys::escape)) return PageKey::quit;
        if (!is_select_key(key)) return PageKey::next_page;
        select_record_number(p);
    }
}

// The end prompt: "S" picks a record and asks again; any other key ends the list.
void wait_end_key(Program& p, std::string_view select_text) {
    for (;;) {
        show_end_prompt(p, select_text);
        if (!is_select_key(p.wait_key())) return;
        select_record_number(p);
    }
}

}  // namespace

void select_record_number(Program& p) {
    p.screen.locate(23, 50);
    p.selected_record = ask_line(p.screen, p.keys, "Record Number ");
    p.blank(23, 50, 27);
}

void list_records_unsorted(Program& p) {
    RecordRange range;
    if (ask_record_range(p, number_order_range, range)) {
        p.clear_screen();
        long r = range.first;
        const long end = whole_number(range.last);
        constexpr std::string_view select_text = "S-Select One";
        bool at_end = false;
        while (!at_end) {
            for (int row = first_list_row; row <= last_list_row; ++row) {
                read_address_record(p, static_cast<double>(r));
                p.write_at(row, 2, number_print(static_cast<double>(r)));
                p.write_at(row, 8, p.record.code);
                p.write_at(row, 27, p.record.name);
                p.write_at(row, 53, p.record.addr);
                if (r == end) {
                    at_end = true;
                    break;
                }
                ++r;
            }
            if (at_end) {
                close_record_file(p);
                wait_end_key(p, select_text);
                break;
            }
            if (wait_page_key(p, select_text) == PageKey::quit) break;
            p.clear_screen();
            close_record_file(p);
        }
    }
    close_record_file(p);
}

void list_records_sorted(Program& p) {
    RecordRange range;
    if (ask_record_range(p, code_order_range, range)) {
        p.clear_screen();
        p.write_at(23, 30, "SORTING!");
        load_sort_table(p, range.first, whole_number(range.last), 23, 40);
        sort_by_code(p.sort_table);
        const SortTable& table = p.sort_table;
        constexpr std::string_view select_text = "S-Select one  ";
        int slot = 1;
        bool at_end = false;
        while (!at_end) {
            for (int row = first_list_row; row <= last_list_row; ++row) {
                long number = table.sort_records[static_cast<std::size_t>(slot)];
                if (number != 0) {
                    read_address_record(p, static_cast<double>(number));
                    p.write_at(row, 2, number_print(static_cast<double>(number)));
                    p.write_at(row, 10, p.record.code);
                    p.write_at(row, 50, p.record.name);
                }
                // The last slot is the end mark whether or not a record stood on it.
                if (slot >= table.next_slot) {
                    at_end = true;
                    break;
                }
                ++slot;
            }
            if (at_end) {
                wait_end_key(p, select_text);
                break;
            }
            if (wait_page_key(p, select_text) == PageKey::quit) break;
            p.clear_screen();
        }
    }
    reset_sort_table(p.sort_table);
    close_record_file(p);
}

Next run_record_list(Program& p) {
    // choose_list_order
    p.text_colours();
    p.clear_screen();
    p.write_at(20, 40, "1.NOT SORTED");
    p.write_at(21, 40, "2.SORTED IN ASCENDING ORDER");
    p.write_at(23, 34, "1");
    p.screen.locate(23, 20);
    std::string answer = ask_text(p.screen, p.keys, "WHAT NUMBER ");
    if (answer.empty()) answer = "1";
    if (answer == "2") {
        p.clear_screen();
        list_records_sorted(p);
    } else if (answer == "1") {
        p.clear_screen();
        list_records_unsorted(p);
    }
    p.clear_screen();
    draw_entry_form(p);
    clear_form_area(p);
    return Next::address_panel_then_menu;
}

}  // namespace quirva
