#include "utilities/printer_commands.hpp"
#include "core/printer_command_set.hpp"

#include <cstdint>

#include "basic/numbers.hpp"
#include "core/program.hpp"
#include "platform/error.hpp"
#include "platform/files.hpp"
#include "ui/bar_menu.hpp"
#include "ui/typed_answer.hpp"
#include "utilities/utility_screens.hpp"

namespace quirva {

namespace {

const std::array<double, 9>& codes_of(const PrinterCommandSet& set, CommandHalf half) {
    return half == CommandHalf::on ? set.on_codes : set.off_codes;
}

}  // namespace

std::string printer_commands_file_text(const PrinterCommandSet& set) {
    std::string text;
    for (double code : set.on_codes) text += number_print(code) + "\r\n";
    for (double code : set.off_codes) text += number_print(code) + "\r\n";
    return text;
}

void load_printer_commands(Program& p) {
    ValueReader file = ValueReader::open(p.dir, printer_commands_file_name);
    for (double& code : p.printer_commands.on_codes) code = file.read_number();
    for (double& code : p.printer_commands.off_codes) code = file.read_number();
}

void send_printer_commands(Program& p, CommandHalf half) {
    p.printer.port().name_job("PRINTER-CODES");
    for (double code : codes_of(p.printer_commands, half)) {
        long byte = whole_number(code);
        if (byte < 0 || byte > 255) {
            throw BasicError{error_number::illegal_function_call,
                             "printer code" + number_text(code) + " is outside 0 to 255"};
        }
        p.printer.send(static_cast<std::uint8_t>(byte));
    }
    p.printer.end_line();
}

void show_printer_commands(Program& p, CommandHalf half) {
    const bool on = half == CommandHalf::on;
    const auto& codes = codes_of(p.printer_commands, half);
    std::string line = on ? "ON: " : "OFF: ";
    for (std::size_t i = 0; i < codes.size(); ++i) {
        // The ON line sets its first four codes a little apart from the other five.
        if (i > 0) line += (on && i == 4) ? "  " : " ";
        line += number_print(codes[i]);
    }
    p.write_at(on ? 8 : 10, 3, line);
}

namespace {

// The codes are typed 5 columns apart from column 33.
constexpr int first_code_col = 33;
constexpr int code_step = 5;

// A code as it stands in its place on the entry rows: "27", "12.6", "-1"; cut to leave a
// space before the next code.
std::string code_as_shown(double code) {
    std::string text = number_text(code);
    if (!text.empty() && text.front() == ' ') text.erase(0, 1);
    return text.substr(0, code_step - 1);
}

void show_codes_for_entry(Program& p, int row, const std::array<double, 9>& codes) {
    for (std::size_t i = 0; i < codes.size(); ++i) {
        p.write_at(row, first_code_col + code_step * static_cast<int>(i), code_as_shown(codes[i]));
    }
}

// The codes Enter keeps: those of PRTC2.DAT. Without the file (or past the end of a short
// one) they are the codes last read or entered, 0 at first, so entering still works and
// writes the file whole.
void read_codes_for_entry(Program& p) {
    try {
        load_printer_commands(p);
    } catch (const BasicError&) {
        // Not reported: entering is how a missing or short file is mended.
    }
}

// One code typed over the one shown at `col`; Enter alone keeps it.
double enter_code(Program& p, int row, int col, double current) {
    std::string typed =
        read_over(p.screen, p.keys, {row, col, col + code_step - 1, code_as_shown(current).size()});
    return typed.empty() ? current : numeric_value(typed);
}

}  // namespace

void enter_printer_commands(Program& p) {
    // The codes are gathered first and PRTC2.DAT replaced only when all 18 are typed, so an
    // error or an interruption while typing leaves the old file whole.
    read_codes_for_entry(p);
    PrinterCommandSet entered = p.printer_commands;
    p.write_at(8, 3, "Enter ON commands (9 codes) :");
    show_codes_for_entry(p, 8, entered.on_codes);
    for (std::size_t i = 0; i < 18; ++i) {
        if (i < 9) {
            p.write_at(8, 3, "Enter ON commands (9 codes) :");
            p.write_at(12, 3, "Press <ENTER> key after each code.");
            int col = first_code_col + code_step * static_cast<int>(i);
            entered.on_codes[i] = enter_code(p, 8, col, entered.on_codes[i]);
        } else {
            p.blank(12, 3, 50);
            p.write_at(10, 3, "Enter Off commands (9 codes):");
            if (i == 9) show_codes_for_entry(p, 10, entered.off_codes);
            int col = first_code_col + code_step * static_cast<int>(i - 9);
            entered.off_codes[i - 9] = enter_code(p, 10, col, entered.off_codes[i - 9]);
        }
    }
    p.dir.replace(printer_commands_file_name, printer_commands_file_text(entered));
    p.printer_commands = entered;
    p.write_at(12, 3, "     Commands are saved!");
}

namespace {
// The ON and OFF items: the codes read again, sent, shown, and the operator told.
void send_and_show(Program& p, CommandHalf half, std::string_view sent) {
    p.blank(8, 3, 76);
    p.blank(10, 3, 76);
    load_printer_commands(p);
    send_printer_commands(p, half);
    show_printer_commands(p, half);
    p.write_at(12, 3, sent);
}
}  // namespace

enum class CommandsChoice { on_command = 1, off_command, enter_commands, main_menu };

Next run_printer_commands_screen(Program& p) {
    p.text_colours();
    const BarMenu menu{.bar_items = {"    ON Command    ", "   OFF Command    ",
                                     "  ENTER Commands  ", "    Main Menu     "},
                       .bar_row = 18,
                       .bar_left = 4,
                       .bar_right = 80,
                       .bar_item_width = 19};
    for (;;) {
        p.write_at(23, 4, "Printer Must Be Turned On!");
        switch (choose<CommandsChoice>(p, menu)) {
            case CommandsChoice::on_command:
                send_and_show(p, CommandHalf::on,
                              "ON Command Sent To Printer!  Please align paper in printer!     ");
                break;
            case CommandsChoice::off_command:
                send_and_show(p, CommandHalf::off,
                              "OFF Command Sent To Printer! Please align paper in printer!     ");
                break;
            case CommandsChoice::enter_commands:
                p.blank(12, 3, 75);
                p.blank(8, 3, 76);
                p.blank(10, 3, 76);
                enter_printer_commands(p);
                break;
            default:  // main_menu
                p.clear_screen();
                return Next::main_menu;
        }
    }
}

}  // namespace quirva
