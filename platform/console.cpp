#include "platform/console.hpp"

#include <unistd.h>

#include <cerrno>
#include <ostream>
#include <streambuf>

namespace quirva {

namespace {

// A stream buffer writing straight to a file descriptor. The standard streams would do, but
// setting them up builds the C++ library's locales and stream objects before main, a sixth
// of a millisecond of every start-up; this one is made when first used. Like the C library's
// own, it flushes at each line end on a terminal and when full elsewhere.
class DescriptorBuffer final : public std::streambuf {
public:
    explicit DescriptorBuffer(int fd) : fd_(fd), line_buffered_(::isatty(fd) == 1) {
        setp(buffer_, buffer_ + sizeof buffer_);
    }
    DescriptorBuffer(const DescriptorBuffer&) = delete;
    DescriptorBuffer& operator=(const DescriptorBuffer&) = delete;
    ~DescriptorBuffer() override { flush_out(); }

protected:
    int_type overflow(int_type c) override {
        if (!flush_out()) return traits_type::eof();
        if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
        *pptr() = traits_type::to_char_type(c);
        pbump(1);
        if (line_buffered_ && traits_type::to_char_type(c) == '\n' && !flush_out()) {
            return traits_type::eof();
        }
        return c;
    }
    std::streamsize xsputn(const char* s, std::streamsize n) override {
        std::streamsize done = 0;
        while (done < n) {
            if (pptr() == epptr() && !flush_out()) return done;
            std::streamsize room = epptr() - pptr();
            std::streamsize part = n - done < room ? n - done : room;
            traits_type::copy(pptr(), s + done, static_cast<std::size_t>(part));
            pbump(static_cast<int>(part));
            done += part;
        }
        if (line_buffered_ && traits_type::find(s, static_cast<std::size_t>(n), '\n') != nullptr &&
            !flush_out()) {
            return 0;  // the stream marks itself failed
        }
        return n;
    }
    int sync() override { return flush_out() ? 0 : -1; }

private:
    bool flush_out() {
        const char* from = pbase();
        const char* to = pptr();
        bool ok = true;
        while (from < to) {
            ssize_t n = ::write(fd_, from, static_cast<std::size_t>(to - from));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                ok = false;
                break;
            }
            from += n;
        }
        setp(buffer_, buffer_ + sizeof buffer_);
        return ok;
    }

    int fd_;
    bool line_buffered_;
    char buffer_[8192];
};

}  // namespace

std::ostream& standard_output() {
    static DescriptorBuffer buffer(STDOUT_FILENO);
    static std::ostream out(&buffer);
    return out;
}

std::ostream& standard_error() {
    // Unbuffered, and tied to standard output, which is flushed first, so that the two keep
    // their order when they go to one place.
    struct ErrorStream {
        DescriptorBuffer buffer{STDERR_FILENO};
        std::ostream stream{&buffer};
        ErrorStream() {
            stream.setf(std::ios_base::unitbuf);
            stream.tie(&standard_output());
        }
    };
    static ErrorStream err;
    return err.stream;
}

std::string read_standard_input() {
    std::string text;
    char chunk[65536];
    for (;;) {
        ssize_t n = ::read(STDIN_FILENO, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        text.append(chunk, static_cast<std::size_t>(n));
    }
    return text;
}

}  // namespace quirva
