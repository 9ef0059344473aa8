/*
 * Feeds arbitrary bytes to the readers of outside data, one function per reader, and aborts as
 * soon as a reader breaks one of its rules. The errors a reader may raise on bad input are caught
 * and count as a normal end; other exceptions pass on to the caller. Readers that open files by
 * name get the bytes through a scratch directory that lives for one call, while the others take
 * them from memory. Where a format can also be written, the target checks that what was read
 * survives being written and read again.
 */
#include "fuzz/fuzz_targets.hpp"

#include <unistd.h>

#include <algorithm>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

#include "basic/cp437.hpp"
#include "core/address_record.hpp"
#include "core/colour_scheme.hpp"
#include "core/setup_record.hpp"
#include "platform/error.hpp"
#include "platform/files.hpp"
#include "platform/headless/key_script.hpp"

namespace quirva::fuzz {

namespace {

// The size is passed along, so zero bytes inside the input are kept instead of ending the string.
std::string bytes(const std::uint8_t* data, std::size_t size) {
    return std::string(reinterpret_cast<const char*>(data), size);
}

// An abort cannot be swallowed by the catch blocks of the targets. It runs no destructors either,
// so the scratch directory of the failing input stays on disk.
[[noreturn]] void broken(const char* what) {
    // A reader that breaks its own rules is a fault: stop the fuzzer here.
    std::fprintf(stderr, "fuzz invariant broken: %s\n", what);
    std::abort();
}

// The errors a colour file may end with. The setup and value targets accept only input_past_end.
bool is_file_error(int number) {
    return number == error_number::input_past_end || number == error_number::file_not_found ||
           number == error_number::illegal_function_call;
}

// Reads values until the file is exhausted; every value keeps to the length limit, and the
// reader always moves on.
template <typename Read>
void read_all_values(ValueReader& reader, Read read) {
    // The regular way out is the input_past_end error. The limit catches a reader that returns
    // without consuming anything, which would otherwise loop for ever; it also means an input must
    // hold fewer than a million values.
    for (int guard = 0; guard < 1'000'000; ++guard) {
        try {
            read(reader);
        } catch (const BasicError& e) {
            if (e.number != error_number::input_past_end) broken("unexpected error number");
            return;
        }
    }
    broken("reader does not reach the end");
}

// A temporary data directory for the readers that open files by name.
class ScratchDir {
public:
    ScratchDir() {
        // mkdtemp replaces the six X in this buffer with the name it made, so path_ can be set
        // only after the call.
        std::string pattern =
            (std::filesystem::temp_directory_path() / "quirva-fuzz-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) broken("mkdtemp");
        path_ = pattern;
    }
    ~ScratchDir() {
        // With an error code remove_all reports failure without throwing, which a destructor must
        // not do.
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

}  // namespace

int colour_file(const std::uint8_t* data, std::size_t size) {
    ScratchDir dir;
    DataDirectory data_dir(dir.path());
    data_dir.replace(colour_file_name, bytes(data, size));
    try {
        read_colour_scheme(data_dir);
    } catch (const BasicError& e) {
        if (!is_file_error(e.number)) broken("colour file error number");
    }
    return 0;
}

int setup_file(const std::uint8_t* data, std::size_t size) {
    ScratchDir dir;
    DataDirectory data_dir(dir.path());
    data_dir.replace(setup_file_name, bytes(data, size));
    // A file that ends too early stops the target here, since a partly filled record has no round
    // trip to check.
    SetupRecord record;
    try {
        load_setup(record, data_dir);
    } catch (const BasicError& e) {
        if (e.number != error_number::input_past_end) broken("setup error number");
        return 0;
    }
    for (const std::string* v : record.values()) {
        if (v->size() > ValueReader::max_value_length) broken("setup value too long");
    }
    // What the program writes reads back as the same 18 values (quotes become apostrophes).
    save_setup(record, data_dir);
    SetupRecord back;
    load_setup(back, data_dir);
    auto a = record.values();
    auto b = back.values();
    for (std::size_t i = 0; i < a.size(); ++i) {
        // The expected text is the loaded one with its double quotes changed: 5" pipe must come
        // back as 5' pipe.
        std::string expected = *a[i];
        for (char& c : expected) {
            if (c == '"') c = '\'';
        }
        // Line ends inside a value cannot be stored on one line.
        if (expected.find_first_of("\r\n\x1a") != std::string::npos) return 0;
        if (*b[i] != expected) broken("setup round trip");
    }
    return 0;
}

int catalogue_file(const std::uint8_t* data, std::size_t size) {
    ValueReader reader(bytes(data, size), "DESC.DAT");
    read_all_values(reader, [](ValueReader& r) {
        if (r.read_value().size() > ValueReader::max_value_length) broken("value too long");
    });
    return 0;
}

int printer_codes_file(const std::uint8_t* data, std::size_t size) {
    ValueReader reader(bytes(data, size), "PRTC2.DAT");
    // The numbers themselves are not checked, only that reading moves on and ends with the right
    // error.
    read_all_values(reader, [](ValueReader& r) { r.read_number(); });
    return 0;
}

int manual_file(const std::uint8_t* data, std::size_t size) {
    ValueReader reader(bytes(data, size), "MANUAL2.DAT");
    read_all_values(reader, [](ValueReader& r) {
        std::string line = r.read_line();
        if (line.size() > ValueReader::max_value_length) broken("line too long");
        if (line.find_first_of("\r\n") != std::string::npos) broken("line end in a line");
    });
    return 0;
}

int record_file(const std::uint8_t* data, std::size_t size) {
    ScratchDir dir;
    DataDirectory data_dir(dir.path());
    data_dir.replace("CUST1", bytes(data, size));
    RecordFile file(data_dir, "CUST1");
    long count = file.record_count();
    // The division drops a last piece shorter than a record, so the file must not count it either.
    if (count != static_cast<long>(size / RecordFile::record_size)) broken("record count");
    // Goes two records past the end, so a file of 3 records is read at 1 to 5 and the last two
    // reads must still give full-width fields. At most 64 records are read.
    for (long n = 1; n <= count + 2 && n <= 64; ++n) {
        AddressRecord r = AddressRecord::from_bytes(file.read(n));
        if (r.code.size() != 18 || r.name.size() != 25 || r.zip.size() != 9) broken("widths");
        if (AddressRecord::from_bytes(r.to_bytes()).name != r.name) broken("record round trip");
    }
    return 0;
}

int key_script(const std::uint8_t* data, std::size_t size) {
    try {
        auto keys = parse_key_script(bytes(data, size));
        // A key takes at least one byte of script, so there can never be more keys than bytes.
        if (keys.size() > size) broken("more keys than bytes");
    } catch (const std::invalid_argument&) {
    }
    return 0;
}

int utf8_input(const std::uint8_t* data, std::size_t size) {
    std::string text = bytes(data, size);
    // Text that does not convert gives an empty result, and then there is nothing to compare.
    auto converted = utf8_to_cp437(text);
    // Control characters pass through as they are and show as the screen's symbols, which
    // are not taken back; the round trip holds for everything else.
    bool has_control = converted && std::any_of(converted->begin(), converted->end(), [](char c) {
                           auto b = static_cast<unsigned char>(c);
                           return b < 32 || b == 127;
                       });
    if (converted && !has_control) {
        // Whatever converts comes back as the same text.
        std::string again = cp437_to_utf8(*converted);
        auto twice = utf8_to_cp437(again);
        if (!twice || *twice != *converted) broken("cp437 round trip");
    }
    return 0;
}

const std::vector<NamedTarget>& all_targets() {
    // Built on the first call and kept until the program ends, so the reference stays valid for
    // callers.
    static const std::vector<NamedTarget> targets = {
        {"colour_file", colour_file},       {"setup_file", setup_file},
        {"catalogue_file", catalogue_file}, {"printer_codes_file", printer_codes_file},
        {"record_file", record_file},       {"key_script", key_script},
        {"utf8_input", utf8_input},         {"manual_file", manual_file},
    };
    return targets;
}

}  // namespace quirva::fuzz
