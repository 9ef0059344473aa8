/*
 * Does arithmetic on document numbers as decimal text and decides when the number in SETUP2.DAT
 * moves on. begin_document_print fixes the number to print and arms the watch. before_delivery
 * then saves the next number ahead of the output, and after that either delivered settles it or
 * not_delivered puts the old one back. The number is held in the program's setup, in the
 * document's header and in the file, and these steps keep the three together.
 */
#include "core/document_numbers.hpp"

#include <algorithm>
#include <cstdlib>

#include "basic/numbers.hpp"
#include "core/document.hpp"
#include "core/program.hpp"
#include "core/setup_record.hpp"
#include "platform/error.hpp"

namespace quirva {

namespace {

// A decimal number held exactly: `digits` times ten to the power minus `scale`.
struct Decimal {
    bool negative = false;
    std::string digits;  // no leading zeros; empty is zero
    std::size_t scale = 0;
};

// Gives equal numbers one form: "1500" with scale 3 becomes "15" with scale 1. Zeros at the end go
// only while they are decimals, so 100 stays "100". Zero loses its sign and scale.
void normalise(Decimal& n) {
    while (n.scale > 0 && !n.digits.empty() && n.digits.back() == '0') {
        n.digits.pop_back();
        --n.scale;
    }
    std::size_t first = n.digits.find_first_not_of('0');
    n.digits = first == std::string::npos ? "" : n.digits.substr(first);
    if (n.digits.empty()) {
        n.scale = 0;
        n.negative = false;
    }
}

// The number a text begins with, read as numeric_value reads it; nothing when it has more
// digits than a document number may have.
std::optional<Decimal> parse_decimal(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    Decimal n;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) n.negative = text[i++] == '-';
    std::string whole, fraction;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') whole += text[i++];
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') fraction += text[i++];
    }
    // A text without digits counts as zero and is not refused; nullopt is kept for numbers that
    // are too long.
    if (whole.empty() && fraction.empty()) return Decimal{};
    long exponent = 0;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        std::size_t j = i + 1;
        bool minus = false;
        if (j < text.size() && (text[j] == '-' || text[j] == '+')) minus = text[j++] == '-';
        std::size_t first = j;
        // At most four digits are taken, so the exponent cannot overflow.
        while (j < text.size() && j - first < 4 && text[j] >= '0' && text[j] <= '9') {
            exponent = exponent * 10 + (text[j++] - '0');
        }
        if (j == first) exponent = 0;
        if (minus) exponent = -exponent;
    }
    n.digits = whole + fraction;
    // The exponent moves the decimal point: "1.5E3" has digits "15" and scale 1 - 3 = -2, and the
    // two zeros added below make it "1500".
    long scale = static_cast<long>(fraction.size()) - exponent;
    // Leading zeros do not count towards the length; they go before any zeros are added.
    normalise(n);
    if (n.digits.empty()) return Decimal{};
    if (scale < 0) {
        // Checked before the zeros are added, so a large exponent is refused without building a
        // long string.
        if (n.digits.size() + static_cast<std::size_t>(-scale) > max_number_digits) {
            return std::nullopt;
        }
        n.digits.append(static_cast<std::size_t>(-scale), '0');
        scale = 0;
    }
    n.scale = static_cast<std::size_t>(scale);
    // "0.05": the digits "5" stand for five hundredths; the zeros before them count.
    std::size_t length = std::max(n.digits.size(), n.scale);
    normalise(n);
    if (length > max_number_digits || n.scale > max_number_digits) return std::nullopt;
    return n;
}

// Works from the last digit and runs on while a carry is left: "99" and "1" give 0, 0 and then 1,
// turned round to "100".
std::string add_magnitudes(const std::string& a, const std::string& b) {
    std::string sum;
    int carry = 0;
    for (std::size_t k = 0; k < std::max(a.size(), b.size()) || carry; ++k) {
        int d = carry;
        if (k < a.size()) d += a[a.size() - 1 - k] - '0';
        if (k < b.size()) d += b[b.size() - 1 - k] - '0';
        sum += static_cast<char>('0' + d % 10);
        carry = d / 10;
    }
    std::reverse(sum.begin(), sum.end());
    return sum;
}

