#pragma once
// Printing with the journal: each printed document is kept in JOURNAL.DB, the entry written
// before the first byte of the document goes to the printer.
#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "journal/journal_store.hpp"
#include "platform/screen.hpp"

namespace quirva {

struct Program;

// One print of a document, copy by copy:
//
//   RecordedPrint print(program);
//   for each copy: print.copy([&] { print the copy through program.printer; });
//   print.finish();
//
// The first copy is printed into memory, then kept in the journal (or, for a reprint, the
// reprint noted), and only then sent to the printer. A journal that cannot be written
// raises its error (61, 70, ...) with nothing sent and the document as it was before the
// copy. A printer error is noted in the journal's entry and raised on.
class RecordedPrint {
public:
    // `in_series`: a document of a series print, whose outcome the next document's entry
    // carries (one commit a document), and whose number SETUP2.DAT follows without a sync.
    explicit RecordedPrint(Program& program, bool in_series = false);
    ~RecordedPrint();
    RecordedPrint(const RecordedPrint&) = delete;
    RecordedPrint& operator=(const RecordedPrint&) = delete;

    void copy(const std::function<void()>& print_copy);
    // The document is complete: the job ends (the printer may take a while: row 23 says
    // "Printing..." meanwhile) and the entry is marked printed. Once the printer has taken
    // the document, a journal that cannot note that (a full disk, another program holding
    // the journal) never turns the print into a failed one: the outcome stays noted in the
    // store, written with its next write or at the next start, and the after-print line
    // says so. In a series the outcome is left for the next document's entry to carry.
    void finish();
    // The document's name, for the job and the after-print line: "INVOICE-1001-ACME01".
    const std::string& name() const { return name_; }

private:
    // Notes how the print ended, and writes it now unless `later`; false when the journal
    // could not be written now (`failure` says why).
    bool note(PrintOutcome outcome, int error_number, bool later = false,
              int* failure = nullptr) noexcept;
    void show_printing();
    void hide_printing();
    static constexpr int printing_col = 60;
    static constexpr int printing_width = 11;  // "Printing..."
    bool printing_shown_ = false;
    std::array<Cell, printing_width> kept_row_{};
    int kept_cursor_row_ = 1;
    int kept_cursor_col_ = 1;
    bool kept_cursor_shown_ = false;
    std::uint8_t kept_attribute_ = 0;
    Program& p_;
    bool in_series_;
    bool reprint_;
    int copies_ = 0;
    std::int64_t entry_ = 0;
    std::string printed_at_;  // of entry_
    std::int64_t reprint_id_ = 0;
    bool noted_ = false;
    std::string name_;
};

// Row 24 of the after-print menu: where the document just printed went.
void show_printed_note(Program& program);

// The entry of the document as it is printed now (texts in UTF-8, amounts in cents), with
// `bytes` as its copy.
JournalEntry journal_entry_for(const Program& program, std::string bytes);

}  // namespace quirva
