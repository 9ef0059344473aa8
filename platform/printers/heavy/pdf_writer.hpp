#pragma once
// A small writer of PDF files in memory: numbered objects, streams, the cross-reference
// table and the trailer. It knows the file's syntax, not what the objects say.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quirva::pdf_writer {

// Objects whose bytes are the same in every file that holds them (an embedded font), made
// once with fixed object numbers and copied whole into each file.
class ObjectBlock {
public:
    explicit ObjectBlock(int first) : first_(first) {}
    int first() const { return first_; }
    int count() const { return static_cast<int>(offsets_.size()); }
    // The number the next object will have.
    int next() const { return first_ + count(); }
    void object(std::string_view body);
    void stream(std::string_view dictionary, std::string_view data);

private:
    friend class PdfFile;
    int first_;
    std::string bytes_;
    std::vector<std::size_t> offsets_;  // within bytes_
};

// The file being written. Objects are numbered from 1 in the order they are reserved; each
// is written once, in any order, and the file is complete after finish().
class PdfFile {
public:
    PdfFile();
    // The number of a new object, to be referred to before it is written.
    int reserve();
    // Writes object `number` with `body` (a dictionary, array, number, ...).
    void object(int number, std::string_view body);
    // Writes object `number` as a stream: `dictionary` holds the entries other than /Length
    // (without the << >>), `data` the stream's bytes as they are stored.
    void stream(int number, std::string_view dictionary, std::string_view data);
    // Writes objects made once for many files (see ObjectBlock) under their own numbers,
    // which must have been reserved for them.
    void block(const ObjectBlock& objects);
    // The trailer names the catalogue `root` and the document information `info`; `id` is
    // the 16 bytes of the file's identifier. Returns the whole file.
    std::string finish(int root, int info, std::string_view id);

    // The bytes written so far, for the identifier's hash.
    std::string_view bytes() const { return out_; }

private:
    void begin(int number);
    std::string out_;
    std::vector<std::size_t> offsets_;  // of object n at n - 1; npos until written
};

// "n 0 R"
std::string reference(int number);
// A number as PDF writes it: at most four decimals, no trailing zeros, no exponent.
void append_number(std::string& out, double value);
std::string number(double value);
// A text string (the Title of the document information): printable ASCII as a literal
// string with ( ) and \ escaped, anything else UTF-16BE in hex with its byte order mark.
// Bytes that are not UTF-8 stand for themselves (Latin-1).
std::string text_string(std::string_view utf8);
// The character of the UTF-8 at `at`, which moves past it; a byte that starts no
// well-formed character stands for itself (Latin-1).
char32_t next_code_point(std::string_view utf8, std::size_t& at);
// The bytes packed with zlib's deflate (a FlateDecode stream's data): as small as it can for
// what is made once and kept (a font), quickly for what is made for every file.
enum class Packing { once, each_file };
std::string deflated(std::string_view bytes, Packing packing);

}  // namespace quirva::pdf_writer
