// The lp: and pdf: ports, made directly. Built into quirva-ports.so and into the tests.
#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "platform/error.hpp"
#include "platform/printers/heavy_port_abi.h"

#if QUIRVA_CUPS_PRINTING
#include "platform/printers/heavy/cups_port.hpp"
#endif
#if QUIRVA_PDF_PRINTING
#include "platform/printers/heavy/pdf_port.hpp"
#endif
#include "platform/printers/heavy_ports.hpp"
#include "platform/printers/port_options.hpp"

namespace quirva {

namespace {

#if QUIRVA_PDF_PRINTING
// Without the option the paper follows the locale. The value is lowercased over ASCII letters
// alone, so "A4" and "Letter" match in every locale, while the error quotes the spelling the user
// gave.
PaperSize paper_option(const PortTarget& target) {
    auto it = target.options.find("paper");
    if (it == target.options.end()) return locale_paper();
    std::string value;
    for (char c : it->second) value += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    if (value == "a4") return paper_a4;
    if (value == "letter") return paper_letter;
    throw std::invalid_argument("paper must be a4 or letter, not '" + it->second + "'");
}

// Unlike paper, the value is compared as typed: "Typeset" is refused. A missing option means
// faithful.
PdfStyle style_option(const PortTarget& target) {
    auto it = target.options.find("style");
    if (it == target.options.end() || it->second == "faithful") return PdfStyle::faithful;
    if (it->second == "typeset") return PdfStyle::typeset;
    throw std::invalid_argument("style must be faithful or typeset, not '" + it->second + "'");
}
#endif

// Either returns a port or throws, never a null pointer; port_of dereferences the result without a
// check and relies on that.
std::unique_ptr<PrinterPort> make_directly(const std::string& kind, const std::string& where) {
    // The module holds the printers whose libraries the build found; the others are
    // refused before the module is asked (make_printer_port). The address passes the same gate
    // as in the program before the module is loaded, so both refuse it in the same words.
    check_heavy_port_address(kind, where);
#if QUIRVA_CUPS_PRINTING
    if (kind == "lp") {
        // style and paper are listed even in a build without PDF, so that the check further down
        // can refuse them with a message about the build.
        PortTarget target = split_port_target(where, {"timeout", "format", "style", "paper"});
        CupsOptions options;
        if (auto it = target.options.find("format"); it != target.options.end()) {
            if (it->second == "raw") {
                options.format = CupsFormat::raw;
            } else if (it->second == "text") {
                options.format = CupsFormat::text;
            } else if (it->second == "pdf") {
                options.format = CupsFormat::pdf;
            } else {
                throw std::invalid_argument("format must be raw, text or pdf, not '" + it->second +
                                            "'");
            }
        }
#if QUIRVA_PDF_PRINTING
        options.style = style_option(target);
        options.paper = paper_option(target);
        // Typeset pages exist only as PDF, so format=raw or format=text with style=typeset throws,
        // while format=pdf and the automatic format pass.
        if (options.style == PdfStyle::typeset && options.format != CupsFormat::automatic &&
            options.format != CupsFormat::pdf) {
            throw std::invalid_argument("style=typeset goes with format=pdf (a PDF job)");
        }
#else
        if (target.options.count("style") || target.options.count("paper") ||
            options.format == CupsFormat::pdf) {
            throw std::invalid_argument("this build makes no PDF: lp: takes format=raw or text");
        }
#endif
        return std::make_unique<CupsPort>(target.where, port_timeout(target), options);
    }
#endif
#if QUIRVA_PDF_PRINTING
    if (kind == "pdf") {
        PortTarget target = split_port_target(where, {"paper", "style"});
        if (target.where.empty()) {
            throw std::invalid_argument("pdf: needs a directory, such as pdf:/home/me/invoices");
        }
        return std::make_unique<PdfPort>(target.where, paper_option(target), style_option(target));
    }
#endif
    // Also reached by "lp" or "pdf" when the build left that kind out.
    throw std::invalid_argument("unknown printer kind '" + kind + "'");
}

// Linked into a program, the ports are made without loading the module.
const bool registered = [] {
    // The constant exists for this call, which runs during static initialization, before any code
    // asks for a port by way of the registration.
    register_heavy_port_maker(make_directly);
    return true;
}();

}  // namespace

}  // namespace quirva

