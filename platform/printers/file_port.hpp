#pragma once
#include <string>

#include "platform/printer.hpp"

namespace quirva {

// Bytes appended to a file. Buffered: the bytes reach the file at the end of each job.
class FilePort : public PrinterPort {
public:
    // With no_follow (the default PRINTER.OUT of the data directory) a symbolic link in the
    // file's place is refused instead of written through.
    explicit FilePort(std::string path, bool no_follow = false)
        : path_(std::move(path)), no_follow_(no_follow) {
        pending_.reserve(flush_size);
    }
    ~FilePort() override;
    void send(std::uint8_t byte) override;
    void send_bytes(std::string_view bytes) override;
    void end_job() override;
    void abandon_job() override;
    bool reports_delivery() const override { return true; }
    std::string describe() const override { return "file:" + path_; }
    std::string destination() const override;

private:
    static constexpr std::size_t flush_size = 65536;
    std::string path_;
    bool no_follow_;
    std::string pending_;
};

// A simulated printer for tests and training: bytes appended to PATH; before each byte the
// file PATH.status is read if it exists, and 24, 27 or 57 there makes that byte fail.
class SimulatedPort : public PrinterPort {
public:
    explicit SimulatedPort(std::string path) : path_(std::move(path)) {}
    void send(std::uint8_t byte) override;
    bool reports_delivery() const override { return true; }
    std::string describe() const override { return "sim:" + path_; }
    std::string destination() const override;

private:
    std::string path_;
};

}  // namespace quirva
