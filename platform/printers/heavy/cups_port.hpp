#pragma once
#include <string>

#include "platform/printer.hpp"
#include "platform/printers/port_options.hpp"

namespace quirva {

// A CUPS print queue. The bytes of each job are gathered and handed to the scheduler at the
// end of the job as one raw job (no filters: the printer gets the bytes as printed), titled
// with the job's name. An empty queue name means the user's or the system's default queue.
// A queue that does not exist or a scheduler that does not answer within the time-out gives
// 24 at the job's first byte; a job the scheduler refuses at the end gives 24 then.
class CupsPort : public PrinterPort {
public:
    explicit CupsPort(std::string queue, Milliseconds timeout = default_printer_timeout)
        : queue_(std::move(queue)), timeout_(timeout) {}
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
    void abandon_job() override { pending_.clear(); }
    void name_job(std::string_view name) override { name_ = name; }
    std::string describe() const override { return "lp:" + queue_; }
    std::string destination() const override {
        return queue_.empty() ? "the default CUPS queue" : "CUPS queue " + queue_;
    }

private:
    // At a job's first byte: the scheduler answers and the queue exists, or 24 now, so that
    // a print into nowhere is abandoned before anything else happens (such as the document
    // number moving on).
    void check_ready();
    [[noreturn]] void fail(const std::string& queue, const std::string& what);
    std::string queue_;
    Milliseconds timeout_;
    std::string pending_;
    std::string name_;
};

}  // namespace quirva
