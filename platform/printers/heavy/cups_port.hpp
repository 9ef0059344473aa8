#pragma once
#include <string>

#include "platform/printer.hpp"
#include "platform/printers/port_options.hpp"

namespace quirva {

// A CUPS print queue. The bytes of each job are gathered and handed to the scheduler at the
// end of the job as one raw job (no filters: the printer gets the bytes as printed), titled
// with the job's name. An empty queue name means the user's or the system's default queue.
// A queue that does not exist, a scheduler that does not answer within the time-out or a
// refused job gives 24.
class CupsPort : public PrinterPort {
public:
    explicit CupsPort(std::string queue, Milliseconds timeout = default_printer_timeout)
        : queue_(std::move(queue)), timeout_(timeout) {}
    ~CupsPort() override;
    void send(std::uint8_t byte) override { pending_ += static_cast<char>(byte); }
    void send_bytes(std::string_view bytes) override { pending_ += bytes; }
    void end_job() override;
    void name_job(std::string_view name) override { name_ = name; }
    std::string describe() const override { return "lp:" + queue_; }

private:
    [[noreturn]] void fail(const std::string& queue, const std::string& what);
    std::string queue_;
    Milliseconds timeout_;
    std::string pending_;
    std::string name_;
};

}  // namespace quirva
