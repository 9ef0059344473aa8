/*
 * Runs a full-screen list of address records where the operator pages through, adds, edits,
 * empties and finds records. A loop rereads the record file, draws one page and hands the menu
 * choice to a handler. The handler leaves its outcome in the shared session: the page, the marked
 * record and a message that the next drawing shows. Records are typed and confirmed on a form.
 * Before a change is written the file is loaded again, and the change goes into that new copy, not
 * into the one the list was drawn from. A file error raised inside a handler is reported and the
 * loop goes on with the list.
 */
#include "addrcd/record_screens.hpp"
#include "addrcd/screen_rows.hpp"

#include <algorithm>
#include <optional>
#include <string_view>
#include <vector>

#include "addrcd/document_screens.hpp"
#include "addrcd/field_rules.hpp"
#include "basic/cp437.hpp"
#include "basic/numbers.hpp"
#include "core/program.hpp"
#include "core/setup_record.hpp"
#include "journal/journal_reports.hpp"
#include "journal/money_owed.hpp"
#include "journal/program_journal.hpp"
#include "platform/error.hpp"
#include "ui/bar_menu.hpp"
#include "ui/box_glyphs.hpp"
#include "ui/screen_areas.hpp"
#include "ui/typed_answer.hpp"

namespace quirva::addrcd {

namespace {

// Screen rows of the list.

// Columns of the list, as on the billing program's record list.
constexpr int number_col = 2;
// A code of up to 18 characters fills columns 8 to 25 and a name of up to 25 fills 27 to 51, so
// one blank column parts them from what follows. Wider fields would need these columns moved.
constexpr int code_col = 8;
constexpr int name_col = 27;
constexpr int city_col = 53;

// The record form: a single-line box round rows 1 to 20, its inside in the highlight colours.
constexpr int label_col = 5;
// A value of 25 characters ends in column 46, which leaves it clear of the notes at column 50.
constexpr int value_col = 22;
constexpr int note_col = 50;
// This row and the question row lie below the box, whose bottom edge is row 20, so a message or
// question does not overwrite the form.
constexpr int form_message_row = 22;
constexpr int form_question_row = 23;

using namespace glyph;

// The values start at 1 and follow the order of the captions in list_menu, because
// run_address_records compares the menu's result with them. Reorder both together.
enum Choice { next_page = 1, previous_page, add, edit, empty, find, file, leave };

// Each caption is padded to the nine characters of bar_item_width.
const BarMenu list_menu{.bar_items = {" Next Pg ", " Prev Pg ", "   Add   ", "  Edit   ",
                                      "  Empty  ", "  Find   ", "  File   ", "  Exit   "},
                        .bar_row = menu_row,
                        .bar_left = 5,
                        .bar_right = 80,
                        .bar_item_width = 9};

// What the handlers share between passes of the loop. It is built by position in
// run_address_records, so a new or moved field must be matched there.
struct Session {
    Program& p;
    std::string file_name;
    // The copy the list is drawn from. It is loaded anew on each pass and replaced by write_book
    // after a save.
    RecordBook book;
    bool readable = true;  // false while the record file cannot be read
    long first_shown = 1;  // the record number on the first row of the page
    long current = 0;      // the record last added, changed, emptied or found; 0 for none
    // Offered as the default of the next search, and kept when another record file is chosen.
    std::string last_find;
    // Shown once by draw_list and then cleared.
    std::string message;
};

// Gives the first record number of the page that holds `number`, counting from 1. With ten records
// to a page, 23 gives 22 / 10 * 10 + 1 = 21, and 20 gives 11. `number` must be at least 1, so
// callers handle an empty file themselves.
long page_start(long number) {
    return (number - 1) / records_per_page * records_per_page + 1;
}

std::string trimmed(std::string_view stored) {
    return shown_text(trim_padding(stored));
}

std::string record_count_text(long n) {
    return std::to_string(n) + (n == 1 ? " record" : " records");
}

// The book is passed separately because book_to_change calls this for a freshly loaded copy, whose
// size may differ from that of the session's.
std::string too_long_text(const Session& s, const RecordBook& book) {
    return s.file_name + " is over 1000 records (" + std::to_string(book.file_size()) +
           " bytes), so it is not changed here.";
}

// Loads the file and brings the page and the marked record back inside it, since the file may have
// become shorter since the last pass. A load error is handled here and does not reach the caller,
// because run_address_records calls this outside its try block.
void reload(Session& s) {
    try {
        s.book = RecordBook::load(s.p.dir, s.file_name);
        s.readable = true;
    } catch (const BasicError& e) {
        // An empty book replaces the old one, so records of a file that can no longer be read are
        // not left on the screen.
        s.book = RecordBook{};
        // Reported on the first failure only. The list is reloaded after every menu choice, so
        // without this test the operator would get the same report each time. A later successful
        // load, or the choice of a different file, sets the flag again.
        if (s.readable) report_error(s.p, e);
        s.readable = false;
        s.message = s.file_name + " cannot be read (error " + std::to_string(e.number) +
                    "). Choose another record file with File.";
    }
    // A message left by the last choice goes first; the one about length waits for a pass that has
    // none.
    if (s.book.cut_short() && s.message.empty()) s.message = too_long_text(s, s.book);
    long count = s.book.record_count();
    if (s.current > count) s.current = 0;
    if (s.first_shown > count) s.first_shown = count == 0 ? 1 : page_start(count);
}

void draw_list(Session& s) {
    Program& p = s.p;
    p.text_colours();
    p.clear_screen();
    p.highlight_colours();
    p.blank(heading_row, 1, 80);
    p.write_at(heading_row, number_col, "RECD#");
    p.write_at(heading_row, code_col, "CODE");
    p.write_at(heading_row, name_col, "NAME");
    p.write_at(heading_row, city_col, "CITY");
    p.text_colours();
    long count = s.book.record_count();
    // The last page may be partly filled, so the loop stops at the first number past the end.
    for (int i = 0; i < records_per_page; ++i) {
        long n = s.first_shown + i;
        if (n > count) break;
        int row = first_list_row + i;
        AddressRecord r = s.book.record(n);
        if (n == s.current) {
            p.highlight_colours();
            // Blanked in the highlight colours first, so the bar runs across the whole row and not
            // just behind the text. The normal colours are set again after the row is written.
            p.blank(row, 1, 80);
        }
        p.write_at(row, number_col, number_print(static_cast<double>(n)));
        p.write_at(row, code_col, shown_text(r.code));
        p.write_at(row, name_col, shown_text(r.name));
        p.write_at(row, city_col, shown_text(r.city));
        p.text_colours();
    }
    // An unreadable file also has a count of 0 here, because reload empties the book. The flag
    // keeps it from being described as a file without records.
    if (count == 0 && s.readable) {
        p.write_at(first_list_row + 1, code_col,
                   s.file_name + " holds no records yet. Choose Add to type the first one.");
    }
    long in_use = 0;
    for (long n = 1; n <= count; ++n) {
        if (!s.book.is_free(n)) ++in_use;
    }
    // Rounds up: with ten to a page, 41 records give 50 / 10 = 5 pages. No records would give 0,
    // which is raised to 1 to agree with the "Page 1" shown.
    long pages = std::max<long>(1, (count + records_per_page - 1) / records_per_page);
    std::string status = "ADDRESS RECORDS   " + s.file_name + ": " + record_count_text(count) +
                         ", " + std::to_string(in_use) + " in use   Page " +
                         std::to_string((s.first_shown - 1) / records_per_page + 1) + " of " +
                         std::to_string(pages);
    show_hint(p, status_row, 2, status);
    show_hint(p, hint_row, 16, cursor_hint);
    if (!s.message.empty()) write_message(s.p, message_row, s.message);
    s.message.clear();
}

// A record number from 1 to 1000, asked until one is typed; nullopt when cancelled (or
// Enter alone with nothing shown).
std::optional<long> ask_record_number(Session& s, std::string_view question,
                                      std::optional<long> shown) {
    std::string default_text = shown ? std::to_string(*shown) : "";
    std::string help = shown ? "Enter takes " + default_text +
                                   ". Type another number from 1 to 1000, or \\ to cancel."
                             : "Type a record number from 1 to 1000, or \\ to cancel.";
    // A wrong answer changes the help text and asks again, with the same default still offered.
    for (;;) {
        std::optional<std::string> answer = ask_on_status_row(s.p, question, default_text, help);
        if (!answer || answer->empty()) return std::nullopt;
        if (std::optional<long> n = parse_record_number(*answer)) return n;
        help = in_quotes(*answer) + " is not a record number: type a whole number from 1 to 1000.";
    }
}

// The record form.

int field_row(Field field) {
    switch (field) {
        case Field::code:
            return 6;
        case Field::name:
            return 8;
        case Field::addr:
            return 10;
        case Field::city:
            return 12;
        case Field::opt:
            return 14;
        case Field::zip:
            return 16;
    }
    return 6;
}

const char* form_label(Field field) {
    switch (field) {
        case Field::code:
            return "Code";
        case Field::name:
            return "Name";
        case Field::addr:
            return "Address";
        case Field::city:
            return "City, State";
        case Field::opt:
            return "Optional line";
        case Field::zip:
            return "ZIP code";
    }
    return "";
}

const char* form_note(Field field) {
    switch (field) {
        case Field::code:
            return "up to 18 characters";
        case Field::zip:
            return "12345 or 12345-6789";
        default:
            return "up to 25 characters";
    }
}

// The ZIP code has its own shown form, so what the form displays can differ from the stored text.
// enter_field therefore takes a kept value from the record and not from the screen.
std::string form_value(const AddressRecord& record, Field field) {
    const std::string& stored = field_of(record, field);
    return field == Field::zip ? shown_zip(stored) : shown_text(stored);
}

// "Open balance 105.77": what the customer of the record's code owes on printed invoices;
// empty for a record without a code or a customer that owes nothing.
std::string open_balance_text(Program& p, const AddressRecord& record) {
    // The padding is taken off first, so a code of nothing but padding counts as none and the
    // journal is not read for it.
    std::string code = trim_padding(record.code);
    if (code.empty()) return "";
    try {
        std::int64_t owed =
            MoneyBook(journal_of(p)).customer_balance(cp437_to_utf8(code), "9999-12-31");
        return owed > 0 ? "Open balance " + money_text(owed) : "";
    } catch (const BasicError&) {
        return "";  // a journal that cannot be read shows no balance; the record is still kept
    }
}

// With `emptying` the form is there to be looked at, so draw_form leaves out the typing notes and
// instructions.
enum class FormUse { typing, emptying };

// Draws the whole form from nothing, which also wipes any message or question below the box.
// Callers must write those after this call. The balance is looked up at every drawing, so it
// follows the code as soon as a new one is accepted.
void draw_form(Session& s, long number, const AddressRecord& record, FormUse use) {
    Program& p = s.p;
    p.text_colours();
    p.clear_screen();
    clear_form_area_text_colours(p);
    p.write_at(1, 1,
               std::string(1, top_left) + std::string(78, horizontal) + std::string(1, top_right));
    for (int row = 2; row <= 19; ++row) {
        p.write_at(row, 1, std::string(1, vertical));
        p.write_at(row, 80, std::string(1, vertical));
    }
    p.write_at(
        20, 1,
        std::string(1, bottom_left) + std::string(78, horizontal) + std::string(1, bottom_right));
    p.highlight_colours();
    p.write_at(3, label_col, "ADDRESS RECORD    Record File " + s.file_name);
    p.write_at(3, note_col, "Record Number" + number_print(static_cast<double>(number)));
    if (s.book.is_free(number)) p.write_at(4, label_col, "(empty until it is saved)");
    if (std::string balance = open_balance_text(p, record); !balance.empty()) {
        p.write_at(4, note_col, balance);
    }
    for (Field f : all_fields) {
        int row = field_row(f);
        p.highlight_colours();
        p.write_at(row, label_col, form_label(f));
        if (use == FormUse::typing) p.write_at(row, note_col, form_note(f));
        // The field's width in the text colours, so the room for typing shows.
        p.text_colours();
        // A shown ZIP code such as 12345-6789 needs 10 columns with its hyphen, so the width does
        // not come from field_width as it does for the other fields.
        int width = static_cast<int>(f == Field::zip ? 10 : field_width(f));
        p.blank(row, value_col, width);
        p.write_at(row, value_col, form_value(record, f));
    }
    p.highlight_colours();
    if (use == FormUse::typing) {
        p.write_at(18, label_col,
                   "Type new data over old data and press <Enter> key. <Enter> alone keeps it.");
        p.write_at(19, label_col,
                   "Press <Space bar> and <Enter> key to erase data and leave blank.");
    }
    p.text_colours();
}

// One field typed over its shown value, asked until the value is good.
void enter_field(Session& s, long number, AddressRecord& record, Field field) {
    Program& p = s.p;
    for (;;) {
        p.text_colours();
        // Typed over the value shown; the echo stays left of the field's note.
        std::string typed = read_over(
            p.screen, p.keys,
            {field_row(field), value_col, note_col - 2, form_value(record, field).size()});
        Checked checked;
        // Enter alone keeps the stored value without passing it through check_field, so an old
        // value that would fail today's check does not stop the operator. Text that was typed is
        // checked, including the single space that asks for a blank field.
        if (!typed.empty()) {
            checked = check_field(field, typed);
        } else if (field == Field::code && is_blank(record.code)) {
            checked = check_field(field, "");  // Enter alone keeps a field, but not no code
        } else {
            checked.value = field_of(record, field);
        }
        if (checked.value) field_of(record, field) = *checked.value;
        // The form is drawn again whole, with the value as it is now kept.
        draw_form(s, number, record, FormUse::typing);
        if (checked.value) return;
        // Written after draw_form, which would otherwise clear it. The form by then shows the old
        // value again, as a refused one is not put in the record.
        write_message(s.p, form_message_row, checked.problem);
    }
}

// Waits for one of the letters; Esc counts as `on_escape`.
char wait_letter(Session& s, std::string_view letters, char on_escape) {
    for (;;) {
        Key key = s.p.wait_key();
        if (key.is_char(keys::escape)) return on_escape;
        if (key.kind != Key::Kind::character) continue;
        char c = static_cast<char>(key.code);
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
        if (letters.find(c) != std::string_view::npos) return c;
    }
}

// The record with zero bytes (read past an end) made spaces, as the operator saw it.
AddressRecord as_shown(AddressRecord record) {
    for (Field f : all_fields) field_of(record, f) = shown_text(field_of(record, f));
    return record;
}

// The file as it is now: it is the truth, since another program may have written it since
// the list was shown. Nothing, with the reason in the message, when it may not be changed.
std::optional<RecordBook> book_to_change(Session& s) {
    // A load error is not caught here. It passes through the handler to run_address_records, which
    // reports it.
    RecordBook book = RecordBook::load(s.p.dir, s.file_name);
    if (book.cut_short()) {
        s.message = too_long_text(s, book);
        return std::nullopt;
    }
    return book;
}

// Saves before replacing the session's copy, so if the save throws, the list's book is unchanged.
void write_book(Session& s, RecordBook book) {
    book.save(s.p.dir, s.file_name);
    s.book = std::move(book);
}

// After `not_saved` the form is left and the reason is already in the session's message. After
// `change_again` the typed values stay and the fields are gone through once more.
enum class Saving { saved, not_saved, change_again };

// Saves a typed record at `number` in the file as it is now, asking first where that would
// surprise: an added record's number that has been taken meanwhile, or a code that another
// record has (a search or a series by code could then pick either).
Saving save_record(Session& s, long& number, const AddressRecord& record, bool adding) {
    std::optional<RecordBook> book = book_to_change(s);
    if (!book) return Saving::not_saved;
    if (adding && !book->is_free(number)) {
        std::string taken = "Record " + std::to_string(number) + " now holds " +
                            trimmed(book->record(number).code) + ", saved meanwhile.";
        // Looked up in the fresh copy, since the number that was free in the list's copy is now
        // taken.
        std::optional<long> free = book->first_free(highest_record_number);
        if (!free) {
            s.message = taken + " No number is free: nothing was saved.";
            return Saving::not_saved;
        }
        write_message(s.p, form_question_row,
                      taken + " Save as " + std::to_string(*free) + "? Y/N");
        if (wait_letter(s, "YN", 'N') == 'N') {
            s.message = "The record was not saved; " + s.file_name + " is as it was.";
            return Saving::not_saved;
        }
        number = *free;
    }
    // Done after the number is settled, because `number` tells the search which record is the one
    // being saved. An edited record that keeps its code must not be reported as its own duplicate.
    std::vector<long> others = book->numbers_with_code(record.code, number);
    if (!others.empty()) {
        // With records 4, 9 and 12 sharing the code, the question reads "is also record 4 and 2
        // more".
        std::string more =
            others.size() == 1 ? "" : " and " + std::to_string(others.size() - 1) + " more";
        write_message(s.p, form_question_row,
                      "Code " + trimmed(record.code) + " is also record " +
                          std::to_string(others.front()) + more + ". Save anyway? Y/N");
        if (wait_letter(s, "YN", 'N') == 'N') return Saving::change_again;
    }
    book->put(number, record);
    write_book(s, std::move(*book));
    return Saving::saved;
}

// Takes the operator through the fields in turn and then asks whether to save, until the record is
// saved or given up. Changes are made to a copy, so answering N or pressing Esc leaves both the
// file and the session's book untouched.
void type_record(Session& s, long number, AddressRecord record, bool adding) {
    record = as_shown(std::move(record));
    draw_form(s, number, record, FormUse::typing);
    for (;;) {
        for (Field f : all_fields) enter_field(s, number, record, f);
        write_message(s.p, form_question_row, "Save this record? Y/N   (C to change it again)");
        char answer = wait_letter(s, "YNC", 'N');
        if (answer == 'C') {
            s.p.text_colours();
            // The old question has to go before the fields are typed again, as it would otherwise
            // stand there until the first redraw.
            s.p.blank(form_question_row, 1, 79);
            continue;
        }
        if (answer == 'N') {
            s.message = "Record " + std::to_string(number) + " was not saved; " + s.file_name +
                        " is as it was.";
            return;
        }
        Saving saving = save_record(s, number, record, adding);
        if (saving == Saving::not_saved) return;
        if (saving == Saving::change_again) {
            write_message(s.p, form_message_row,
                          "Not saved. Type another code, or go on to the save question and "
                          "answer N.");
            s.p.text_colours();
            s.p.blank(form_question_row, 1, 79);
            continue;
        }
        // Set only after a save, and from `number` as save_record left it, so the list opens at
        // the page where the record really went.
        s.current = number;
        s.first_shown = page_start(number);
        s.message = "Record " + std::to_string(number) + " (" + trimmed(record.code) +
                    ") is saved in " + s.file_name + ".";
        return;
    }
}

// The first free number is offered as the default. The check that the chosen number is free uses
// the list's copy; save_record repeats it on the file as it is at saving time.
void add_record(Session& s) {
    std::optional<long> free = s.book.first_free(highest_record_number);
    std::optional<long> number = ask_record_number(s, "Add at record number: ", free);
    if (!number) {
        // With no free number there is no default either, so leaving the question explains why.
        // When there was one, the operator simply cancelled and no message is needed.
        if (!free) {
            s.message = s.file_name + " has no free record number from 1 to 1000: empty one first.";
        }
        return;
    }
    if (!s.book.is_free(*number)) {
        s.message = "Record " + std::to_string(*number) + " holds " +
                    trimmed(s.book.record(*number).code) + ": choose Edit to change it.";
        return;
    }
    type_record(s, *number, empty_record(), true);
}

std::optional<long> current_number(const Session& s) {
    if (s.current > 0) return s.current;
    return std::nullopt;
}

// A free record is not refused here: the form opens on it and notes that it is empty until saved.
void edit_record(Session& s) {
    std::optional<long> number = ask_record_number(s, "Edit record number: ", current_number(s));
    if (!number) return;
    type_record(s, *number, s.book.record(*number), false);
}

void empty_record_screen(Session& s) {
    std::optional<long> number = ask_record_number(s, "Empty record number: ", current_number(s));
    if (!number) return;
    if (s.book.is_free(*number)) {
        s.message = "Record " + std::to_string(*number) + " of " + s.file_name + " is empty.";
        return;
    }
    draw_form(s, *number, as_shown(s.book.record(*number)), FormUse::emptying);
    write_message(s.p, form_question_row, "Empty this record? Y/N");
    if (wait_letter(s, "YN", 'N') == 'N') {
        s.message = "Record " + std::to_string(*number) + " was left as it was.";
        return;
    }
    // Loaded after the confirmation, so the wait for an answer does not lie between reading the
    // file and writing it.
    std::optional<RecordBook> book = book_to_change(s);
    if (!book) return;
    book->empty(*number);
    write_book(s, std::move(*book));
    s.current = *number;
    s.first_shown = page_start(*number);
    s.message = "Record " + std::to_string(*number) + " of " + s.file_name + " is empty now.";
}

void find_record(Session& s) {
    std::string help = s.last_find.empty()
                           ? "Type the start of a code or name (capitals or not), or \\ to cancel."
                           : "Enter finds the next record that starts with " +
                                 in_quotes(s.last_find) + ". \\ cancels.";
    std::optional<std::string> answer =
        ask_on_status_row(s.p, "Find the code or name that starts with: ", s.last_find, help);
    // Spaces alone are treated like a cancel, and the last search text is kept.
    if (!answer || is_blank(*answer)) return;
    s.last_find = *answer;
    // The marked record is passed along so that pressing Enter on the same text again moves on to
    // the next match. If nothing is found, the mark and the page stay where they were.
    std::optional<long> found = s.book.find(*answer, s.current);
    if (!found) {
        s.message =
            "No code or name in " + s.file_name + " starts with " + in_quotes(*answer) + ".";
        return;
    }
    s.current = *found;
    s.first_shown = page_start(*found);
    AddressRecord r = s.book.record(*found);
    std::string name = trimmed(r.name);
    s.message = "Record " + std::to_string(*found) + ": " + trimmed(r.code) +
                (name.empty() ? "" : ", " + name);
    // A name that already ends in a full stop, such as "Acme Co.", does not get a second one.
    if (!s.message.ends_with('.')) s.message += '.';
}

void choose_file(Session& s) {
    std::string help =
        "Type 1 to 5 for CUST1 to CUST5, or D for the  Documents  printed; "
        "Enter keeps " +
        s.file_name + ".";
    for (;;) {
        // The default is the last character of the file name, 3 for CUST3, which relies on the
        // name ending in its digit.
        std::optional<std::string> answer = ask_on_status_row(
            s.p, "Record file number: ", std::string(1, s.file_name.back()), help);
        if (!answer) return;
        std::string_view typed = *answer;
        while (!typed.empty() && typed.front() == ' ') typed.remove_prefix(1);
        while (!typed.empty() && typed.back() == ' ') typed.remove_suffix(1);
        if (typed == "D" || typed == "d") {
            // The documents screen runs in place of a file change, so the list comes back with the
            // same file, page and mark.
            run_documents(s.p);
            return;
        }
        if (typed.size() == 1 && typed[0] >= '1' && typed[0] <= '5') {
            std::string name = record_file_for(typed[0] - '0');
            // Page and mark belong to the old file and are reset for a new one. Setting `readable`
            // lets reload report an error in the new file even if the old one had failed too.
            // Naming the file already open changes nothing.
            if (name != s.file_name) {
                s.file_name = name;
                s.first_shown = 1;
                s.current = 0;
                s.readable = true;
            }
            return;
        }
        help = in_quotes(*answer) + " is not a record file: type 1, 2, 3, 4 or 5.";
    }
}

}  // namespace

// Rereads the setup into `program` and takes the home file from it. A setting of "3" gives CUST3;
// an empty one, "7" or "12" falls back to file 1, as does a setup that cannot be loaded.
std::string starting_record_file(Program& program) {
    try {
        load_setup(program.setup, program.dir);
    } catch (const BasicError&) {
        return record_file_for(1);
    }
    const std::string& home = program.setup.home_record_file;
    if (home.size() == 1 && home[0] >= '1' && home[0] <= '5') return "CUST" + home;
    return record_file_for(1);
}

// Shows the list until the operator leaves.
void run_address_records(Program& program) {
    Session s{program, starting_record_file(program), {}, true, 1, 0, {}, {}};
    for (;;) {
        reload(s);
        draw_list(s);
        int choice = run_bar_menu(program, list_menu);
        // Covers the handlers only. After an error is reported the loop starts again with a
        // reload, so the list shows what the file holds now.
        try {
            long count = s.book.record_count();
            switch (choice) {
                case next_page:
                    s.first_shown += records_per_page;
                    // Paging wraps round. With ten to a page and 45 records, going on from 41
                    // gives 51, past the end, so the list returns to 1.
                    if (s.first_shown > count) s.first_shown = 1;
                    break;
                case previous_page:
                    s.first_shown -= records_per_page;
                    // Going back from 1 gives a number below 1, so the last page is shown: 41 in a
                    // file of 45 with ten to a page. An empty file stays at 1, since page_start
                    // needs a number of at least 1.
                    if (s.first_shown < 1) s.first_shown = count == 0 ? 1 : page_start(count);
                    break;
                case add:
                    add_record(s);
                    break;
                case edit:
                    edit_record(s);
                    break;
                case empty:
                    empty_record_screen(s);
                    break;
                case find:
                    find_record(s);
                    break;
                case file:
                    choose_file(s);
                    break;
                // Takes `leave` and any other value the menu may return, so an unknown result ends
                // the screen.
                default:
                    program.text_colours();
                    program.clear_screen();
                    return;
            }
        } catch (const BasicError& e) {
            report_error(program, e);
        }
    }
}

}  // namespace quirva::addrcd
