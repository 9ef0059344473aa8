#pragma once
// The delivered data files, built into the program from the data folder: "defaults" holds
// the files of every new data directory, "demo" the sample files of a demonstration one.
#include <optional>
#include <span>
#include <string_view>

namespace quirva {

struct EmbeddedFile {
    std::string_view folder;   // "defaults" or "demo"
    std::string_view name;     // the data file's name, such as "MANUAL2.DAT"
    std::string_view content;  // its bytes
};

std::span<const EmbeddedFile> embedded_data_files();

// The content of one embedded file, if there is such a file.
inline std::optional<std::string_view> embedded_data(std::string_view folder,
                                                     std::string_view name) {
    for (const EmbeddedFile& f : embedded_data_files()) {
        if (f.folder == folder && f.name == name) return f.content;
    }
    return std::nullopt;
}

}  // namespace quirva
