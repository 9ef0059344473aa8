#include "utilities/installation.hpp"

#include <array>
#include <string_view>

#include "core/address_record.hpp"
#include "core/setup_record.hpp"
#include "platform/clock.hpp"
#include "platform/error.hpp"
#include "platform/files.hpp"
#include "utilities/embedded_data.hpp"

namespace quirva {

namespace {

// The files of every data directory, in the order they are reported.
constexpr std::array<const char*, 7> default_file_names = {
    "INST.DAT", "SETUP2.DAT", "MANUAL2.DAT", "ORDER2", "PRTC2.DAT", "DESC.DAT", "UNIT.DAT"};

struct SampleCustomer {
    const char* code;
    const char* name;
    const char* addr;
    const char* city;
    const char* opt;  // empty: a three-line address, the ZIP printed after the city
    const char* zip;  // five digits, then the four-digit extension or four spaces
};

// Three- and four-line addresses, ZIP codes with and without extension (0001 too, which a
// three-line address prints and a four-line one leaves off), two codes that a search for
// SM finds.
constexpr std::array<SampleCustomer, 12> sample_customers = {{
    {"SMITH01", "JOHN SMITH", "12 OAK LANE", "SPRINGFIELD, IL", "", "62701    "},
    {"ANDERSON01", "ANDERSON HARDWARE", "ATTN: ACCOUNTS PAYABLE", "400 ELM STREET", "DECATUR, IL",
     "625231234"},
    {"BAKER01", "MARY BAKER", "77 WILLOW COURT", "PEORIA, IL", "", "616025521"},
    {"CARTER01", "CARTER & SONS PLUMBING", "1500 INDUSTRIAL DRIVE", "SUITE 12", "BLOOMINGTON, IL",
     "61701    "},
    {"DAVIS01", "DR. ELLEN DAVIS", "9 MEDICAL PLAZA", "CHAMPAIGN, IL", "", "618204410"},
    {"EVANS01", "EVANS FARM SUPPLY", "RURAL ROUTE 2", "BOX 118", "MAHOMET, IL", "61853    "},
    {"FOSTER01", "ROBERT FOSTER", "230 LAKE SHORE DRIVE", "CHICAGO, IL", "", "60611    "},
    {"GARCIA01", "GARCIA BAKERY", "58 MARKET SQUARE", "AURORA, IL", "", "605050001"},
    {"HUGHES01", "HUGHES INSURANCE AGENCY", "ATTN: LINDA HUGHES", "812 MAIN STREET", "JOLIET, IL",
     "604320001"},
    {"IVERSON01", "KARL IVERSON", "4 PINE RIDGE", "ROCKFORD, IL", "", "61107    "},
    {"JOHNSON01", "JOHNSON OFFICE SUPPLY", "2100 COMMERCE PARKWAY", "BUILDING C", "NAPERVILLE, IL",
     "605633300"},
    {"SMITH02", "SMITH TRUCKING CO.", "16 FREIGHT ROAD", "CAIRO, IL", "", "62914    "},
}};

std::string_view delivered(std::string_view folder, std::string_view name) {
    std::optional<std::string_view> content = embedded_data(folder, name);
    if (!content) {
        throw BasicError{error_number::file_not_found,
                         std::string(name) + " is not built into this program"};
    }
    return *content;
}

// Today in the form the entry screen suggests for the date, such as Feb 14 1991.
std::string todays_date_text(const Clock& clock) {
    static constexpr std::array<const char*, 12> months = {
        "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::string today = clock.today();  // MM-DD-YYYY
    int month = std::stoi(today.substr(0, 2));
    int day = std::stoi(today.substr(3, 2));
    return std::string(months[static_cast<std::size_t>(month - 1)]) + " " + std::to_string(day) +
           " " + today.substr(6);
}

}  // namespace

SetupRecord default_setup(const Clock& clock) {
    ValueReader reader(std::string(delivered("defaults", setup_file_name)), setup_file_name);
    SetupRecord setup;
    for (std::string* value : setup.values()) *value = reader.read_value();
    setup.saved_date = todays_date_text(clock);
    return setup;
}

namespace {

std::string default_setup_text(const Clock& clock) {
    return setup_file_text(default_setup(clock));
}

}  // namespace

std::string demo_customer_file() {
    std::string bytes;
    for (const SampleCustomer& c : sample_customers) {
        AddressRecord record{c.code, c.name, c.addr, c.city, c.opt, c.zip};
        RecordFile::Record raw = record.to_bytes();
        bytes.append(reinterpret_cast<const char*>(raw.data()), raw.size());
    }
    return bytes;
}

InitReport init_data_directory(const Path& dir, bool demo, const Clock& clock) {
    make_directories(dir);
    if (!directory_exists(dir)) {
        throw BasicError{error_number::file_not_found, dir.string() + " is not a directory"};
    }
    DataDirectory data(dir);
    InitReport report;
    auto place = [&](const std::string& name, auto&& content) {
        // A file there under another case (a DOS copy) is the file: no default beside it.
        // Anything by that name, a dangling link included, counts as there.
        if (data.status(name).kind != FileStatus::Kind::missing) {
            std::string actual = data.actual_name(name);
            report.kept.push_back(actual == name ? name : actual + " as " + name);
            return;
        }
        data.replace(name, content());
        report.created.push_back(name);
    };
    for (const char* name : default_file_names) {
        std::string file = name;
        bool sample = demo && (file == "DESC.DAT" || file == "UNIT.DAT");
        place(file, [&]() -> std::string {
            if (file == setup_file_name) return default_setup_text(clock);
            return std::string(delivered(sample ? "demo" : "defaults", file));
        });
    }
    if (demo) place("CUST1", [] { return demo_customer_file(); });
    return report;
}

}  // namespace quirva
