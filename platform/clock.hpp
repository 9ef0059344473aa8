#pragma once
#include <string>

namespace quirva {

// The system date.
class Clock {
public:
    virtual ~Clock() = default;
    // Today as MM-DD-YYYY.
    virtual std::string today() const = 0;
};

class SystemClock : public Clock {
public:
    std::string today() const override;
};

class FixedClock : public Clock {
public:
    explicit FixedClock(std::string date) : date_(std::move(date)) {}
    std::string today() const override { return date_; }

private:
    std::string date_;
};

}  // namespace quirva
