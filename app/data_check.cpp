/*
 * Checks a data directory file by file and collects every problem or remark as a finding; the
 * repair and the command around both stand at the end. The checks share one Checker, whose list
 * grows in the order they are called, so the calls set the order of the report. A check that reads
 * values goes through open, which itself reports why a file cannot be read. The repair does not
 * use the findings. check_command runs it first, under the directory lock, then checks the result;
 * after a finished check, notes alone leave the exit status 0.
 */
#include "app/data_check.hpp"

#include <cmath>
#include <optional>

#include "addrcd/record_book.hpp"
#include "basic/cp437.hpp"
#include "basic/numbers.hpp"
#include "core/setup_record.hpp"
#include "journal/journal_check.hpp"
#include "journal/journal_store.hpp"
#include "platform/clock.hpp"
#include "platform/directory_lock.hpp"
#include "platform/error.hpp"
#include "platform/files.hpp"
#include "utilities/installation.hpp"

namespace quirva {

namespace {

// A number of a file as the report shows it: -1 as -1, 1.5 as 1.5.
std::string shown_number(double value) {
    // number_text can put a blank where a minus sign would stand. Only that one blank is dropped,
    // so " 1.5" becomes "1.5" and "-1" stays; the test for empty keeps substr(1) from throwing.
    std::string text = number_text(value);
    return text.empty() || text[0] != ' ' ? text : text.substr(1);
}

class Checker {
public:
    explicit Checker(const Path& dir) : dir_(dir) {}
    std::vector<CheckFinding> findings;

    void add(std::string file, std::string place, std::string problem) {
        findings.push_back({std::move(file), std::move(place), std::move(problem)});
    }

    // The true at the end marks a remark: check_command prints it like the others but does not
    // count it as a problem.
    void note(std::string file, std::string problem) {
        findings.push_back({std::move(file), "", std::move(problem), true});
    }

    // The name the file is found under, with a note when it is another case; nothing when
    // two names match (reported).
    std::optional<std::string> found_name(const char* name) {
        try {
            // The note stands under the name on disk and tells the name asked for, as in
            // "setup2.dat: read as SETUP2.DAT". A missing file is not reported here; unreadable
            // finds that.
            std::string actual = dir_.actual_name(name);
            if (actual != name) note(actual, std::string("read as ") + name);
            return actual;
        } catch (const BasicError& e) {
            add(name, "", e.detail);
            return std::nullopt;
        }
    }

    // What stands in the way of reading the file, or nothing when it is a regular file.
    std::optional<std::string> unreadable(const char* name) {
        // The kind is asked before anything is opened, since opening a FIFO could wait for a
        // writer. The texts begin with "is" because describe sets the file name and a colon before
        // them.
        FileStatus status = dir_.status(name);
        if (status.kind == FileStatus::Kind::regular) return std::nullopt;
        if (status.kind == FileStatus::Kind::missing) return std::string("is missing");
        return "is " + status.what + ", not a data file (the program refuses it with error 53)";
    }

    // The reader of a file, or nothing when it cannot be read (reported). The file is read
    // as the program reads it, only as far as the values asked for.
    std::optional<ValueReader> open(const char* name) {
        // The steps go from name to kind to opening, and the first that fails adds the one
        // finding. Callers therefore just return on nothing; a finding of their own would report
        // the same fault twice.
        if (!found_name(name)) return std::nullopt;
        if (auto problem = unreadable(name)) {
            add(name, "", *problem);
            return std::nullopt;
        }
        try {
            return ValueReader::open(dir_, name);
        } catch (const BasicError& e) {
            add(name, "",
                "cannot be read (error " + std::to_string(e.number) + ": " + e.detail + ")");
            return std::nullopt;
        }
    }

    // Values that cannot be read past a failing disk are reported as such, not as a short
    // file.
    bool read_failed(const char* name, const BasicError& e) {
        // Running out of values is left to the caller, which knows how many it had read. On true
        // the finding is already added and the caller has to stop.
        if (e.number == error_number::input_past_end) return false;
        add(name, "", "cannot be read (error " + std::to_string(e.number) + ": " + e.detail + ")");
        return true;
    }

