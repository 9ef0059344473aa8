#pragma once
// The program-wide records and the services of the machine the program runs on. Every
// screen routine takes a Program&.
#include <cstdint>
#include <memory>
#include <string>

#include "core/address_record.hpp"
#include "core/colour_scheme.hpp"
#include "core/document_numbers.hpp"
#include "core/setup_record.hpp"
#include "platform/clock.hpp"
#include "platform/files.hpp"
#include "platform/keyboard.hpp"
#include "platform/printer.hpp"
#include "platform/program_launcher.hpp"
#include "platform/screen.hpp"

namespace quirva {

// The larger records live apart from Program, so that a change to one of them recompiles
// only the routines that use it.
struct Document;
struct SortTable;
struct DescriptionCatalogue;
struct PrinterCommandSet;
class JournalStore;

// The keyboard as the program sees it: a print job ends whenever the program waits for
// the operator, so ports that buffer deliver the job then.
class ProgramKeys : public KeySource {
public:
    ProgramKeys(KeySource& keys, PrinterPort& port) : keys_(&keys), port_(&port) {}
    Key wait_key() override {
        port_->end_job();
        return keys_->wait_key();
    }
    Key read_key_now() override { return keys_->read_key_now(); }
    void flush() override { keys_->flush(); }
    void pause(int milliseconds) override {
        port_->end_job();
        keys_->pause(milliseconds);
    }
    void set_port(PrinterPort& port) { port_ = &port; }
    // Shows the screen as it is now, without ending a print job or waiting.
    void show_screen() { keys_->pause(0); }

private:
    KeySource* keys_;
    PrinterPort* port_;
};

// The journal's side of the program: where the last document went and whether the next
// print is "  Prt Same One  " of it.
struct JournalState {
    std::int64_t last_entry = 0;  // the entry of the document printed last; 0: none
    bool same_one = false;        // the next print is a reprint of last_entry
    std::string printed_note;     // "Printed INVOICE-1001 to PDF INVOICE-1001.pdf"
};

struct Services {
    Screen& screen;
    KeySource& keys;
    PrinterPort& printer_port;
    DataDirectory dir;
    const Clock& clock;
    ProgramLauncher& launcher;
};

struct Program {
    explicit Program(const Services& services);
    ~Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    Screen& screen;
    ProgramKeys keys;
    PrinterChannel printer;
    DataDirectory dir;
    const Clock& clock;
    ProgramLauncher& launcher;

    // Program-wide records.
    ColourScheme colours;
    SetupRecord setup;

private:
    struct Records;
    std::unique_ptr<Records> records_;

public:
    Document& document;
    AddressRecord record;                     // the current address record
    long record_number = 0;                   // its number in its file, 0 when none was read
    std::string record_file_name;             // "CUST1" to "CUST5", empty at start
    std::unique_ptr<RecordFile> record_file;  // the open record file, if any
    std::string selected_record;              // the number picked on a record list
    SortTable& sort_table;
    DescriptionCatalogue& catalogue;
    PrinterCommandSet& printer_commands;
    // The printed documents, JOURNAL.DB. The store belongs to the journal's layer above,
    // which makes it at its first use: see journal/program_journal.hpp.
    std::unique_ptr<JournalStore, void (*)(JournalStore*)> journal_store{nullptr, nullptr};
    JournalState journal_state;
    // Moves the document number on when a document first reaches the printer.
    DocumentNumberWatch number_watch{*this};

    // Main-menu item 5 starts the address-records program of this program file, or, when
    // the operator asks for it (--external-addrcd), the data directory's own ADDRCD.XCH.
    bool external_address_records = false;

    // How the run ended, for the report after the terminal is restored.
    std::string exit_message;
    int exit_status = 0;

    // Colours.
    void text_colours() { screen.select_colours(colours.text_fg, colours.text_bg); }
    void highlight_colours() { screen.select_colours(0, 15); }
    // The hint colour on the text background.
    void hint_colours() {
        text_colours();
        screen.select_foreground(colours.hint_fg);
    }

    // Screen shortcuts.
    void write_at(int row, int col, std::string_view text) { screen.write_at(row, col, text); }
    void blank(int row, int col, int count) { screen.write_at(row, col, std::string(count, ' ')); }
    void clear_screen() { screen.clear(); }
    // The next document starts: the after-print line of row 24 goes.
    void clear_printed_note() {
        journal_state.printed_note.clear();
        text_colours();
        blank(24, 2, 78);
    }

    // Keyboard.
    Key wait_key() { return keys.wait_key(); }
    Key read_key_now() { return keys.read_key_now(); }
    void flush_keyboard() { keys.flush(); }
};

}  // namespace quirva