// The module's side of the boundary: every failure becomes an error number and a text.
namespace {

// What the opaque quirva_module_port pointer really points to. The strings keep the parts of a
// BasicError that do not fit in a returned number and one detail text, until the next guarded
// call.
struct Holder {
    std::unique_ptr<quirva::PrinterPort> port;
    std::string message;  // of the last failure
    std::string file;
};

// Copies at most size - 1 bytes and ends them with a zero: "paper" into 4 bytes gives "pap". A
// size of 0 writes nothing, since there is no room even for the zero.
void copy_detail(const std::string& text, char* detail, size_t size) {
    if (size == 0) return;
    size_t n = std::min(text.size(), size - 1);
    std::memcpy(detail, text.data(), n);
    detail[n] = '\0';
}

// Undoes the cast in module_open, so it holds only for a pointer from there that module_close has
// not yet deleted.
Holder& holder_of(quirva_module_port* port) {
    return *reinterpret_cast<Holder*>(port);
}

// Runs one port call and turns its exception into a number; 0 is success and leaves detail
// unwritten. The stored texts are cleared first, so they never describe an older failure. For
// example, a full disk while a PDF is written returns disk_full, with the cause in detail and the
// folder in file. Other standard exceptions become device_io_error and leave message and file
// empty.
template <typename Action>
int guarded(quirva_module_port* port, Action action, char* detail, size_t size) {
    Holder& holder = holder_of(port);
    holder.message.clear();
    holder.file.clear();
    try {
        action();
        return 0;
    } catch (const quirva::BasicError& e) {
        copy_detail(e.detail, detail, size);
        holder.message = e.message;
        holder.file = e.file;
        return e.number;
    } catch (const std::exception& e) {
        copy_detail(e.what(), detail, size);
        return quirva::error_number::device_io_error;
    }
}

// On success the caller owns the result and gives it back through module_close. On failure there
// is no holder to keep texts in, so detail is the only account of it. Both strings must be
// non-null and zero-terminated.
quirva_module_port* module_open(const char* kind, const char* where, char* detail, size_t size) {
    try {
        auto* holder = new Holder{quirva::make_directly(kind, where), {}, {}};
        return reinterpret_cast<quirva_module_port*>(holder);
    } catch (const std::exception& e) {
        copy_detail(e.what(), detail, size);
        return nullptr;
    }
}

quirva::PrinterPort& port_of(quirva_module_port* port) {
    return *reinterpret_cast<Holder*>(port)->port;
}

// The count travels with the bytes, so zero bytes in the data do not cut them short.
int module_send(quirva_module_port* port, const char* bytes, size_t count, char* detail,
                size_t size) {
    return guarded(
        port, [&] { port_of(port).send_bytes(std::string_view(bytes, count)); }, detail, size);
}

// The PDF port writes its file at this point, so a full disk or a missing permission shows up here
// rather than in module_send.
int module_end_job(quirva_module_port* port, char* detail, size_t size) {
    return guarded(
        port, [&] { port_of(port).end_job(); }, detail, size);
}

void module_name_job(quirva_module_port* port, const char* name, size_t length) {
    try {
        port_of(port).name_job(std::string_view(name, length));
    } catch (...) {
        // A name that cannot be kept leaves the job unnamed.
    }
}

// Deleting the holder destroys the port, and the PDF port's destructor ends a pending job. Closing
// can therefore still write a file, but its failure is lost; call module_end_job first to learn of
// it.
void module_close(quirva_module_port* port) {
    try {
        delete reinterpret_cast<Holder*>(port);
    } catch (...) {
        // Nothing can be reported while a port is given up.
    }
}

void module_continue_job(quirva_module_port* port) {
    try {
        port_of(port).continue_job();
    } catch (...) {
        // The next job then makes a file of its own.
    }
}

// Returns the full length even when the text was cut, so a result of size or more means
// truncation: "PDF PRINT-2.pdf" in a buffer of 10 leaves "PDF PRINT" and returns 15.
size_t module_destination(quirva_module_port* port, char* text, size_t size) {
    try {
        std::string where = port_of(port).destination();
        copy_detail(where, text, size);
        return where.size();
    } catch (...) {
        // Leaves a terminated empty string, so the caller never reads an unset buffer.
        copy_detail("", text, size);
        return 0;
    }
}

void module_abandon_job(quirva_module_port* port) {
    try {
        port_of(port).abandon_job();
    } catch (...) {
        // Nothing was to be sent anyway.
    }
}

// Read this before the next module_send or module_end_job, which clear both texts. The other calls
// bypass guarded and leave them as they are.
void module_last_failure(quirva_module_port* port, char* message, size_t message_size, char* file,
                         size_t file_size) {
    copy_detail(holder_of(port).message, message, message_size);
    copy_detail(holder_of(port).file, file, file_size);
}

// Decoding happens inside the try as well, so a malformed page is dropped just like one the port
// refuses.
void module_add_typeset_page(quirva_module_port* port, const char* text, size_t length) {
    try {
        port_of(port).add_typeset_page(quirva::decode_typeset_page(std::string_view(text, length)));
    } catch (...) {
        // A page that cannot be kept is drawn from the job's bytes instead.
    }
}

int module_takes_typeset_pages(quirva_module_port* port) {
    return port_of(port).takes_typeset_pages() ? 1 : 0;
}

}  // namespace

// The functions above are local to this file and reached from outside through this table. Entries
// are matched by position: module_close, module_continue_job and module_abandon_job have the same
// signature, so swapping them would still compile and call the wrong one.
extern "C" __attribute__((visibility("default")))
const quirva_port_module_v3 quirva_port_module_v3 = {module_open,
                                                     module_send,
                                                     module_end_job,
                                                     module_name_job,
                                                     module_close,
                                                     module_continue_job,
                                                     module_destination,
                                                     module_abandon_job,
                                                     module_last_failure,
                                                     module_add_typeset_page,
                                                     module_takes_typeset_pages};
