/*
 * Turns a screen into text and compares it line by line with a stored golden file, or writes that
 * file when asked. The text comes from screen_dump, with a colour key and map appended on request.
 * Writing and comparing both use this one text, so a golden must be read with the same Colours
 * choice it was written with. The comparison stops at the first differing line and reports it as a
 * non-fatal failure at the caller's line.
 */
#include "tests/golden_screen.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "platform/headless/screen_dump.hpp"

namespace quirva::testing {

namespace {

constexpr std::string_view colour_key = "colours:";

// A newline at the very end adds no empty last line, so its presence or absence is no difference.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// High four bits first: attribute 79 gives "4F".
std::string hex(std::uint8_t attr) {
    static constexpr char digits[] = "0123456789ABCDEF";
    return {digits[attr >> 4], digits[attr & 15]};
}

}  // namespace

std::string screen_picture(const Screen& screen, Colours colours) {
    std::string picture = screen_dump(screen);
    if (colours == Colours::left_out) return picture;
    // Each attribute gets a letter in the order it first appears, row by row.
    std::array<char, 256> letter{};
    std::string key;
    char next = 'a';
    std::string map;
    for (int r = 1; r <= Screen::rows; ++r) {
        for (int c = 1; c <= Screen::cols; ++c) {
            std::uint8_t attr = screen.cell(r, c).attr;
            // Zero marks an attribute not met yet; only then does it take a letter and a key
            // entry.
            if (letter[attr] == 0) {
                letter[attr] = next;
                key += std::string(" ") + next + "=" + hex(attr);
                // The 27th attribute gets 'A', after 'z'.
                next = next == 'z' ? 'A' : static_cast<char>(next + 1);
            }
            map += letter[attr];
        }
        map += '\n';
    }
    return picture + std::string(colour_key) + key + "\n" + map;
}

void expect_screen(const Screen& screen, std::string_view name, Colours colours,
                   std::source_location where) {
    // The default argument for where is evaluated at the call, so the folder is that of the
    // calling test.
    const std::filesystem::path file = std::filesystem::path(where.file_name()).parent_path() /
                                       "golden" / (std::string(name) + ".txt");
    const std::string actual = screen_picture(screen, colours);
    const char* update = std::getenv("QUIRVA_UPDATE_GOLDEN");
    // Only the exact value 1 writes, and nothing is compared then.
    if (update && std::string(update) == "1") {
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << actual;
        return;
    }
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        ADD_FAILURE_AT(where.file_name(), static_cast<int>(where.line()))
            << "no golden screen " << file.string()
            << " (QUIRVA_UPDATE_GOLDEN=1 writes it; look at it once)\nthe screen:\n" << actual;
        return;
    }
    std::stringstream expected_text;
    expected_text << in.rdbuf();
    const std::vector<std::string> expected = lines_of(expected_text.str());
    const std::vector<std::string> shown = lines_of(actual);
    // Runs to the longer text, so missing or surplus lines count as differences too.
    for (std::size_t i = 0; i < std::max(expected.size(), shown.size()); ++i) {
        const std::string want = i < expected.size() ? expected[i] : "(nothing)";
        const std::string got = i < shown.size() ? shown[i] : "(nothing)";
        if (want == got) continue;
        // Index 2 is "row 3", index 25 the colour key and index 26 "colour row 1".
        const bool in_map = i >= static_cast<std::size_t>(Screen::rows);
        const std::string what =
            in_map ? (i == static_cast<std::size_t>(Screen::rows) ? "colour key"
                                                                  : "colour row " +
                                                                        std::to_string(i - Screen::rows))
                   : "row " + std::to_string(i + 1);
        ADD_FAILURE_AT(where.file_name(), static_cast<int>(where.line()))
            << "screen differs from " << name << " at " << what << "\n  expected: |" << want
            << "|\n  actual:   |" << got << "|\n(QUIRVA_UPDATE_GOLDEN=1 writes the goldens)";
        return;
    }
}

}  // namespace quirva::testing
