#include "platform/printer.hpp"

namespace quirva {

void PrinterChannel::put(std::uint8_t byte) {
    port_->send(byte);
    ++position_;
    if (position_ >= width) end_line();
}

void PrinterChannel::send(std::uint8_t byte) {
    put(byte);
}

void PrinterChannel::print(std::string_view text) {
    if (position_ > 0 && position_ + static_cast<int>(text.size()) > width) end_line();
    for (char c : text) put(static_cast<std::uint8_t>(c));
}

void PrinterChannel::end_line() {
    port_->send(13);
    port_->send(10);
    position_ = 0;
}

void PrinterChannel::tab(int column) {
    if (column > width) column %= width;
    if (column < 1) column = 1;
    if (position_ > column - 1) end_line();
    while (position_ < column - 1) put(' ');
}

}  // namespace quirva
