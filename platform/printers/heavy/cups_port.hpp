#pragma once
#include <string>
#include <vector>

#include "platform/printer.hpp"
#include "platform/printers/port_options.hpp"
#if QUIRVA_PDF_PRINTING
#include "platform/printers/heavy/pdf_port.hpp"
#endif

namespace quirva {

// What a CUPS job is sent as: `raw` the printer bytes untouched (no filters), `text` the
// printed text as UTF-8 text/plain (printer codes left out) for the queue's filters to lay
// out, `pdf` the program's own PDF of the document. `automatic` goes by the queue.
enum class CupsFormat { automatic, raw, text, pdf };

struct CupsOptions {
    CupsFormat format = CupsFormat::automatic;
#if QUIRVA_PDF_PRINTING
    PdfStyle style = PdfStyle::faithful;  // of a job sent as PDF
    PaperSize paper = paper_a4;
#endif
};

// The format for a queue, from its IPP attributes: a raw queue (printer-make-and-model
// "Local Raw Printer", the dot-matrix and text printers) gets the bytes; a queue with a
// driver gets PDF when it takes PDF (and this build makes PDF), else text when it takes
// text, else the bytes.
CupsFormat format_for_queue(const std::string& make_and_model,
                            const std::vector<std::string>& formats_supported, bool can_make_pdf);

// The text a text/plain job carries: CP437 bytes as UTF-8, lines ending in LF, form feeds
// kept, ESC and the byte after it and the other control codes left out.
std::string printed_text(std::string_view bytes);

// A CUPS print queue. The bytes of each job are gathered and handed to the scheduler at the
// end of the job, titled with the job's name, in the format the queue can print (above). An
// empty queue name means the user's or the system's default queue. A queue that does not
// exist or a scheduler that does not answer within the time-out gives 24 at the job's first
// byte, with a sentence for the operator naming the cause; a job the scheduler refuses at the
// end gives 24 then. After the hand-over the port waits briefly (at most the time-out) for
// CUPS to take the job into processing: a job CUPS stops, aborts or cancels meanwhile gives
// 57 with the reason.
class CupsPort : public PrinterPort {
public:
    explicit CupsPort(std::string queue, Milliseconds timeout = default_printer_timeout,
                      CupsOptions options = {})
        : queue_(std::move(queue)), timeout_(timeout), options_(options) {}
    ~CupsPort() override;
    void send(std::uint8_t byte) override {
        if (pending_.empty()) check_ready();
        pending_ += static_cast<char>(byte);
    }
    void send_bytes(std::string_view bytes) override {
        if (pending_.empty() && !bytes.empty()) check_ready();
        pending_ += bytes;
    }
    void end_job() override;
    void abandon_job() override {
        pending_.clear();
        typeset_.clear();
    }
    void name_job(std::string_view name) override { name_ = name; }
    void add_typeset_page(const TypesetPage& page) override { typeset_.push_back(page); }
    bool takes_typeset_pages() const override {
#if QUIRVA_PDF_PRINTING
        return options_.style == PdfStyle::typeset;
#else
        return false;
#endif
    }
    std::string describe() const override;
    std::string destination() const override {
        return queue_.empty() ? "the default CUPS queue" : "CUPS queue " + queue_;
    }
    // The format the last job went as.
    CupsFormat last_format() const {
        return last_format_;
    }

private:
    // At a job's first byte: the scheduler answers and the queue exists, or 24 now, so that
    // a print into nowhere is abandoned before anything else happens (such as the document
    // number moving on).
    void check_ready();
    [[noreturn]] void fail(int number, const std::string& queue, const std::string& what,
                           const std::string& message);
    std::string queue_;
    Milliseconds timeout_;
    CupsOptions options_;
    std::string pending_;
    std::vector<TypesetPage> typeset_;
    std::string name_;
    CupsFormat last_format_ = CupsFormat::raw;
};

}  // namespace quirva
