/*
 * Builds a PDF file as one growing byte string and notes where each object starts, because the
 * table at the end has to give those positions. A caller reserves numbers first, so that objects
 * can refer to each other before they exist, then writes them in whatever order suits and calls
 * finish last. The objects of an ObjectBlock carry positions relative to the block's own bytes,
 * which are shifted when it is copied in. The free functions turn numbers, text and stream data
 * into the forms that object bodies use.
 */
#include "platform/printers/heavy/pdf_writer.hpp"

#include <zlib.h>

#include <charconv>
#include <cmath>
#include <new>

namespace quirva::pdf_writer {

namespace {

constexpr std::size_t not_written = static_cast<std::size_t>(-1);

// /Length counts the data alone; the line break before endstream lies outside it, so binary data
// goes in unaltered.
void append_stream(std::string& out, std::string_view dictionary, std::string_view data) {
    out += "<< ";
    out += dictionary;
    out += " /Length ";
    out += std::to_string(data.size());
    out += " >>\nstream\n";
    out += data;
    out += "\nendstream\nendobj\n";
}

const char hex_digits[] = "0123456789ABCDEF";

}  // namespace

void ObjectBlock::object(std::string_view body) {
    offsets_.push_back(bytes_.size());
    // The position was stored just above, so next() already counts this object: with first_ 5 and
    // an empty block, next() is now 6 and the object gets number 5.
    bytes_ += std::to_string(next() - 1) + " 0 obj\n";
    bytes_ += body;
    bytes_ += "\nendobj\n";
}

void ObjectBlock::stream(std::string_view dictionary, std::string_view data) {
    offsets_.push_back(bytes_.size());
    bytes_ += std::to_string(next() - 1) + " 0 obj\n";
    append_stream(bytes_, dictionary, data);
}

PdfFile::PdfFile() {
    // The comment of bytes above 127 tells a file transfer that the file is binary.
    out_ = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
}

int PdfFile::reserve() {
    offsets_.push_back(not_written);
    return static_cast<int>(offsets_.size());
}

// The position is taken before the header is added, as the table must point at the object's
// number. at() throws for a number that was not reserved, 0 included.
void PdfFile::begin(int number) {
    offsets_.at(static_cast<std::size_t>(number - 1)) = out_.size();
    out_ += std::to_string(number);
    out_ += " 0 obj\n";
}

void PdfFile::object(int number, std::string_view body) {
    begin(number);
    out_ += body;
    out_ += "\nendobj\n";
}

void PdfFile::stream(int number, std::string_view dictionary, std::string_view data) {
    begin(number);
    append_stream(out_, dictionary, data);
}

void PdfFile::block(const ObjectBlock& objects) {
    std::size_t base = out_.size();
    out_ += objects.bytes_;
    for (int i = 0; i < objects.count(); ++i) {
        // Object n has its slot at n - 1. An object 40 bytes into a block that is appended at byte
        // 1000 is entered as 1040.
        offsets_.at(static_cast<std::size_t>(objects.first() + i - 1)) =
            base + objects.offsets_[static_cast<std::size_t>(i)];
    }
}

std::string PdfFile::finish(int root, int info, std::string_view id) {
    std::size_t xref = out_.size();
    // Each entry of the table is exactly 20 bytes, the end of line included.
    out_ += "xref\n0 " + std::to_string(offsets_.size() + 1) + "\n0000000000 65535 f \n";
    for (std::size_t offset : offsets_) {
        // An object reserved but never written is a free entry.
        if (offset == not_written) {
            out_ += "0000000000 65535 f \n";
            continue;
        }
        char entry[] = "0000000000 00000 n \n";
        // Digits are filled in from the right over the zeros, so 1234 becomes 0000001234.
        for (int digit = 9; digit >= 0 && offset > 0; --digit, offset /= 10) {
            entry[digit] = static_cast<char>('0' + offset % 10);
        }
        out_.append(entry, 20);
    }
    std::string id_hex;
    for (unsigned char c : id) {
        id_hex += hex_digits[c >> 4];
        id_hex += hex_digits[c & 15];
    }
    // /Size is one more than the highest number because entry 0, the head of the free list, counts
    // too.
    out_ += "trailer\n<< /Size " + std::to_string(offsets_.size() + 1) + " /Root " +
            reference(root) + " /Info " + reference(info) + " /ID [<" + id_hex + "> <" + id_hex +
            ">] >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    return std::move(out_);
}

std::string reference(int number) {
    return std::to_string(number) + " 0 R";
}

void append_number(std::string& out, double value) {
    if (!std::isfinite(value)) value = 0;
    char text[32];
    auto [end, ec] = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 4);
    // A value too long for the buffer, such as 1e30 with its four decimals, is written as 0.
    if (ec != std::errc()) {
        out += '0';
        return;
    }
    // Four decimals are always present here, so stripping zeros stops at the point and 100.0000
    // keeps its 100. 12.5000 becomes 12.5, and -0.00001, rounded to -0.0000, becomes -0 and then
    // 0.
    char* last = end;
    while (last > text && last[-1] == '0') --last;
    if (last > text && last[-1] == '.') --last;
    std::string_view digits(text, static_cast<std::size_t>(last - text));
    if (digits == "-0" || digits.empty()) digits = "0";
    out += digits;
}

