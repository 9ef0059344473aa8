#pragma once
#include <string>

#include "platform/printer.hpp"

namespace quirva {

// A Linux printer device (/dev/lp0, /dev/usb/lp0). The status byte is read after each byte:
// paper out gives 27, an error or an off-line printer 57, no progress in time 24.
class DevicePort : public PrinterPort {
public:
    explicit DevicePort(std::string path, int timeout_seconds = 10)
        : path_(std::move(path)), timeout_seconds_(timeout_seconds) {}
    ~DevicePort() override;
    void send(std::uint8_t byte) override;
    void end_job() override;
    std::string describe() const override { return "device:" + path_; }

private:
    void open_device();
    std::string path_;
    int timeout_seconds_;
    int fd_ = -1;
};

}  // namespace quirva
