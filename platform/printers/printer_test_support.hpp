#pragma once
// Stand-ins for printers in the printer port tests: a TCP listener on the loopback address
// that plays a network printer, and a CUPS scheduler of its own in a temporary directory.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/error.hpp"
#include "platform/printer.hpp"
#include "tests/test_support.hpp"

namespace quirva::testing {

// Sends every byte of `bytes` to the port, then ends the job.
inline void print_job(PrinterPort& port, const std::string& bytes) {
    for (char c : bytes) port.send(static_cast<std::uint8_t>(c));
    port.end_job();
}

// One invoice-like print job: CR LF line ends, a printer command, box-drawing characters, a
// form feed between two pages.
inline std::string invoice_stream() {
    return std::string(
               "\x1b"
               "2") +
           "ACME SUPPLY                              INVOICE\r\n" +
           "1 MAIN ST                                Number: 1001\r\n" + "\r\n" +
           "  QTY  DESCRIPTION                UNIT PRICE      AMOUNT\r\n" +
           "\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\r\n" +
           "    2  WIDGETS                         12.50       25.00\r\n" +
           "                                     TOTAL:        25.00\r\n" + "\x0c" +
           "PAGE 2  THANK YOU!\r\n" + "\x0c";
}

// A network printer on 127.0.0.1: accepts connections one after another and keeps what
// each one sent. How it behaves is chosen when it is made.
class Listener {
public:
    enum class Mode {
        read_all,      // read until the sender closes its side, then close
        stop_reading,  // read `limit` bytes, then neither read nor close
        close_early,   // read `limit` bytes, then close the connection
    };

    explicit Listener(Mode mode = Mode::read_all, std::size_t limit = 0, int receive_buffer = 0)
        : mode_(mode), limit_(limit) {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (receive_buffer > 0) {
            ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &receive_buffer, sizeof receive_buffer);
        }
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = 0;
        if (::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) < 0 || ::listen(fd_, 8) < 0) {
            throw std::runtime_error("cannot listen on 127.0.0.1");
        }
        socklen_t len = sizeof a;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
        thread_ = std::thread([this] { run(); });
    }
    ~Listener() {
        stop_ = true;
        thread_.join();
        ::close(fd_);
    }
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;

    int port() const { return port_; }
    std::string address() const { return "socket:127.0.0.1:" + std::to_string(port_); }

    // What the connections sent, one entry per finished connection.
    std::vector<std::string> jobs() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return jobs_;
    }
    // Waits until `count` connections have finished; false after `seconds`.
    bool wait_for_jobs(std::size_t count, double seconds = 20) const {
        auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < end) {
            if (jobs().size() >= count) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

private:
    bool wait_readable(int fd) {
        while (!stop_) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 50) > 0) return true;
        }
        return false;
    }
    void run() {
        while (wait_readable(fd_)) {
            int c = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
            if (c < 0) continue;
            std::string got;
            char buffer[65536];
            for (;;) {
                if (mode_ != Mode::read_all && got.size() >= limit_) break;
                if (!wait_readable(c)) break;
                std::size_t want = sizeof buffer;
                if (mode_ != Mode::read_all) want = std::min(want, limit_ - got.size());
                ssize_t n = ::recv(c, buffer, want, 0);
                if (n <= 0) break;
                got.append(buffer, static_cast<std::size_t>(n));
            }
            if (mode_ == Mode::stop_reading) {
                while (!stop_) std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
            ::close(c);
            std::lock_guard<std::mutex> lock(mutex_);
            jobs_.push_back(got);
        }
    }

    Mode mode_;
    std::size_t limit_;
    int fd_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    mutable std::mutex mutex_;
    std::vector<std::string> jobs_;
    std::thread thread_;
};

// A queue of the test scheduler: without a PPD a raw queue, with one a queue with a driver.
// A job that fails on the queue is aborted (the queue is not stopped).
struct CupsQueue {
    std::string name;
    std::string device_uri;
    std::string ppd;  // the PPD's text; empty: none
};

// The PPD of a printer whose driver takes PDF only (its filter passes the PDF on as it is,
// or `filter` when given), as the PDF printers, driverless ones included, that offices use.
inline std::string pdf_only_ppd(const std::string& filter = "-") {
    return "*PPD-Adobe: \"4.3\"\n*FormatVersion: \"4.3\"\n*FileVersion: \"1.0\"\n"
           "*LanguageVersion: English\n*LanguageEncoding: ISOLatin1\n"
           "*PCFileName: \"QPDF.PPD\"\n*Manufacturer: \"QUIRVA\"\n*Product: \"(PDF Test)\"\n"
           "*ModelName: \"QUIRVA PDF Test\"\n*ShortNickName: \"QUIRVA PDF Test\"\n"
           "*NickName: \"QUIRVA PDF Test\"\n*PSVersion: \"(3010.000) 0\"\n"
           "*LanguageLevel: \"3\"\n*ColorDevice: False\n*DefaultColorSpace: Gray\n"
           "*FileSystem: False\n*Throughput: \"1\"\n*LandscapeOrientation: Plus90\n"
           "*TTRasterizer: Type42\n*cupsVersion: 2.4\n"
           "*cupsFilter2: \"application/pdf application/vnd.cups-pdf 0 " +
           filter +
           "\"\n"
           "*OpenUI *PageSize/Page Size: PickOne\n*OrderDependency: 10 AnySetup *PageSize\n"
           "*DefaultPageSize: A4\n*PageSize A4/A4: \"<</PageSize[595 842]>>setpagedevice\"\n"
           "*CloseUI: *PageSize\n*DefaultPageRegion: A4\n"
           "*PageRegion A4/A4: \"<</PageSize[595 842]>>setpagedevice\"\n"
           "*DefaultImageableArea: A4\n*ImageableArea A4/A4: \"0 0 595 842\"\n"
           "*DefaultPaperDimension: A4\n*PaperDimension A4/A4: \"595 842\"\n";
}

