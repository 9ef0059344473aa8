// " Srch/Prt ": the search for the first record whose chosen field begins with a typed
// text; "Prt Series": the current document printed for each record of a range.
#include "records/search_series.hpp"
#include "core/document.hpp"

#include <algorithm>
#include <array>
#include <optional>
#include <string>

#include "basic/numbers.hpp"
#include "core/current_record.hpp"
#include "core/program.hpp"
#include "core/sort_table.hpp"
#include "records/record_screens.hpp"
#include "ui/box_glyphs.hpp"
#include "ui/entry_form.hpp"
#include "ui/screen_areas.hpp"
#include "ui/typed_answer.hpp"

namespace quirva {

namespace {

constexpr int last_searched_record = 1000;
// The short pauses after "DONE      " and after a series in code order, in milliseconds.
constexpr int search_done_pause = 400;
constexpr int series_end_pause = 300;

bool escape_pressed(Program& p) {
    return p.read_key_now().is_char(keys::escape);
}

// Reads a whole typed line at (row, col) after `prompt`.
std::string read_line_at(Program& p, int row, int col, std::string_view prompt = {}) {
    p.screen.locate(row, col);
    return ask_line(p.screen, p.keys, prompt);
}

}  // namespace

std::optional<std::string> ask_search_line(Program& p) {
    static constexpr std::array<std::string_view, 6> legend = {
        "Line 1 = CODE", "Line 2 = NAME", "Line 3 = ADDR",
        "Line 4 = CITY", "Line 5 = OPT",  "Line 6 = ZIP",
    };
    std::string answer;
    // Only the six lines of the legend (or the cancel) are taken: any other answer would
    // leave the search comparing a field the operator did not choose, so it is asked again
    // with the legend still shown.
    for (;;) {
        p.highlight_colours();
        for (int i = 0; i < 6; ++i) p.write_at(7 + i, 2, legend[static_cast<std::size_t>(i)]);
        p.text_colours();
        p.blank(23, 2, 75);
        p.write_at(23, 68, "\\ =Cancel");
        answer = read_line_at(p, 23, 10, "Enter Line Number To Search On: ");
        if (answer == "\\") break;
        if (answer.size() == 1 && answer[0] >= '1' && answer[0] <= '6') break;
    }
    clear_search_legend(p);
    if (answer == "\\") {
        p.clear_screen();
        clear_lines_and_totals(p.document);
        return std::nullopt;
    }
    return answer;
}

std::string pick_search_field(const Program& p, const std::string& answer, SearchField& field,
                              std::string& search_text) {
    static constexpr std::array<int, 6> widths = {18, 25, 25, 25, 25, 9};
    if (answer.size() == 1 && answer[0] >= '1' && answer[0] <= '6') {
        field.line = answer[0] - '0';
        field.width = widths[static_cast<std::size_t>(field.line - 1)];
    }
    const AddressRecord& r = p.record;
    const std::string* text = nullptr;
    switch (field.line) {
        case 1:
            text = &r.code;
            break;
        case 2:
            text = &r.name;
            break;
        case 3:
            text = &r.addr;
            break;
        case 4:
            text = &r.city;
            break;
        case 5:
            text = &r.opt;
            break;
        case 6:
            text = &r.zip;
            break;
        default:
            return {};  // no field chosen yet: nothing to compare
    }
    auto width = static_cast<std::size_t>(field.width);
    // A search text shorter than the field matches every field that begins with it; one
    // that is empty or as long as the field is compared over the whole field.
    std::size_t length =
        !search_text.empty() && search_text.size() <= width - 1 ? search_text.size() : width;
    if (search_text.size() > length) search_text.resize(length);
    return text->substr(0, std::min(length, text->size()));
}

namespace {

char upper_letter(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// search_matches on the field's own bytes, without copies: the search reads a thousand
// records for each search.
bool field_matches(std::string_view field_text, std::size_t width, std::string_view search_text) {
    if (width == 0) return false;
    const std::size_t length =
        !search_text.empty() && search_text.size() < width ? search_text.size() : width;
    // An empty search text compares with the whole field and so never matches.
    field_text = field_text.substr(0, length);
    search_text = search_text.substr(0, length);
    if (field_text.size() != search_text.size()) return false;
    for (std::size_t i = 0; i < length; ++i) {
        if (upper_letter(field_text[i]) != upper_letter(search_text[i])) return false;
    }
    return true;
}

// Where each search line's field lies in a stored record.
constexpr std::array<std::size_t, 6> field_offsets = {0, 18, 43, 68, 93, 118};

}  // namespace

bool search_matches(const std::string& field_text, const SearchField& field,
                    const std::string& search_text) {
    if (field.width <= 0) return false;
    return field_matches(field_text, static_cast<std::size_t>(field.width), search_text);
}

Next run_search(Program& p) {
    // search_records
    std::string search_text;
    p.write_at(22, 68, "\\ =Cancel");
    p.screen.locate(22, 10);
    search_text = ask_line(p.screen, p.keys, "Search For                 : ");
    if (search_text == "\\") {
        p.document.entry.frame_only_once = true;
        p.clear_screen();
        p.document.address.skip_ship_to_once = true;
        draw_entry_form(p);
        return Next::address_panel_then_menu;
    }
    std::optional<std::string> line = ask_search_line(p);
    if (!line) return Next::main_menu;

    clear_message_area(p);
    p.write_at(21, 48, "SEARCHING");
    p.write_at(23, 5, "PRESS ESC TO QUIT");
    open_record_file(p);
    // The field and the length compared are settled by the line chosen (one of 1 to 6).
    SearchField field;
    pick_search_field(p, *line, field, search_text);
    const std::size_t offset = field_offsets[static_cast<std::size_t>(std::max(field.line, 1) - 1)];
    const auto width = field.line >= 1 ? static_cast<std::size_t>(field.width) : 0;
    // Each record is compared in its stored bytes; only the one the search stops at becomes
    // the current record.
    const std::uint8_t* stored = nullptr;
    auto field_of = [&] {
        return std::string_view(reinterpret_cast<const char*>(stored) + offset, width);
    };
    long stored_number = 0;
    // The record read last becomes the current record, as reading it one by one would leave.
    auto make_current = [&] {
        RecordFile::Record record;
        std::copy_n(stored, RecordFile::record_size, record.begin());
        p.record = AddressRecord::from_bytes(record);
        p.record_number = stored_number;
    };
    bool found_nothing = true;
    bool counter_labelled = false;
    for (int c = 1; c <= last_searched_record; ++c) {
        stored = p.record_file->view(c);
        stored_number = c;
        if (field_matches(field_of(), width, search_text)) {
            make_current();
            close_record_file(p);
            show_record_in_panel(p);
            clear_message_area(p);
            return Next::confirmation_menu;
        }
        if (escape_pressed(p)) {
            found_nothing = false;
            break;
        }
        // The counter of records read, drawn as a whole number at the screen's next update.
        if (!counter_labelled) p.write_at(23, 48, "RECD#  ");
        counter_labelled = true;
        p.screen.count_at(23, 55, c);
    }
    if (stored != nullptr) make_current();
    close_record_file(p);
    if (found_nothing) {
        p.write_at(21, 47, "DONE      ");
        p.keys.pause(search_done_pause);
    }
    reset_sort_table(p.sort_table);
    clear_message_area(p);
    clear_form_area(p);
    return Next::address_panel_then_menu;
}

namespace {

// What the operator asked of a series: the records, the codes and the order.
struct SeriesRequest {
    double start_value = 0;  // the starting and ending record numbers as typed
    double end_value = 0;
    std::string start_code;  // the code range of a series in code order; empty: all codes
    std::string end_code;
    bool code_order = false;
};

void show_series_prompts(Program& p) {
    p.text_colours();
    p.write_at(19, 35, "ENTER STARTING RECD# ");
    p.write_at(20, 35, "ENTER ENDING RECD#   ");
    const std::string arrow = glyph::text(glyph::right_arrow);
    p.write_at(21, 29, arrow);
    p.write_at(22, 29, arrow);
    p.write_at(21, 2, "ENTER NUMBER CODES ONLY!   ");
    p.write_at(21, 30, "     ENTER STARTING CODE  ");
    p.write_at(22, 35, "ENTER ENDING CODE    ");
    p.write_at(19, 69, "\\ =Cancel");
}

// Each answer is typed from column 59, after "? " at column 57.
std::string ask_series_answer(Program& p, int row) {
    p.screen.locate(row, 57);
    return ask_text(p.screen, p.keys, "");
}

bool outside_series_range(double value) {
    return value < 1 || value > 1000;
}

// The starting and ending record numbers; false when the operator cancelled with "\".
bool ask_series_range(Program& p, SeriesRequest& request) {
    for (;;) {
        std::string answer = ask_series_answer(p, 19);
        if (answer == "\\") return false;
        request.start_value = numeric_value(answer);
        if (!outside_series_range(request.start_value)) break;
        p.blank(19, 64, 4);
    }
    const auto first = static_cast<double>(whole_number(request.start_value));
    for (;;) {
        request.end_value = numeric_value(ask_series_answer(p, 20));
        if (!outside_series_range(request.end_value) && first <= request.end_value) return true;
        p.blank(20, 64, 4);
    }
}

void ask_series_codes(Program& p, SeriesRequest& request) {
    auto ask_code = [&p](int row) {
        for (;;) {
            std::string code = ask_series_answer(p, row);
            if (code.size() <= AddressRecord::code_width) return code;
            p.blank(row, 57, 24);
        }
    };
    request.start_code = ask_code(21);
    request.end_code = ask_code(22);
}

void ask_series_order(Program& p, SeriesRequest& request) {
    for (;;) {
        p.write_at(23, 59, "N");
        p.screen.locate(23, 35);
        std::string answer = ask_line(p.screen, p.keys, "SORTED   Y/N          ? ");
        if (answer.empty()) answer = "N";
        if (answer == "Y" || answer == "y" || answer == "N" || answer == "n") {
            request.code_order = answer == "Y" || answer == "y";
            return;
        }
    }
}

// A series in code order: the records of the range (and of the code range, if one was
// given) are sorted by code into the sort table.
void prepare_series(Program& p, SeriesRequest& request) {
    if (!request.code_order) {
        p.clear_screen();
        return;
    }
    CodeRange range;
    bool code_range = !request.start_code.empty() || !request.end_code.empty();
    if (code_range) {
        std::string& start = request.start_code;
        std::string& end = request.end_code;
        if (start.empty()) start = end;
        if (end.empty()) end = start;
        start.resize(AddressRecord::code_width, ' ');
        end.resize(AddressRecord::code_width, ' ');
        if (compare_codes(start, end) > 0) std::swap(start, end);
        range = CodeRange{start, end};
    }
    p.clear_screen();
    p.write_at(20, 50, "SORTING!");
    load_sort_table(p, whole_number(request.start_value), whole_number(request.end_value), 20, 60,
                    code_range ? &range : nullptr);
    close_record_file(p);
    sort_by_code(p.sort_table);
    clear_lower_screen(p);
}

// Prints the document for each record of the series, stopping at Esc between records.
void print_each(Program& p, const SeriesRequest& request, const SeriesRecordPrinter& print_record) {
    p.clear_screen();
    p.write_at(21, 35, "PRINTING!");
    p.write_at(23, 5, "PRESS ESC TO QUIT");
    open_record_file(p);
    int printed_count = 0;
    // Prints the document for the record just read unless it is empty; true when the
    // operator pressed Esc.
    auto print_read_record = [&] {
        if (!p.record.is_empty()) {
            ++printed_count;
            p.write_at(21, 46, WholeNumberPrint(printed_count).text());
            print_record(p);
        }
        return escape_pressed(p);
    };
    bool quit = false;
    if (request.code_order) {
        const SortTable& table = p.sort_table;
        for (int slot = 1; slot <= table.next_slot && !quit; ++slot) {
            long number = table.sort_records[static_cast<std::size_t>(slot)];
            if (number == 0) {
                quit = escape_pressed(p);  // the empty first slot
            } else {
                read_address_record(p, static_cast<double>(number));
                quit = print_read_record();
            }
        }
        if (!quit) p.keys.pause(series_end_pause);
    } else {
        // The values as typed: a starting 1.5 reads records 2, 2 (2.5), 4 (3.5) ...
        for (double v = request.start_value; v <= request.end_value && !quit; v += 1) {
            read_address_record(p, v);
            quit = print_read_record();
        }
    }
    close_record_file(p);
}

}  // namespace

Next print_series(Program& p, const SeriesRecordPrinter& print_record) {
    p.sort_table.next_slot = 0;
    show_series_prompts(p);
    SeriesRequest request;
    if (!ask_series_range(p, request)) {
        // Cancel: back to the form without a series.
        p.document.entry.frame_only_once = true;
        draw_entry_form(p);
        clear_form_area(p);
        p.document.address.skip_ship_to_once = true;
        return Next::address_panel_then_menu;
    }
    ask_series_codes(p, request);
    ask_series_order(p, request);
    prepare_series(p, request);

    p.write_at(23, 5, "Prepare to Print!  Press <Enter> Key to Print.   ESC to Cancel.           ");
    if (p.wait_key().is_char(keys::escape)) {
        clear_record_fields(p.document, p.record);
        p.document.address.skip_ship_to_once = false;
    } else {
        print_each(p, request, print_record);
    }

    reset_sort_table(p.sort_table);
    p.clear_screen();
    draw_entry_form(p);
    clear_form_area(p);
    return Next::address_panel_then_menu;
}

void ask_copies_of_each(Program& program) {
    Program& p = program;
    Document& d = p.document;
    clear_message_area(p);
    p.write_at(21, 38, "1");
    p.highlight_colours();
    p.write_at(21, 11, "How Many Copies of Each ? ");
    p.text_colours();
    p.screen.locate(21, 38);
    d.series.series_copies_text = read_line(p.screen, p.keys);
    if (d.series.series_copies_text.empty()) d.series.series_copies_text = "1";
    d.series.series_copies = numeric_value(d.series.series_copies_text);
    d.series.series_copies_left = d.series.series_copies;
}

Next run_series(Program& p, const SeriesRecordPrinter& print_record) {
    ask_copies_of_each(p);
    return print_series(p, print_record);
}

}  // namespace quirva