    void colours() {
        auto opened = open("INST.DAT");
        if (!opened) return;
        ValueReader& reader = *opened;
        static const char* names[] = {
            "hint colour", "spare colour",    "form title colour", "form title background",
            "text colour", "text background", "box colour",        "box background"};
        // Runs parallel to names: entry i is the highest value allowed for the colour at i. The
        // 255 of the spare colour is not used, as the range test below passes over i = 1.
        static const int highest[] = {31, 255, 31, 15, 31, 15, 31, 15};
        for (int i = 0; i < 8; ++i) {
            std::size_t line = reader.line_number();
            double value = 0;
            try {
                value = reader.read_number();
            } catch (const BasicError& e) {
                if (read_failed("INST.DAT", e)) return;
                add("INST.DAT", "line " + std::to_string(line),
                    "holds only " + std::to_string(i) + " of the 8 colour numbers");
                return;
            }
            // The range is tested on the rounded number, but the report shows the number as it
            // stands: a text background of 15.4 rounds to 15 and passes, 15.6 rounds to 16 and is
            // reported as 15.6. Written as a negated "inside the range", the test also catches a
            // value that is not a number.
            double r = std::nearbyint(value);
            if (i != 1 && !(r >= 0 && r <= highest[i])) {
                add("INST.DAT", "line " + std::to_string(line),
                    std::string("the ") + names[i] + " (number " + std::to_string(i + 1) + ") is " +
                        shown_number(value) + ", outside 0 to " + std::to_string(highest[i]));
            }
        }
    }

    void setup() {
        auto opened = open(setup_file_name);
        if (!opened) return;
        ValueReader& reader = *opened;
        SetupRecord record;
        // These are pointers into record, so reading through them fills the named fields tested
        // further down. The list must not outlive record.
        auto values = record.values();
        for (std::size_t i = 0; i < values.size(); ++i) {
            std::size_t line = reader.line_number();
            try {
                *values[i] = reader.read_value();
            } catch (const BasicError& e) {
                if (read_failed(setup_file_name, e)) return;
                add(setup_file_name, "line " + std::to_string(line),
                    "holds only " + std::to_string(i) +
                        " of the 18 values; complete it with the defaults for the missing ones "
                        "with: quirva --check --repair " +
                        dir_.dir().string());
                return;
            }
        }
        // Printing stops at 99 empty lines whatever these say; the operator should know.
        const std::pair<const char*, const std::string*> feeds[] = {
            {"value 15", &record.address_line_feeds}, {"value 16", &record.document_line_feeds}};
        // Reached only when every value was read; a short file has returned above with its one
        // finding, and no empty field is judged here.
        for (const auto& [place, value] : feeds) {
            // 99 passes and 100 is reported. A value that gets here is positive, so substr(1)
            // takes off the leading blank of number_text and not a digit.
            if (numeric_value(*value) > 99) {
                add(setup_file_name, place,
                    "asks for " + number_text(numeric_value(*value)).substr(1) +
                        " empty lines; printing gives at most 99");
            }
        }
        const std::string& home = record.home_record_file;
        // Exactly one character is accepted, so an empty value, "12" and " 1" are all reported, as
        // is "7".
        if (!(home.size() == 1 && home[0] >= '1' && home[0] <= '5')) {
            add(setup_file_name, "value 14",
                "the home record file is \"" + home + "\"; it must be 1, 2, 3, 4 or 5");
        }
    }

    // Only the number of entries counts here; what they say is not judged, and an entry of blanks
    // is one like the others. As k starts at 1, a failure at k = 3 means 2 entries were held.
    void catalogue_file(const char* name) {
        auto opened = open(name);
        if (!opened) return;
        ValueReader& reader = *opened;
        for (int k = 1; k <= 17; ++k) {
            std::size_t line = reader.line_number();
            try {
                reader.read_value();
            } catch (const BasicError& e) {
                if (read_failed(name, e)) return;
                add(name, "line " + std::to_string(line),
                    "holds only " + std::to_string(k - 1) + " of the 17 entries");
                return;
            }
        }
    }

    void printer_codes() {
        auto opened = open("PRTC2.DAT");
        if (!opened) return;
        ValueReader& reader = *opened;
        for (int k = 1; k <= 18; ++k) {
            std::size_t line = reader.line_number();
            double value = 0;
            try {
                value = reader.read_number();
            } catch (const BasicError& e) {
                if (read_failed("PRTC2.DAT", e)) return;
                add("PRTC2.DAT", "line " + std::to_string(line),
                    "holds only " + std::to_string(k - 1) + " of the 18 printer codes");
                return;
            }
            // Rounded before the test as the colours are: 255.4 passes as 255, while 300 and -1
            // are reported. All 18 codes are tested, and one out of range does not end the loop,
            // so several can be reported.
            double r = std::nearbyint(value);
            if (!(r >= 0 && r <= 255)) {
                add("PRTC2.DAT", "line " + std::to_string(line),
                    "printer code " + std::to_string(k) + " is " + shown_number(value) +
                        ", outside 0 to 255");
            }
        }
    }

