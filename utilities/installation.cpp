#include "utilities/installation.hpp"

#include <system_error>

#include "platform/error.hpp"
#include "platform/files.hpp"

namespace quirva {

namespace {

struct DefaultFile {
    const char* name;
    std::string content;
};

std::vector<DefaultFile> default_files() {
    return {
        {"INST.DAT", "14,7,15,4,15,1,11,1\r\n"},
        {"SETUP2.DAT",
         "\"YOUR BUSINESS NAME\"\r\n\"123 MAIN STREET\"\r\n\"ANYTOWN, ST 12345\"\r\n\"\"\r\n"
         "\".06\"\r\n\"Y\"\r\n\"\"\r\n\"NET 30\"\r\n\"01-01-2027\"\r\n\"5\"\r\n\"1001\"\r\n"
         "\"N\"\r\n\"Y\"\r\n\"1\"\r\n\"2\"\r\n\"6\"\r\n\"1\"\r\n\"30\"\r\n"},
    };
}

}  // namespace

InitReport init_data_directory(const std::filesystem::path& dir, bool /*demo*/) {
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) throw BasicError{error_number_for_errno(ec.value()), dir.string() + ": " + ec.message()};
    DataDirectory data(dir);
    InitReport report;
    for (const DefaultFile& f : default_files()) {
        if (std::filesystem::exists(data.path(f.name))) {
            report.kept.emplace_back(f.name);
            continue;
        }
        data.replace(f.name, f.content);
        report.created.emplace_back(f.name);
    }
    return report;
}

}  // namespace quirva