// A CUPS scheduler of the test's own, run as root in the foreground from a throwaway
// configuration under a temporary directory, listening only on a unix socket there. Its
// queues are given as (name, device URI) or as CupsQueue; the first is the default queue
// unless `with_default` is false. Stopped by its process id when the object goes.
class CupsScheduler {
public:
    static constexpr const char* program = "/usr/sbin/cupsd";

    // Why the scheduler cannot run here, or empty when it can.
    static std::string unavailable() {
        if (::access(program, X_OK) != 0) return "cupsd is not installed (package cups)";
        if (::geteuid() != 0) return "the test scheduler needs root";
        return "";
    }

    explicit CupsScheduler(const std::vector<std::pair<std::string, std::string>>& queues)
        : CupsScheduler(raw_queues(queues), true) {}

    CupsScheduler(const std::vector<CupsQueue>& queues, bool with_default) {
        std::string pattern = "/tmp/quirva-cups-XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        root_ = pattern;
        // The backends run as the user lp and must reach the spool directory.
        std::filesystem::permissions(root_, std::filesystem::perms(0755));
        for (const char* d : {"spool", "cache", "state", "tmp", "log", "ppd"}) {
            std::filesystem::create_directory(root_ / d);
        }
        socket_ = (root_ / "cups.sock").string();
        write("cupsd.conf",
              "LogLevel info\n"
              "Listen " +
                  socket_ +
                  "\n"
                  "Browsing No\n"
                  "BrowseLocalProtocols none\n"
                  "DefaultAuthType None\n"
                  "WebInterface No\n"
                  "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n");
        std::string r = root_.string();
        write("cups-files.conf", "ServerRoot " + r + "\nRequestRoot " + r + "/spool\nStateDir " +
                                     r + "/state\nCacheDir " + r + "/cache\nTempDir " + r +
                                     "/tmp\nErrorLog " + r + "/log/error_log\nAccessLog " + r +
                                     "/log/access_log\nPageLog " + r +
                                     "/log/page_log\nFileDevice Yes\nSystemGroup root\n");
        std::string printers;
        for (std::size_t i = 0; i < queues.size(); ++i) {
            std::string tag = i == 0 && with_default ? "DefaultPrinter" : "Printer";
            printers += "<" + tag + " " + queues[i].name + ">\nInfo test queue\nDeviceURI " +
                        queues[i].device_uri +
                        "\nState Idle\nAccepting Yes\nShared No\nErrorPolicy abort-job\n</" + tag +
                        ">\n";
            if (!queues[i].ppd.empty()) write("ppd/" + queues[i].name + ".ppd", queues[i].ppd);
        }
        write("printers.conf", printers);

        // Everything the child needs is made before the fork: other threads (a listener)
        // may hold the allocator's lock at that moment.
        std::string conf = r + "/cupsd.conf", files = r + "/cups-files.conf";
        pid_ = ::fork();
        if (pid_ == 0) {
            int null = ::open("/dev/null", O_RDWR);
            ::dup2(null, 0);
            ::dup2(null, 1);
            ::dup2(null, 2);
            ::execl(program, program, "-f", "-c", conf.c_str(), "-s", files.c_str(),
                    static_cast<char*>(nullptr));
            ::_exit(127);
        }
        if (!wait_until_listening()) {
            stop();
            throw std::runtime_error("the test CUPS scheduler did not start; see " + r +
                                     "/log/error_log");
        }
    }
    ~CupsScheduler() {
        stop();
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }
    CupsScheduler(const CupsScheduler&) = delete;
    CupsScheduler& operator=(const CupsScheduler&) = delete;

    const std::string& socket_path() const { return socket_; }
    std::string log() const {
        std::ifstream in(root_ / "log" / "error_log");
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

private:
    static std::vector<CupsQueue> raw_queues(
        const std::vector<std::pair<std::string, std::string>>& queues) {
        std::vector<CupsQueue> out;
        for (const auto& [name, uri] : queues) out.push_back({name, uri, ""});
        return out;
    }
    void write(const std::string& name, const std::string& text) {
        std::ofstream out(root_ / name);
        out << text;
    }
    bool wait_until_listening() {
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < end) {
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                return false;
            }
            int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_un a{};
            a.sun_family = AF_UNIX;
            socket_.copy(a.sun_path, sizeof a.sun_path - 1);
            bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
            ::close(fd);
            if (ok) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }
    void stop() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGTERM);
        for (int i = 0; i < 100; ++i) {
            if (::waitpid(pid_, nullptr, WNOHANG) == pid_) {
                pid_ = -1;
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

    std::filesystem::path root_;
    std::string socket_;
    pid_t pid_ = -1;
};

// Sets an environment variable for the life of the object, then puts the old value back.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        had_ = std::getenv(name) != nullptr;
        if (value) {
            ::setenv(name, value, 1);
        } else {
            ::unsetenv(name);
        }
    }
    ~ScopedEnv() {
        if (had_) {
            ::setenv(name_.c_str(), old_.c_str(), 1);
        } else {
            ::unsetenv(name_.c_str());
        }
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string name_;
    std::string old_;
    bool had_ = false;
};

}  // namespace quirva::testing