    // For files whose content has no form to check: only the name and the kind of file are looked
    // at, and nothing is read.
    void present(const char* name) {
        if (!found_name(name)) return;
        if (auto problem = unreadable(name)) add(name, "", *problem);
    }

    // A change of several files that a program did not live to finish, and the temporary
    // files of saves that never ended.
    // The journal: a damaged or foreign one stops every print.
    void journal() {
        JournalCheck c = check_journal(dir_.dir());
        // The problem counts against the directory, the notes do not: a journal with notes alone
        // leaves the exit status at 0.
        if (!c.problem.empty()) add(journal_file_name, "", c.problem);
        for (const std::string& n : c.notes) note(journal_file_name, n);
    }

    void unfinished_saves() {
        std::vector<std::string> pending = dir_.pending_commit();
        if (!pending.empty()) {
            std::string files;
            for (std::size_t i = 0; i < pending.size(); ++i) {
                // Joins the names as a sentence does: two give "A and B", three give "A, B and C".
                if (i > 0) files += i + 1 == pending.size() ? " and " : ", ";
                files += pending[i];
            }
            // One finding for the whole change, however many files it names, since it is finished
            // as a whole.
            add(commit_file_name, "",
                "a change of " + files +
                    " was left half done (the program ended during it); the next start of "
                    "the program finishes it, or: quirva --check --repair " +
                    dir_.dir().string());
        }
        for (const std::string& name : dir_.stale_temporaries()) {
            note(name,
                 "a temporary file left by a save that never ended; the next start "
                 "removes it");
        }
    }

    void record_files() {
        for (int n = 1; n <= 5; ++n) {
            std::string name = "CUST" + std::to_string(n);
            if (!found_name(name.c_str())) continue;
            FileStatus status = dir_.status(name);
            // A missing record file is no fault, unlike the other data files, so a directory may
            // hold any of the five or none.
            if (status.kind == FileStatus::Kind::missing) continue;  // created when needed
            if (status.kind == FileStatus::Kind::other) {
                add(name, "", *unreadable(name.c_str()));
                continue;
            }
            auto size = static_cast<long long>(status.size);
            // For 259 bytes, 259 / 127 is 2 and 259 % 127 is 5: two whole records, then a third of
            // 5 bytes, reported as record 3. An empty file has no remainder and passes.
            if (size % 127 != 0) {
                add(name, "record " + std::to_string(size / 127 + 1),
                    "the file is " + std::to_string(size) +
                        " bytes, not a whole number of 127-byte records (the last record is " +
                        std::to_string(size % 127) + " bytes)");
            }
            // Also done after an odd size was reported, so one file can have both kinds of
            // finding.
            record_codes(name);
        }
    }