// a - b for a >= b.
std::string subtract_magnitudes(const std::string& a, const std::string& b) {
    // The result keeps the length of a, so 1000 - 1 gives "0999"; normalise takes the zero off
    // later.
    std::string difference;
    int borrow = 0;
    for (std::size_t k = 0; k < a.size(); ++k) {
        int d = (a[a.size() - 1 - k] - '0') - borrow;
        if (k < b.size()) d -= b[b.size() - 1 - k] - '0';
        borrow = d < 0;
        if (d < 0) d += 10;
        difference += static_cast<char>('0' + d);
    }
    std::reverse(difference.begin(), difference.end());
    return difference;
}

// Without leading zeros the longer text is the larger number, and texts of equal length compare as
// numbers do. A text of zeros becomes empty.
int compare_magnitudes(std::string a, std::string b) {
    a.erase(0, std::min(a.find_first_not_of('0'), a.size()));
    b.erase(0, std::min(b.find_first_not_of('0'), b.size()));
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    return a.compare(b) < 0 ? -1 : (a == b ? 0 : 1);
}

std::string decimal_text(const Decimal& n) {
    if (n.digits.empty()) return " 0";
    std::string digits = n.digits;
    // Makes sure that a digit stands before the point: "5" with scale 2 becomes "005" and is shown
    // as " 0.05". A number that is not negative starts with a space in place of the sign.
    if (digits.size() <= n.scale) digits.insert(0, n.scale - digits.size() + 1, '0');
    std::string whole = digits.substr(0, digits.size() - n.scale);
    std::string fraction = digits.substr(digits.size() - n.scale);
    return (n.negative ? "-" : " ") + whole + (fraction.empty() ? "" : "." + fraction);
}

std::optional<Decimal> add(const Decimal& n, int step) {
    Decimal s;
    s.negative = step < 0;
    // The step is brought to the scale of n so that the digits line up: for 1001.25 a step of 1
    // becomes "100", and 100125 + 100 gives 1002.25.
    s.digits = std::to_string(std::abs(step)) + std::string(n.scale, '0');
    s.scale = n.scale;
    Decimal result;
    result.scale = n.scale;
    if (n.digits.empty()) {
        result = s;
    } else if (n.negative == s.negative) {
        result.negative = n.negative;
        result.digits = add_magnitudes(n.digits, s.digits);
    } else if (compare_magnitudes(n.digits, s.digits) >= 0) {
        result.negative = n.negative;
        result.digits = subtract_magnitudes(n.digits, s.digits);
    } else {
        result.negative = s.negative;
        result.digits = subtract_magnitudes(s.digits, n.digits);
    }
    normalise(result);
    if (std::max(result.digits.size(), result.scale) > max_number_digits) return std::nullopt;
    return result;
}

BasicError cannot_move_on(const std::string& number) {
    std::string shown = number;
    // The message shows at most 20 characters, 17 and three dots; the error's own text has the
    // full number.
    if (shown.size() > 20) shown = shown.substr(0, 17) + "...";
    BasicError e{error_number::overflow, "the document number " + number + " cannot move on"};
    e.message = "No. " + shown + " cannot move on. Type a new number at Date/Term.";
    return e;
}

}  // namespace

// "" means too long to hold exactly, while zero and a text without a number both give " 0".
// Callers test for the two separately.
std::string exact_number_text(std::string_view text) {
    std::optional<Decimal> n = parse_decimal(text);
    return n ? decimal_text(*n) : std::string();
}

// Nothing comes back when the number is too long before or after the step. "1001" with step 1
// gives " 1002".
std::optional<std::string> moved_number_text(std::string_view text, int step) {
    std::optional<Decimal> n = parse_decimal(text);
    if (!n) return std::nullopt;
    std::optional<Decimal> moved = add(*n, step);
    if (!moved) return std::nullopt;
    return decimal_text(*moved);
}

std::string shown_document_number(const Program& program) {
    // The later pages of a multi-page run carry the number of its first page.
    const Document& d = program.document;
    if (d.run.multi_page_run && d.header.number_used && !d.header.printed_number.empty()) {
        return d.header.printed_number + " ";
    }
    std::string exact = exact_number_text(program.setup.document_number);
    // A number too long for exact text is shown through its floating-point value instead.
    return (exact.empty() ? number_text(numeric_value(program.setup.document_number)) : exact) +
           " ";
}

void advance_document_number(Program& program) {
    Document& d = program.document;
    std::string exact = exact_number_text(d.header.number_text);
    // A document whose number is missing or zero has nothing to move on, and the setup is not
    // saved.
    if (exact == " 0" || (exact.empty() && numeric_value(d.header.number_text) == 0)) return;
    if (d.is_statement()) return;
    if (d.run.run_sheets > 0) {
        // A multi-page run keeps one number for all its pages; count the page off instead.
        d.run.pages_left -= 1;
        return;
    }
    std::optional<std::string> next = moved_number_text(d.header.number_text, 1);
    if (!next) throw cannot_move_on(d.header.number_text);
    d.header.number_text = *next;
    program.setup.document_number = d.header.number_text;
    save_setup(program.setup, program.dir);
}

