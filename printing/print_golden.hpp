#pragma once
// Expected printouts for the tests of the printed document: lines built from texts placed at
// columns, and a comparison of whole byte streams line by line.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace quirva::testing {

// A printed line from texts placed at columns (from 1), spaces before each.
inline std::string at(int column, const std::string& text) {
    return std::string(static_cast<std::size_t>(column - 1), ' ') + text;
}

inline std::string columns(const std::vector<std::pair<int, std::string>>& texts) {
    std::string line;
    for (const auto& [column, text] : texts) {
        line.resize(std::max(line.size(), static_cast<std::size_t>(column - 1)), ' ');
        line += text;
    }
    return line;
}

// The bytes a printer receives: lines ended by CR LF, and what is sent between them.
class Printout {
public:
    Printout& line(const std::string& text = "") {
        bytes_ += text + "\r\n";
        return *this;
    }
    Printout& lines(const std::vector<std::string>& texts) {
        for (const auto& t : texts) line(t);
        return *this;
    }
    Printout& empty_lines(int n) {
        for (int i = 0; i < n; ++i) line();
        return *this;
    }
    // Bytes sent with no line end (a form feed, a printer command).
    Printout& raw(const std::string& bytes) {
        bytes_ += bytes;
        return *this;
    }
    Printout& then(const Printout& more) {
        bytes_ += more.bytes_;
        return *this;
    }
    const std::string& bytes() const { return bytes_; }

private:
    std::string bytes_;
};

inline std::vector<std::string> split_printed(const std::string& bytes) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (;;) {
        std::size_t end = bytes.find("\r\n", start);
        if (end == std::string::npos) {
            lines.push_back(bytes.substr(start));
            return lines;
        }
        lines.push_back(bytes.substr(start, end - start));
        start = end + 2;
    }
}

// Control bytes shown by name, so a difference in them can be seen.
inline std::string visible(const std::string& text) {
    std::string out;
    for (unsigned char c : text) {
        if (c == 12) {
            out += "<FF>";
        } else if (c == 27) {
            out += "<ESC>";
        } else if (c < 32 || c > 126) {
            out += "<" + std::to_string(c) + ">";
        } else {
            out += static_cast<char>(c);
        }
    }
    return "[" + out + "]";
}

// The printed stream against the expected one; a failure names the first differing line.
inline ::testing::AssertionResult same_printout(const std::string& printed,
                                                const Printout& expected) {
    auto got = split_printed(printed);
    auto want = split_printed(expected.bytes());
    for (std::size_t i = 0; i < std::max(got.size(), want.size()); ++i) {
        std::string g = i < got.size() ? visible(got[i]) : "(no more lines)";
        std::string w = i < want.size() ? visible(want[i]) : "(no more lines)";
        if (i >= got.size() || i >= want.size() || got[i] != want[i]) {
            return ::testing::AssertionFailure()
                   << "printed line " << i + 1 << " differs (of " << want.size() << " expected, "
                   << got.size() << " printed)\n  expected: " << w << "\n  printed:  " << g;
        }
    }
    return ::testing::AssertionSuccess();
}

}  // namespace quirva::testing