    // Codes identify customers: a search or a code range could pick either of two records
    // that share one. Only the records the address-records program keeps are read.
    void record_codes(const std::string& name) {
        addrcd::RecordBook book;
        try {
            book = addrcd::RecordBook::load(dir_, name);
        } catch (const BasicError& e) {
            add(name, "", "cannot be read (error " + std::to_string(e.number) + ")");
            return;
        }
        // Not the end of the check: codes shared among the records that were loaded are still
        // reported below.
        if (book.cut_short()) {
            add(name, "",
                "the file is " + std::to_string(book.file_size()) + " bytes, more than " +
                    std::to_string(addrcd::highest_record_number) +
                    " records: the address-records program and --import change only files "
                    "up to 127000 bytes; records past 1000 are not checked");
        }
        for (const addrcd::RecordBook::SharedCode& shared : book.shared_codes()) {
            std::string numbers;
            for (std::size_t i = 0; i < shared.numbers.size(); ++i) {
                if (i > 0) numbers += i + 1 == shared.numbers.size() ? " and " : ", ";
                numbers += std::to_string(shared.numbers[i]);
            }
            // Codes are held in code page 437 and turned into UTF-8 for the report, so byte 9A is
            // shown as Ü.
            add(name, "records " + numbers,
                "share the code \"" + cp437_to_utf8(shared.code) + "\"");
        }
    }

private:
    DataDirectory dir_;
};

}  // namespace

std::vector<CheckFinding> check_data_directory(const Path& dir) {
    Checker checker(dir);
    // Without a directory each file would be reported missing in turn; this one finding takes
    // their place.
    if (!directory_exists(dir)) {
        checker.add(dir.string(), "", "is not a directory");
        return checker.findings;
    }
    checker.colours();
    checker.setup();
    checker.catalogue_file("DESC.DAT");
    checker.catalogue_file("UNIT.DAT");
    checker.printer_codes();
    checker.present("MANUAL2.DAT");
    checker.present("ORDER2");
    checker.record_files();
    checker.journal();
    checker.unfinished_saves();
    return checker.findings;
}

std::string describe(const CheckFinding& f) {
    std::string text = f.file;
    if (!f.place.empty()) text += ", " + f.place;
    return text + ": " + f.problem;
}

namespace {

// Completes a SETUP2.DAT that holds fewer than 18 values. Nothing when it holds them all or
// cannot be read.
std::optional<std::string> complete_setup(const DataDirectory& dir, const Clock& clock) {
    if (dir.status(setup_file_name).kind != FileStatus::Kind::regular) return std::nullopt;
    // Starts from the defaults and writes the held values over them in file order, so what the
    // file lacks keeps its default: with 11 values held, the last 7 stay as default_setup made
    // them.
    SetupRecord setup = default_setup(clock);
    std::size_t held = 0;
    {
        // The block ends the reader's life before the file it read is replaced below.
        ValueReader reader = ValueReader::open(dir, setup_file_name);
        for (std::string* value : setup.values()) {
            // Asked before each read so that a short file ends the loop instead of throwing. Other
            // read errors are not caught here; they leave before anything is written.
            if (reader.at_end_of_bytes()) break;
            *value = reader.read_value();
            ++held;
        }
    }
    if (held == SetupRecord::value_count) return std::nullopt;
    // A file of fewer than 18 values is a few lines; a longer one is not what is mended here.
    constexpr std::size_t largest_kept = 1 << 20;
    DataDirectory::Start old = dir.read_start(setup_file_name, largest_kept);
    // Up to 1048576 bytes the start that was read is the whole file, so the backup is complete. A
    // longer file is left as it is.
    if (old.size > largest_kept) return std::nullopt;
    std::string actual = dir.actual_name(setup_file_name);
    std::string backup = actual + ".BAK";
    // The backup has to be written first: if the program ends between the two steps, the old
    // values are still in place, and after both they are in the backup.
    dir.replace(backup, old.bytes);
    save_setup(setup, dir);
    return actual + ": held " + std::to_string(held) + " of the 18 values; the other " +
           std::to_string(SetupRecord::value_count - held) +
           " now have the values of a new data directory (the old file is kept as " + backup + ")";
}

}  // namespace

std::vector<std::string> repair_data_directory(const Path& path, const Clock& clock) {
    DataDirectory dir(path);
    std::vector<std::string> done;
    // Listed before the change is completed, because afterwards it is no longer pending and its
    // files could not be named.
    std::vector<std::string> pending = dir.pending_commit();
    if (dir.complete_pending_commit()) {
        std::string files;
        for (std::size_t i = 0; i < pending.size(); ++i) files += (i > 0 ? ", " : "") + pending[i];
        done.push_back(std::string(commit_file_name) + ": finished the change of " + files);
    }
    for (const std::string& name : dir.remove_stale_temporaries()) {
        done.push_back(name + ": removed (a temporary file of a save that never ended)");
    }
    // Comes after the pending change is finished, as that change could include SETUP2.DAT and the
    // values must be counted in its final state.
    if (auto mended = complete_setup(dir, clock)) done.push_back(*mended);
    for (std::string& line : repair_journal(path, clock.now())) done.push_back(std::move(line));
    return done;
}

int check_command(const Path& dir, bool repair, const Clock& clock, std::ostream& out,
                  std::ostream& err) {
    // When the path is no directory the repair is passed over, and the check below reports it and
    // gives status 1.
    if (repair && directory_exists(dir)) {
        try {
            // The lock lasts to the end of the try block, so it covers the whole repair but not
            // the check that follows.
            DirectoryLock lock(dir);
            for (const std::string& line : repair_data_directory(dir, clock)) {
                out << "repaired " << line << "\n";
            }
        } catch (const DirectoryInUse& e) {
            err << "quirva: " << e.message() << "; nothing was repaired.\n" << e.advice() << "\n";
            return 1;
        } catch (const BasicError& e) {
            // Says "stopped" and not "nothing was repaired", since steps before the fault may
            // already be done. No check follows.
            err << "quirva: the repair stopped: error " << e.number << " (" << e.detail << ")\n";
            return 1;
        }
    }
    std::vector<CheckFinding> findings = check_data_directory(dir);
    bool problems = false;
    for (const CheckFinding& f : findings) {
        out << describe(f) << "\n";
        problems = problems || !f.note;
    }
    // Also printed after notes: a file found under another case gives its note, then this line,
    // and status 0.
    if (!problems) out << dir.string() << ": all data files read correctly.\n";
    return problems ? 1 : 0;
}

}  // namespace quirva
