#pragma once
#include <chrono>
#include <string>

#include "platform/printer.hpp"
#include "platform/printers/port_options.hpp"

namespace quirva {

// The error a printer status byte (as LPGETSTATUS gives it) stands for: 27 when paper is
// out, 57 when the printer signals an error or is off line, 0 when it is ready.
int printer_status_error(int status);

// The error for a failed status request, by errno: 0 when the status is simply not known
// (the device has no status: a terminal, a pipe, a USB printer that does not answer the
// request) and the writes decide; 57 when the device is gone.
int status_request_error(int err);

// The error for a failed open or write of the device, by errno: 27 for ENOSPC (the lp
// drivers' paper out), 57 for everything else (EIO, ENODEV when unplugged, EPIPE...).
int device_write_error(int err);

// A Linux printer device (/dev/lp0, /dev/usb/lp0). Bytes are gathered and written in chunks
// when the buffer fills and at the end of each job, without blocking, the status byte read
// before each chunk and while the printer holds the data back. The device is opened for
// each job and closed at its end, so other programs (CUPS) can use the printer between
// jobs and a printer plugged in again is found. No progress within the time-out gives 24.
class DevicePort : public PrinterPort {
public:
    static constexpr std::size_t chunk_size = 4096;

    explicit DevicePort(std::string path, Milliseconds timeout = default_printer_timeout)
        : path_(std::move(path)), timeout_(timeout) {}
    ~DevicePort() override;
    DevicePort(const DevicePort&) = delete;
    DevicePort& operator=(const DevicePort&) = delete;

    void send(std::uint8_t byte) override;
    void end_job() override;
    void abandon_job() override;
    bool reports_delivery() const override { return true; }
    std::string describe() const override { return "device:" + path_; }

private:
    using Clock = std::chrono::steady_clock;
    void open_device();
    void write_pending();
    void wait_until_writable(Clock::time_point deadline);
    void check_status();
    void close_device();
    [[noreturn]] void fail(int number, const std::string& what);

    std::string path_;
    Milliseconds timeout_;
    std::string pending_;
    int fd_ = -1;
};

}  // namespace quirva
