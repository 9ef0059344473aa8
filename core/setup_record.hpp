#pragma once
// The installation's settings: 18 text values, held in SETUP2.DAT.
#include <array>
#include <string>

#include "platform/files.hpp"

namespace quirva {

inline constexpr const char* setup_file_name = "SETUP2.DAT";

struct SetupRecord {
    static constexpr std::size_t value_count = 18;
    // Before the file is first read every value is a single space.
    std::string return_name = " ";
    std::string return_street = " ";
    std::string return_city_state_zip = " ";
    std::string return_line4 = " ";
    std::string sales_tax_rate = " ";
    std::string print_return_address = " ";
    std::string reserved_7 = " ";
    std::string saved_terms = " ";
    std::string saved_date = " ";
    std::string left_margin = " ";
    std::string document_number = " ";
    std::string address_spacing_flag = " ";
    std::string laser_printer = " ";
    std::string home_record_file = " ";
    std::string address_line_feeds = " ";
    std::string document_line_feeds = " ";
    std::string reserved_17 = " ";
    std::string reserved_18 = " ";

    // The values in file order, position 1 first.
    std::array<std::string*, value_count> values();
    std::array<const std::string*, value_count> values() const;
};

// Reads the 18 values of SETUP2.DAT in order. Missing file: 53, values unchanged. Fewer
// than 18 values: 62, the values read so far replaced.
void load_setup(SetupRecord& setup, const DataDirectory& dir);
// Writes SETUP2.DAT whole: each value in double quotes, CR LF after each.
void save_setup(const SetupRecord& setup, const DataDirectory& dir);
// The same, for a document number of a series that the journal already keeps durably:
// nothing is synced (see DataDirectory::replace_following); the series' end saves it durably.
void save_setup_following_journal(const SetupRecord& setup, const DataDirectory& dir);
// The text of SETUP2.DAT for a record.
std::string setup_file_text(const SetupRecord& setup);

}  // namespace quirva
