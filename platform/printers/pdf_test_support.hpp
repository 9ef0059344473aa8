#pragma once
// Reading back the PDFs the printers make, with the tools of poppler-utils and qpdf.
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace quirva::testing {

// The output of a command, or nullopt when it could not run.
inline std::optional<std::string> command_output(const std::string& command) {
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return std::nullopt;
    std::string out;
    char buffer[4096];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
    if (::pclose(pipe) != 0) return std::nullopt;
    return out;
}

inline bool have_poppler() {
    return ::access("/usr/bin/pdftotext", X_OK) == 0 && ::access("/usr/bin/pdfinfo", X_OK) == 0;
}

// The text of each page of a PDF, as pdftotext -layout gives it, trailing blanks dropped.
inline std::vector<std::vector<std::string>> pdf_text(const std::string& file) {
    auto text = command_output("pdftotext -layout -enc UTF-8 '" + file + "' -");
    std::vector<std::vector<std::string>> pages;
    if (!text) return pages;
    std::stringstream in(*text);
    std::string page_text;
    while (std::getline(in, page_text, '\f')) {
        std::vector<std::string> lines;
        std::stringstream page_in(page_text);
        std::string line;
        while (std::getline(page_in, line)) {
            line.erase(line.find_last_not_of(' ') + 1);
            lines.push_back(line);
        }
        while (!lines.empty() && lines.back().empty()) lines.pop_back();
        pages.push_back(lines);
    }
    if (!pages.empty() && pages.back().empty()) pages.pop_back();
    return pages;
}

inline std::string pdf_info(const std::string& file, const std::string& field) {
    auto info = command_output("pdfinfo '" + file + "'");
    if (!info) return "";
    std::stringstream in(*info);
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind(field + ":", 0) == 0) {
            std::string value = line.substr(field.size() + 1);
            value.erase(0, value.find_first_not_of(' '));
            return value;
        }
    }
    return "";
}

// qpdf --check's verdict on a PDF: empty when it passes, else what it says.
inline std::string qpdf_problems(const std::string& file) {
    auto out = command_output("qpdf --check '" + file + "' 2>&1");
    if (!out) {
        auto why = command_output("qpdf --check '" + file + "' 2>&1; true");
        return why && !why->empty() ? *why : "qpdf --check failed";
    }
    return "";
}

inline bool have_qpdf() {
    return ::access("/usr/bin/qpdf", X_OK) == 0;
}

// Bytes written to a file, to be read back by the tools above.
inline void write_bytes(const std::string& file, const std::string& bytes) {
    std::ofstream out(file, std::ios::binary);
    out << bytes;
}

}  // namespace quirva::testing
