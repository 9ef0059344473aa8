#pragma once
#include <netdb.h>

#include <chrono>
#include <functional>
#include <string>

#include "platform/printer.hpp"
#include "platform/printers/port_options.hpp"

namespace quirva {

// A network printer on a raw TCP port (JetDirect, port 9100). Each job is one connection,
// opened at the job's first byte; bytes are sent in chunks as the buffer fills; at the end
// of the job the sending side is closed and the printer's own close awaited, which is how
// the printer says it has the whole job. A printer that cannot be reached, refuses or makes
// no progress within the time-out gives 24; a connection broken during the job gives 57.
class SocketPort : public PrinterPort {
public:
    static constexpr std::size_t chunk_size = 16384;
    static constexpr const char* default_port = "9100";
    // Finds the addresses of a host and port, as getaddrinfo does (its result and return
    // value). The time-out covers it: a lookup that takes longer is given up.
    using Resolver =
        std::function<int(const std::string& host, const std::string& port, addrinfo** found)>;
    static int system_resolver(const std::string& host, const std::string& port, addrinfo** found);

    SocketPort(std::string host, std::string port, Milliseconds timeout = default_printer_timeout,
               Resolver resolver = system_resolver)
        : host_(std::move(host)),
          port_(std::move(port)),
          timeout_(timeout),
          resolver_(std::move(resolver)) {}
    ~SocketPort() override;
    SocketPort(const SocketPort&) = delete;
    SocketPort& operator=(const SocketPort&) = delete;

    void send(std::uint8_t byte) override;
    void end_job() override;
    void abandon_job() override;
    bool reports_delivery() const override { return true; }
    std::string describe() const override;

private:
    using Clock = std::chrono::steady_clock;
    void connect_printer();
    void send_pending();
    void await_close();
    bool made_progress();
    void close_connection();
    [[noreturn]] void fail(int number, const std::string& what);

    std::string host_;
    std::string port_;
    Milliseconds timeout_;
    Resolver resolver_;
    std::string pending_;
    int fd_ = -1;
    int unsent_ = -1;  // bytes the kernel still held for the printer at the last look
};

// Splits "HOST", "HOST:PORT", "[IPv6]" or "[IPv6]:PORT" into host and port (9100 when not
// given). Raises std::invalid_argument for an empty host or a port that is not 1 to 65535.
std::pair<std::string, std::string> split_host_port(const std::string& where);

}  // namespace quirva
