#include "app/driver.hpp"
#include "core/sort_table.hpp"

#include <string>
#include <string_view>

#include "app/error_handler.hpp"
#include "basic/numbers.hpp"
#include "catalogue/catalogue_screen.hpp"
#include "core/program.hpp"
#include "document/document_screens.hpp"
#include "frame/frame_screens.hpp"
#include "journal/program_journal.hpp"
#include "platform/error.hpp"
#include "printing/printing_screens.hpp"
#include "records/record_screens.hpp"
#include "records/search_series.hpp"
#include "setup/setup_screen.hpp"
#include "utilities/utility_screens.hpp"

namespace quirva {

namespace {

// The series print of the record screens prints each record's document with the print
// run's routine; the two subsystems meet here.
Next run_series_of_documents(Program& p) {
    // Each document's entry carries the outcome of the one before, and SETUP2.DAT follows
    // the entries' numbers without a sync; when the series ends, however it ends, the last
    // outcome is written and SETUP2.DAT saved durably.
    struct NoteLast {
        Program& p;
        ~NoteLast() {
            write_noted_outcomes(p);
            try {
                p.number_watch.make_durable();
            } catch (const BasicError&) {
                // The journal keeps the number: the next print of it asks first.
            }
        }
    } note_last{p};
    return run_series(p, print_series_record);
}

struct Place {
    Next place;
    const char* name;
    Next (*step)(Program&);
};

constexpr Place places[] = {
#define QUIRVA_PLACE_ROW(place, step) {Next::place, #place, step},
    QUIRVA_PLACES(QUIRVA_PLACE_ROW)
#undef QUIRVA_PLACE_ROW
};

const Place* find_place(Next place) {
    for (const Place& row : places) {
        if (row.place == place) return &row;
    }
    return nullptr;
}

bool is_setup_file(const std::string& file) {
    if (file.size() != std::string_view(setup_file_name).size()) return false;
    for (std::size_t i = 0; i < file.size(); ++i) {
        char c = file[i] >= 'a' && file[i] <= 'z' ? static_cast<char>(file[i] - 32) : file[i];
        if (c != setup_file_name[i]) return false;
    }
    return true;
}

// Why SETUP2.DAT cannot be read, and how to mend it.
std::string setup_failure_report(const Program& p, const BasicError& e) {
    std::string dir = p.dir.dir().string();
    std::string file = e.file + " in " + dir;
    switch (e.number) {
        case error_number::file_not_found:
            if (p.dir.status(e.file).kind == FileStatus::Kind::missing) {
                return "quirva: " + file +
                       " is missing.\nCreate a data directory with: quirva "
                       "--init DIR";
            }
            return "quirva: " + file + " cannot be read: " + p.dir.status(e.file).what +
                   " stands in its place.\nPut the data directory's " + setup_file_name +
                   " file there.";
        case error_number::input_past_end:
            return "quirva: " + file + " " +
                   (e.detail.empty() ? "has fewer than 18 values" : e.detail) +
                   ".\nComplete it with the defaults for the missing values: quirva --check "
                   "--repair " +
                   dir;
        default:
            return "quirva: " + file + " cannot be read: error " + std::to_string(e.number) +
                   (e.detail.empty() ? "" : " (" + e.detail + ")") + ".";
    }
}

}  // namespace

const char* name_of(Next place) {
    const Place* row = find_place(place);
    return row ? row->name : "unknown";
}

Next dispatch(Program& p, Next place) {
    const Place* row = find_place(place);
    return row ? row->step(p) : Next::quit;
}

int run_program(Program& p, Next first) {
    p.screen.clear();
    try {
        p.colours = read_colour_scheme(p.dir);
    } catch (const BasicError& e) {
        p.exit_message = "quirva: cannot start in " + p.dir.dir().string() + ": error " +
                         std::to_string(e.number) + " reading " + colour_file_name +
                         (e.detail.empty() ? "" : " (" + e.detail + ")") +
                         ".\nCreate a data directory with: quirva --init DIR";
        p.exit_status = 1;
        return p.exit_status;
    }
    p.setup = SetupRecord{};
    p.sort_table = SortTable{};
    note_outcomes_of_last_run(p);
    Next current = first;
    return run_places(p, first, current);
}

int run_places(Program& p, Next first, Next& current) {
    Next next = first;
    while (next != Next::quit) {
        Next place = next;
        current = place;
        try {
            next = dispatch(p, place);
        } catch (const HandedOver&) {
            return p.exit_status;
        } catch (const BasicError& e) {
            try {
                next = error_handler(p, e);
            } catch (const BasicError&) {
                // The handler gives up its own report on a second fault; should its way out
                // fail too, the main menu is the place that needs nothing of the document.
                next = Next::main_menu;
            }
            // The main menu reads SETUP2.DAT each time it is drawn; without a readable file
            // it would fail again for ever, so the run ends with a report.
            if (place == Next::main_menu && next == Next::main_menu && is_setup_file(e.file)) {
                p.exit_message = setup_failure_report(p, e);
                p.exit_status = 1;
                return p.exit_status;
            }
        }
    }
    current = Next::quit;
    return p.exit_status;
}

}  // namespace quirva
