#pragma once
// The document number. A number is never on two different documents: it is saved as used
// in SETUP2.DAT the moment the first byte of a document carrying it goes to the printer,
// and stays where it was when nothing reached the printer. Numbers move on exactly, as
// decimal digits.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/printer.hpp"

namespace quirva {

struct Program;
struct Document;

// The longest number (digits before and after the point) that can be moved on and kept.
inline constexpr std::size_t max_number_digits = 30;

// The numeric value of a text, exactly, in number-to-text form: "1001" gives " 1001",
// "1e+15" gives " 1000000000000000", "-0.50" gives "-0.5", "ABC" and "" give " 0". Empty
// when the value has more than max_number_digits digits.
std::string exact_number_text(std::string_view text);
// The number-to-text form of the text's value plus `step` (1, -1, -2), exactly; nothing when
// the result would have more than max_number_digits digits.
std::optional<std::string> moved_number_text(std::string_view text, int step);

// The number menu's " INCREASE " (and, after its minus two, " DECREASE "): moves the number
// on by one and saves it (nothing for a statement or a document without a number; inside a
// multi-page run it counts the pages down instead). A number too long to move on is
// refused with error 6 and a message for the operator.
void advance_document_number(Program& program);

// Inside a multi-page run (run_sheets above 0) a printed page is counted off pages_left.
void count_printed_page(Document& document);

// Before a document's first copy is put together: fixes the number it carries on paper
// (Document::Header::printed_number). A reprint by "  Prt Same One  " and the later pages
// of a multi-page run keep the number already used; any other print takes the number now
// in SETUP2.DAT (read again: another program may have moved it). A numbered document whose
// number cannot move on (0, letters, too many digits) is refused with error 6 before
// anything is printed. The program's DocumentNumberWatch is then armed for this print.
void begin_document_print(Program& program, bool keep_used_number);

// Told by the printer port when a document's bytes go to the printer (see DeliveryWatch).
// While armed, the first delivery saves the next number in SETUP2.DAT before the bytes go;
// if that delivery then fails with not one byte taken, the number is put back.
class DocumentNumberWatch : public DeliveryWatch {
public:
    explicit DocumentNumberWatch(Program& program) : p_(program) {}
    // Called before SETUP2.DAT moves past a number, ahead of the document's first byte:
    // the place for anything that must be kept before the number counts as used. A
    // BasicError raised here stops the print with nothing sent and the number unchanged.
    std::function<void()> before_number_moves_on;
    // Set for a document of a series whose entry, already durable in the journal, names the
    // number: SETUP2.DAT then follows the journal without a sync, and the series' end saves
    // it durably (save_setup). A power cut inside a series may give back an older number:
    // the journal knows it was printed, and the print of it asks first.
    bool journal_keeps_number = false;

    // `next_number` goes to SETUP2.DAT at the first delivery; `number_as_saved` (the number
    // as SETUP2.DAT holds it now) comes back if that delivery takes nothing.
    void arm(std::string next_number, std::string number_as_saved);
    // No document print is under way (an abandoned print, the end of a job).
    void disarm() { state_ = State::idle; }
    bool armed() const { return state_ == State::armed; }

    // The end of a series: SETUP2.DAT, when it followed the journal, is saved durably.
    void make_durable();

    void before_delivery() override;
    void delivered() override;
    void not_delivered() noexcept override;

private:
    enum class State { idle, armed, reserved };
    Program& p_;
    State state_ = State::idle;
    std::string next_;
    std::string saved_;
    bool followed_ = false;  // SETUP2.DAT was saved without a sync since make_durable
};

// The number the entry form shows: the setup's number, exactly (" 1000000000000000"); while a
// multi-page run goes on after its first page, the number its pages carry.
std::string shown_document_number(const Program& program);

}  // namespace quirva
