/*
 * Hands a gathered print job to a CUPS scheduler as raw data. check_ready only asks whether the
 * scheduler answers and the queue exists; end_job connects afresh, creates the job, streams the
 * buffer and finishes the document. Every failure found here goes through fail, which drops the
 * job and throws the time-out error, so the port can take a new job afterwards.
 */
#include "platform/printers/heavy/cups_port.hpp"

#include <cups/cups.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

#include "platform/error.hpp"

namespace quirva {

namespace {
// As the deleter of a unique_ptr this closes the connection on every way out, including the
// exceptions thrown by fail.
struct HttpClose {
    void operator()(http_t* http) const { httpClose(http); }
};
}  // namespace

CupsPort::~CupsPort() {
    try {
        end_job();
    } catch (...) {
        // Nothing can be reported while the program ends.
    }
}

// The queue argument may be the default queue found for this job, while queue_ stays as
// configured. With queue_ empty and a default called office the text starts "lp:: queue 'office':
// ".
void CupsPort::fail(const std::string& queue, const std::string& what) {
    pending_.clear();
    name_.clear();
    std::string shown = queue.empty() ? "the default queue" : "queue '" + queue + "'";
    throw BasicError{error_number::device_timeout, "lp:" + queue_ + ": " + shown + ": " + what};
}

namespace {
using Connection = std::unique_ptr<http_t, HttpClose>;
}  // namespace

void CupsPort::check_ready() {
    const char* server = cupsServer();
    // The cap of 86,400,000 ms, one day, keeps a very long time-out within the range of int.
    int msec = static_cast<int>(std::min<long long>(timeout_.count(), 86'400'000));
    Connection http(
        httpConnect2(server, ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, msec, nullptr));
    if (!http) {
        fail(queue_, std::string("the print scheduler (") + server +
                         ") does not answer: " + std::strerror(errno));
    }
    // libcups wants seconds here, so 1500 ms becomes 1.5. With no callback to extend the wait, a
    // silent scheduler makes the request fail.
    httpSetTimeout(http.get(), static_cast<double>(timeout_.count()) / 1000.0, nullptr, nullptr);
    cups_dest_t* dest =
        cupsGetNamedDest(http.get(), queue_.empty() ? nullptr : queue_.c_str(), nullptr);
    // Null can also mean that the request itself failed, so the text from libcups is added to the
    // message.
    if (dest == nullptr) {
        fail(queue_, queue_.empty()
                         ? "no default queue is set: " + std::string(cupsLastErrorString())
                         : "no such queue: " + std::string(cupsLastErrorString()));
    }
    cupsFreeDests(1, dest);
}

void CupsPort::end_job() {
    if (pending_.empty()) {
        // A name given to a job without bytes must not become the title of the next job.
        name_.clear();
        return;
    }
    const char* server = cupsServer();
    int msec = static_cast<int>(std::min<long long>(timeout_.count(), 86'400'000));
    std::unique_ptr<http_t, HttpClose> http(
        httpConnect2(server, ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, msec, nullptr));
    if (!http) {
        fail(queue_, std::string("the print scheduler (") + server +
                         ") does not answer: " + std::strerror(errno));
    }
    httpSetTimeout(http.get(), static_cast<double>(timeout_.count()) / 1000.0, nullptr, nullptr);

    // The default is looked up for each job and kept in a local copy, so a changed default takes
    // effect with the next job.
    std::string queue = queue_;
    if (queue.empty()) {
        cups_dest_t* dest = cupsGetNamedDest(http.get(), nullptr, nullptr);
        if (dest == nullptr)
            fail(queue, "no default queue is set: " + std::string(cupsLastErrorString()));
        queue = dest->name;
        cupsFreeDests(1, dest);
    }
    std::string title = name_.empty() ? "PRINT" : name_;

    int job = cupsCreateJob(http.get(), queue.c_str(), title.c_str(), 0, nullptr);
    // No job exists yet, so there is nothing to cancel; from here on failures go through abandon.
    if (job == 0) fail(queue, cupsLastErrorString());
    // Cancels first because fail throws. The message is already a string of its own by then, so
    // the cancel request cannot replace the error text it came from.
    auto abandon = [&](const std::string& what) {
        cupsCancelJob2(http.get(), queue.c_str(), job, 0);
        fail(queue, what);
    };
    if (cupsStartDocument(http.get(), queue.c_str(), job, title.c_str(), CUPS_FORMAT_RAW, 1) !=
        HTTP_STATUS_CONTINUE) {
        abandon(cupsLastErrorString());
    }
    constexpr std::size_t chunk = 65536;
    // 150,000 bytes go out as 65,536, 65,536 and 18,928.
    for (std::size_t done = 0; done < pending_.size(); done += chunk) {
        std::size_t size = std::min(chunk, pending_.size() - done);
        if (cupsWriteRequestData(http.get(), pending_.data() + done, size) !=
            HTTP_STATUS_CONTINUE) {
            abandon(cupsLastErrorString());
        }
    }
    // IPP status values up to this one are forms of success, so only higher ones cancel the job.
    if (cupsFinishDocument(http.get(), queue.c_str()) > IPP_STATUS_OK_CONFLICTING) {
        abandon(cupsLastErrorString());
    }
    pending_.clear();
    name_.clear();
}

}  // namespace quirva