std::string number(double value) {
    std::string out;
    append_number(out, value);
    return out;
}

// `at` must be below the size on entry. It moves by at least one byte whatever the input, so a
// loop over the text ends.
char32_t next_code_point(std::string_view utf8, std::size_t& at) {
    auto byte_at = [&](std::size_t i) { return static_cast<unsigned char>(utf8[i]); };
    unsigned char lead = byte_at(at);
    int more = lead >= 0xF0 && lead < 0xF5   ? 3
               : lead >= 0xE0 && lead < 0xF0 ? 2
               : lead >= 0xC2 && lead < 0xE0 ? 1
                                             : 0;
    if (more > 0 && at + static_cast<std::size_t>(more) < utf8.size()) {
        // The mask keeps the lead byte's payload: five bits with one byte to follow, four with
        // two, three with three. C3 A9 gives 3, then 3 * 64 + 0x29 = 0xE9.
        char32_t value = lead & (0x3F >> more);
        bool good = true;
        for (int k = 1; k <= more; ++k) {
            unsigned char next = byte_at(at + static_cast<std::size_t>(k));
            good = good && (next & 0xC0) == 0x80;
            value = (value << 6) | (next & 0x3F);
        }
        // A value below this minimum was encoded in more bytes than it needs and is refused, like
        // surrogates and values above 0x10FFFF; then only the lead byte is consumed.
        char32_t least = more == 1 ? 0x80 : more == 2 ? 0x800 : 0x10000;
        if (good && value >= least && value <= 0x10FFFF && (value < 0xD800 || value > 0xDFFF)) {
            at += static_cast<std::size_t>(more) + 1;
            return value;
        }
    }
    ++at;
    return lead;
}

std::string text_string(std::string_view utf8) {
    bool plain = true;
    for (char c : utf8) {
        auto byte = static_cast<unsigned char>(c);
        if (byte < 32 || byte > 126) plain = false;
    }
    if (plain) {
        std::string out = "(";
        for (char c : utf8) {
            if (c == '(' || c == ')' || c == '\\') out += '\\';
            out += c;
        }
        return out + ")";
    }
    std::string out = "<FEFF";
    auto unit = [&](unsigned value) {
        for (int shift = 12; shift >= 0; shift -= 4) out += hex_digits[(value >> shift) & 15];
    };
    for (std::size_t i = 0; i < utf8.size();) {
        char32_t code = next_code_point(utf8, i);
        // UTF-16 needs two units here: 0x1F600 less 0x10000 is 0xF600, which gives D83D and DE00.
        if (code >= 0x10000) {
            unit(0xD800 + ((code - 0x10000) >> 10));
            unit(0xDC00 + ((code - 0x10000) & 0x3FF));
        } else {
            unit(code);
        }
    }
    return out + ">";
}

std::string deflated(std::string_view bytes, Packing packing) {
    z_stream z{};
    // A page's text is a few kilobytes: a small window and hash table pack it as well as
    // the large ones and cost less to set up.
    bool once = packing == Packing::once;
    int rc = deflateInit2(&z, once ? Z_BEST_COMPRESSION : Z_BEST_SPEED, Z_DEFLATED, once ? 15 : 12,
                          once ? 9 : 6, Z_DEFAULT_STRATEGY);
    if (rc != Z_OK) throw std::bad_alloc();
    std::string out(deflateBound(&z, static_cast<uLong>(bytes.size())), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    z.avail_in = static_cast<uInt>(bytes.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    rc = deflate(&z, Z_FINISH);
    // The buffer was sized for the worst case, so it is cut to what deflate produced; total_out is
    // read before deflateEnd releases the stream.
    out.resize(z.total_out);
    deflateEnd(&z);
    // With a buffer of deflateBound's size deflate finishes in one call.
    if (rc != Z_STREAM_END) throw std::bad_alloc();
    return out;
}

}  // namespace quirva::pdf_writer