// Counts a page off as advance_document_number does, but leaves the number alone; outside a
// multi-page run nothing happens.
void count_printed_page(Document& d) {
    if (d.run.run_sheets > 0) d.run.pages_left -= 1;
}

void begin_document_print(Program& program, bool keep_used_number) {
    Program& p = program;
    Document& d = p.document;
    // A watch still armed from an earlier print would otherwise move the number on during this
    // one.
    p.number_watch.disarm();
    if (d.is_statement() || d.header.number_text.empty()) {
        d.header.printed_number.clear();
        d.header.number_used = false;
        return;
    }
    // The watch stays disarmed on this way out, so printing the same number again does not move
    // SETUP2.DAT a second time.
    if (keep_used_number && d.header.number_used && !d.header.printed_number.empty()) return;
    // The number in SETUP2.DAT now: another program on this directory may have used some.
    SetupRecord on_disk = p.setup;
    load_setup(on_disk, p.dir);
    std::string number = exact_number_text(on_disk.document_number);
    std::optional<std::string> next = moved_number_text(on_disk.document_number, 1);
    // Refused before the setup or the header has changed. A number that could be printed but has
    // no successor is refused too, as before_delivery needs the next one.
    if (number.empty() || number == " 0" || !next) {
        throw cannot_move_on(on_disk.document_number.empty() ? std::string(" ")
                                                             : on_disk.document_number);
    }
    p.setup.document_number = on_disk.document_number;
    d.header.number_text = on_disk.document_number;
    d.header.printed_number = number;
    d.header.number_used = false;
    // With "1001" on disk the document prints " 1001", " 1002" is to be saved next, and "1001" is
    // kept for putting back.
    p.number_watch.arm(*next, on_disk.document_number);
}

void DocumentNumberWatch::arm(std::string next_number, std::string number_as_saved) {
    next_ = std::move(next_number);
    saved_ = std::move(number_as_saved);
    state_ = State::armed;
    journal_keeps_number = false;
}

void DocumentNumberWatch::before_delivery() {
    if (state_ != State::armed) return;
    // Whatever happens below, this print's number is dealt with once.
    state_ = State::idle;
    // Runs before journal_keeps_number is tested, so what it sets there still decides how the
    // number is saved.
    if (before_number_moves_on) before_number_moves_on();
    Document& d = p_.document;
    // The next number goes into a copy, and setup and header follow only once the save has
    // succeeded. If it throws, both still hold the old number.
    SetupRecord moved = p_.setup;
    moved.document_number = next_;
    if (journal_keeps_number) {
        save_setup_following_journal(moved, p_.dir);
        followed_ = true;
    } else {
        save_setup(moved, p_.dir);
    }
    p_.setup.document_number = next_;
    d.header.number_text = next_;
    d.header.number_used = true;
    state_ = State::reserved;
}

void DocumentNumberWatch::make_durable() {
    if (!followed_) return;
    // Reads the file again and writes back what it holds now, so a number that has moved on since
    // is not overwritten from memory. The flag is cleared last, so a failed save can be tried
    // again.
    SetupRecord on_disk = p_.setup;
    load_setup(on_disk, p_.dir);
    save_setup(on_disk, p_.dir);
    followed_ = false;
}

void DocumentNumberWatch::delivered() {
    // From idle, a later not_delivered does nothing, so a delivered number is not given back.
    if (state_ == State::reserved) state_ = State::idle;
}

void DocumentNumberWatch::not_delivered() noexcept {
    if (state_ != State::reserved) return;
    state_ = State::idle;
    // Nothing of the document reached the printer: its number is free again.
    Document& d = p_.document;
    SetupRecord back = p_.setup;
    back.document_number = saved_;
    // The function is noexcept, so an exception leaving it would end the program. Memory goes back
    // only after the file has, and on a failed save both stay at the next number.
    try {
        save_setup(back, p_.dir);
    } catch (...) {
        // SETUP2.DAT keeps the next number: one number is skipped, none is used twice.
        return;
    }
    p_.setup.document_number = saved_;
    d.header.number_text = d.header.printed_number;
    d.header.number_used = false;
}

}  // namespace quirva
