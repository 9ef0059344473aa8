#pragma once
#include <string>

namespace quirva {

// The system date.
class Clock {
public:
    virtual ~Clock() = default;
    // Today as MM-DD-YYYY.
    virtual std::string today() const = 0;
    // The local time now as "YYYY-MM-DD HH:MM:SS": the time of printing in the journal.
    virtual std::string now() const = 0;
};

class SystemClock : public Clock {
public:
    std::string today() const override;
    std::string now() const override;
};

class FixedClock : public Clock {
public:
    // `date` as MM-DD-YYYY; the time of day is always `time`.
    explicit FixedClock(std::string date, std::string time = "12:00:00")
        : date_(std::move(date)), time_(std::move(time)) {}
    std::string today() const override { return date_; }
    std::string now() const override;

private:
    std::string date_;
    std::string time_;
};

}  // namespace quirva
