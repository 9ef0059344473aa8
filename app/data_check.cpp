#include "app/data_check.hpp"

#include <cmath>

#include "addrcd/record_book.hpp"
#include "basic/cp437.hpp"
#include "basic/numbers.hpp"
#include "core/setup_record.hpp"
#include "platform/error.hpp"
#include "platform/files.hpp"

namespace quirva {

namespace {

class Checker {
public:
    explicit Checker(const std::filesystem::path& dir) : dir_(dir) {}
    std::vector<CheckFinding> findings;

    void add(std::string file, std::string place, std::string problem) {
        findings.push_back({std::move(file), std::move(place), std::move(problem)});
    }

    // The reader of a file, or nothing when it cannot be read (reported).
    bool open(const char* name, std::string& content) {
        try {
            content = dir_.read_all(name);
            return true;
        } catch (const BasicError& e) {
            add(name, "",
                e.number == error_number::file_not_found
                    ? "is missing"
                    : "cannot be read (error " + std::to_string(e.number) + ")");
            return false;
        }
    }

    void colours() {
        std::string content;
        if (!open("INST.DAT", content)) return;
        ValueReader reader(content, "INST.DAT");
        static const char* names[] = {
            "hint colour", "spare colour",    "form title colour", "form title background",
            "text colour", "text background", "box colour",        "box background"};
        static const int highest[] = {31, 255, 31, 15, 31, 15, 31, 15};
        for (int i = 0; i < 8; ++i) {
            std::size_t line = reader.line_number();
            double value = 0;
            try {
                value = reader.read_number();
            } catch (const BasicError&) {
                add("INST.DAT", "line " + std::to_string(line),
                    "holds only " + std::to_string(i) + " of the 8 colour numbers");
                return;
            }
            double r = std::nearbyint(value);
            if (i != 1 && !(r >= 0 && r <= highest[i])) {
                add("INST.DAT", "line " + std::to_string(line),
                    std::string("the ") + names[i] + " (number " + std::to_string(i + 1) + ") is " +
                        number_text(value).substr(1) + ", outside 0 to " +
                        std::to_string(highest[i]));
            }
        }
    }

    void setup() {
        std::string content;
        if (!open(setup_file_name, content)) return;
        ValueReader reader(content, setup_file_name);
        SetupRecord record;
        auto values = record.values();
        for (std::size_t i = 0; i < values.size(); ++i) {
            std::size_t line = reader.line_number();
            try {
                *values[i] = reader.read_value();
            } catch (const BasicError&) {
                add(setup_file_name, "line " + std::to_string(line),
                    "holds only " + std::to_string(i) + " of the 18 values");
                return;
            }
        }
        const std::string& home = record.home_record_file;
        if (!(home.size() == 1 && home[0] >= '1' && home[0] <= '5')) {
            add(setup_file_name, "value 14",
                "the home record file is \"" + home + "\"; it must be 1, 2, 3, 4 or 5");
        }
    }

    void catalogue_file(const char* name) {
        std::string content;
        if (!open(name, content)) return;
        ValueReader reader(content, name);
        for (int k = 1; k <= 17; ++k) {
            std::size_t line = reader.line_number();
            try {
                reader.read_value();
            } catch (const BasicError&) {
                add(name, "line " + std::to_string(line),
                    "holds only " + std::to_string(k - 1) + " of the 17 entries");
                return;
            }
        }
    }

    void printer_codes() {
        std::string content;
        if (!open("PRTC2.DAT", content)) return;
        ValueReader reader(content, "PRTC2.DAT");
        for (int k = 1; k <= 18; ++k) {
            std::size_t line = reader.line_number();
            double value = 0;
            try {
                value = reader.read_number();
            } catch (const BasicError&) {
                add("PRTC2.DAT", "line " + std::to_string(line),
                    "holds only " + std::to_string(k - 1) + " of the 18 printer codes");
                return;
            }
            double r = std::nearbyint(value);
            if (!(r >= 0 && r <= 255)) {
                add("PRTC2.DAT", "line " + std::to_string(line),
                    "printer code " + std::to_string(k) + " is " + number_text(value).substr(1) +
                        ", outside 0 to 255");
            }
        }
    }

    void present(const char* name) {
        if (!dir_.exists(name)) add(name, "", "is missing");
    }

    void record_files() {
        for (int n = 1; n <= 5; ++n) {
            std::string name = "CUST" + std::to_string(n);
            FileStatus status = dir_.status(name);
            if (status.kind == FileStatus::Kind::missing) continue;  // created when needed
            if (status.kind == FileStatus::Kind::other) {
                add(name, "", "is not a regular file");
                continue;
            }
            auto size = static_cast<long long>(status.size);
            if (size % 127 != 0) {
                add(name, "record " + std::to_string(size / 127 + 1),
                    "the file is " + std::to_string(size) +
                        " bytes, not a whole number of 127-byte records (the last record is " +
                        std::to_string(size % 127) + " bytes)");
            }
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
            add(name, "records " + numbers,
                "share the code \"" + cp437_to_utf8(shared.code) + "\"");
        }
    }

private:
    DataDirectory dir_;
};

}  // namespace

std::vector<CheckFinding> check_data_directory(const std::filesystem::path& dir) {
    Checker checker(dir);
    if (!std::filesystem::is_directory(dir)) {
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
    return checker.findings;
}

std::string describe(const CheckFinding& f) {
    std::string text = f.file;
    if (!f.place.empty()) text += ", " + f.place;
    return text + ": " + f.problem;
}

}  // namespace quirva
