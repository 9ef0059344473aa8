#include "platform/printer.hpp"

namespace quirva {

void send_watched(PrinterPort& port, std::string_view bytes) {
    if (port.reports_delivery() || port.delivery_watch() == nullptr) {
        port.send_bytes(bytes);
        return;
    }
    // Byte by byte, so that a failure part of the way through still counts what went.
    for (char c : bytes) {
        HandOver hand_over(port.delivery_watch());
        port.send(static_cast<std::uint8_t>(c));
        hand_over.taken();
    }
}

void PrinterChannel::pass(std::string_view bytes) {
    send_watched(*port_, bytes);
}

void PrinterChannel::put(std::uint8_t byte) {
    char c = static_cast<char>(byte);
    pass(std::string_view(&c, 1));
    ++position_;
    if (position_ >= width) end_line();
}

void PrinterChannel::send(std::uint8_t byte) {
    put(byte);
}

void PrinterChannel::print(std::string_view text) {
    if (position_ > 0 && position_ + static_cast<int>(text.size()) > width) end_line();
    if (position_ + static_cast<int>(text.size()) < width) {
        // The whole text fits before the 80th column: no line ends inside it.
        pass(text);
        position_ += static_cast<int>(text.size());
        return;
    }
    for (char c : text) put(static_cast<std::uint8_t>(c));
}

void PrinterChannel::end_line() {
    pass("\r\n");
    position_ = 0;
}

void PrinterChannel::tab(int column) {
    if (column > width) column %= width;
    if (column < 1) column = 1;
    if (position_ > column - 1) end_line();
    // The column is at most 80, so padding to it never passes the 80th character.
    if (position_ < column - 1) {
        static constexpr std::string_view spaces =
            "                                                                                ";
        int pad = column - 1 - position_;
        pass(spaces.substr(0, static_cast<std::size_t>(pad)));
        position_ += pad;
    }
}

}  // namespace quirva
