/*
 * Loads the settings file into a record and writes it back, matching values to settings by
 * position alone. Loading and text building both walk the pointer list from values(), so that list
 * is the one place that fixes the order in the file. The two save functions write the same text
 * from setup_file_text and differ only in the DataDirectory call that replaces the file.
 */
#include "core/setup_record.hpp"

#include "platform/error.hpp"

namespace quirva {

// Reordering this list changes which setting each value of an existing file lands in. The pointers
// lead into this record, so they must not outlive it.
std::array<std::string*, SetupRecord::value_count> SetupRecord::values() {
    return {&return_name,         &return_street,    &return_city_state_zip,
            &return_line4,        &sales_tax_rate,   &print_return_address,
            &reserved_7,          &saved_terms,      &saved_date,
            &left_margin,         &document_number,  &address_spacing_flag,
            &laser_printer,       &home_record_file, &address_line_feeds,
            &document_line_feeds, &reserved_17,      &reserved_18};
}

// The const_cast lets the one list above serve both forms; nothing is written through it, and
// callers get pointers to const.
std::array<const std::string*, SetupRecord::value_count> SetupRecord::values() const {
    auto mutable_values = const_cast<SetupRecord*>(this)->values();
    std::array<const std::string*, value_count> result{};
    for (std::size_t i = 0; i < value_count; ++i) result[i] = mutable_values[i];
    return result;
}

void load_setup(SetupRecord& setup, const DataDirectory& dir) {
    ValueReader reader = ValueReader::open(dir, setup_file_name);
    std::size_t held = 0;
    for (std::string* value : setup.values()) {
        try {
            *value = reader.read_value();
        } catch (BasicError& e) {
            // How far the file reaches, for the report of a short file.
            if (e.number == error_number::input_past_end) {
                e.detail = "holds only " + std::to_string(held) + " of the 18 values";
            }
            throw;
        }
        // Counted only after a successful read, so a failure on the fifth value reports 4.
        ++held;
    }
}

std::string setup_file_text(const SetupRecord& setup) {
    std::string text;
    for (const std::string* value : setup.values()) {
        // A double quote inside a value would end it early when read back; it is written as
        // the apostrophe so that the 18 values stay in step.
        std::string v = *value;
        // Changes the copy, not the record: 5"x is written as 5'x and loads back that way.
        for (char& c : v) {
            if (c == '"') c = '\'';
        }
        text += '"';
        text += v;
        text += "\"\r\n";
    }
    return text;
}

void save_setup(const SetupRecord& setup, const DataDirectory& dir) {
    dir.replace(setup_file_name, setup_file_text(setup));
}

void save_setup_following_journal(const SetupRecord& setup, const DataDirectory& dir) {
    dir.replace_following(setup_file_name, setup_file_text(setup));
}

}  // namespace quirva
