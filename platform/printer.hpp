#pragma once
// The printer: a port that takes one byte at a time, and the printer channel above it that
// counts columns and ends lines the way the printed forms expect.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/printers/typeset_page.hpp"

namespace quirva {

// Told by a printer port when bytes of a job go to the printer: before each hand-over of
// bytes (a write, a job submission), then whether the hand-over got any byte to the printer.
// before_delivery() may raise a BasicError: the bytes are then not sent.
class DeliveryWatch {
public:
    virtual ~DeliveryWatch() = default;
    virtual void before_delivery() = 0;
    virtual void delivered() = 0;
    // The hand-over failed and not one of its bytes reached the printer.
    virtual void not_delivered() noexcept = 0;
};

// One hand-over of bytes to the printer, seen by the port's watch: construct it just before
// the bytes go, call taken() when the printer accepted some of them. Leaving the scope by
// an error with nothing taken tells the watch so.
class HandOver {
public:
    explicit HandOver(DeliveryWatch* watch) : watch_(watch) {
        if (watch_) watch_->before_delivery();
    }
    ~HandOver() {
        if (watch_ && !taken_) watch_->not_delivered();
    }
    HandOver(const HandOver&) = delete;
    HandOver& operator=(const HandOver&) = delete;
    void taken() {
        if (watch_ && !taken_) watch_->delivered();
        taken_ = true;
    }

private:
    DeliveryWatch* watch_;
    bool taken_ = false;
};

// One real or simulated printer. send() raises BasicError 24, 27 or 57 when the printer
// fails. A port may buffer; end_job() is called when a print job is complete (before the
// program next waits for a key) and delivers what is buffered.
class PrinterPort {
public:
    virtual ~PrinterPort() = default;
    virtual void send(std::uint8_t byte) = 0;
    // Several bytes in a row, as if sent one by one: a port that needs no status per byte
    // takes them at once.
    virtual void send_bytes(std::string_view bytes) {
        for (char c : bytes) send(static_cast<std::uint8_t>(c));
    }
    virtual void end_job() {}
    // A name for the job that is starting, such as "INVOICE-1001": call it before the job's
    // first byte. It holds for that job only (until end_job). The PDF port names the job's
    // file after it and the CUPS port titles the job with it; the others ignore it. Calling
    // it is optional: a job without a name is called "PRINT".
    virtual void name_job(std::string_view /*name*/) {}
    // The job now ending is continued by the next job of the same name (the pages of a
    // multi-page document, printed one at a time): the PDF port puts them into one file.
    // Call it before end_job; ports that send jobs as they come ignore it.
    virtual void continue_job() {}
    // Describes a page of the job that is starting, one call per page, before end_job: a
    // port that lays documents out itself (the typeset PDF) draws these pages instead of
    // the job's bytes. The others ignore it, as they do for a job without such pages.
    virtual void add_typeset_page(const TypesetPage& /*page*/) {}
    // Whether the port draws described pages, so that the program describes them only then.
    virtual bool takes_typeset_pages() const { return false; }
    virtual std::string describe() const = 0;
    // Where the last job went, for the operator: "PRINTER.OUT", "PDF INVOICE-1001.pdf",
    // "CUPS queue Office".
    virtual std::string destination() const { return describe(); }
    // Drops what the port still holds of the current job without sending it: the program
    // abandons a print after an error.
    virtual void abandon_job() {}

    // The watch told of each hand-over of bytes (null: none).
    void set_delivery_watch(DeliveryWatch* watch) { watch_ = watch; }
    DeliveryWatch* delivery_watch() const { return watch_; }
    // A port that tells its watch itself when bytes reach the printer. For the others, the
    // printer channel counts each byte accepted by send() as delivered.
    virtual bool reports_delivery() const { return false; }

private:
    DeliveryWatch* watch_ = nullptr;
};

// A port that takes every byte and keeps none: for a program that prints nothing (the
// address-records program) but is built on the same services.
class NullPrinterPort : public PrinterPort {
public:
    void send(std::uint8_t) override {}
    std::string describe() const override { return "no printer"; }
};

// Makes the port that a printer address names: file:PATH, device:PATH,
// socket:HOST[:PORT], lp:[QUEUE], pdf:DIR and sim:PATH; device, socket and lp take
// "?timeout=SECONDS", lp also "?format=raw|text|pdf" and "?style=faithful|typeset", pdf
// "?paper=a4|letter" and "?style=faithful|typeset". Raises std::invalid_argument for a bad
// printer address.
std::unique_ptr<PrinterPort> make_printer_port(const std::string& address);
// The printer when none is chosen: the file PRINTER.OUT of the data directory, never written
// through a symbolic link.
std::unique_ptr<PrinterPort> make_default_printer_port(const std::string& data_dir);

// The printer of a data directory when none is named: $QUIRVA_PRINTER, else the file
// PRINTER.OUT in the directory.
std::string default_printer_address(const std::string& dir);

// Bytes to a port directly, as the printer channel sends them: a port that does not tell
// its watch itself has each byte it accepts counted as delivered.
void send_watched(PrinterPort& port, std::string_view bytes);

class PrinterChannel {
public:
    static constexpr int width = 80;
    explicit PrinterChannel(PrinterPort& port) : port_(&port) {}

    // Print a text at the head. A text that does not fit in the rest of the line starts a
    // new line first; the 80th character ends the line by itself.
    void print(std::string_view text);
    // End the line: carriage return and line feed.
    void end_line();
    // Move the head to column n (1 to 80) with spaces; a head already past it ends the line
    // first. Below 1 counts as 1, above 80 is taken modulo 80.
    void tab(int column);
    // Send one byte outside the column count's usual rules (it still counts a column).
    void send(std::uint8_t byte);
    // Where the head stands: characters already on the current line.
    int position() const { return position_; }
    void reset_position() { position_ = 0; }
    PrinterPort& port() { return *port_; }
    const PrinterPort& port() const { return *port_; }
    void set_port(PrinterPort& port) { port_ = &port; }

private:
    void put(std::uint8_t byte);
    void pass(std::string_view bytes);
    PrinterPort* port_;
    int position_ = 0;
};

}  // namespace quirva
