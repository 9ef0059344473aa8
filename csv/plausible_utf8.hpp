#pragma once
// Whether a file that is valid UTF-8 is likely to be UTF-8. A file saved as Windows-1252
// can happen to be valid UTF-8 too: "CAFÉ’S" is the bytes 43 41 46 C9 92 53, and C9 92 is
// the UTF-8 of "ɒ", a letter of the phonetic alphabet. Such a reading gives letters that
// no customer list holds, or letters of an alphabet that no other row of the file uses;
// a real UTF-8 file keeps to its alphabets. A character that code page 437 has is always
// plausible: the program's own export writes such characters.
#include <map>
#include <optional>

namespace quirva {

class Utf8Plausibility {
public:
    // A character of the file, read as UTF-8, on `row`.
    void add(long row, char32_t code_point);

    struct Implausible {
        long row = 0;
        char32_t code_point = 0;
    };
    // The first character that makes the UTF-8 reading implausible; nullopt when it is
    // plausible.
    std::optional<Implausible> verdict() const;

private:
    struct Seen {
        Implausible first;    // where the alphabet was met first
        bool second = false;  // met on another row too
    };
    std::optional<Implausible> never_;  // a character no text of this kind holds
    std::map<int, Seen> alphabets_;     // the alphabets other than Latin
};

}  // namespace quirva
