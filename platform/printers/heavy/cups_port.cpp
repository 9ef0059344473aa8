/*
 * Gathers the bytes of a print job and hands them to the CUPS scheduler as one job with one
 * document. The first byte of a job goes through check_ready, so a missing queue or silent
 * scheduler is found before anything is gathered. end_job then does the rest in a fixed order:
 * connect, settle the queue name, choose a format, build the document, clear the gathered state,
 * create and fill the job, and poll it briefly. Failures found along the way leave through fail,
 * which empties the gathered state before it throws. The helpers in the unnamed namespace wrap the
 * IPP queries and tie CUPS handles to scopes.
 */
#include "platform/printers/heavy/cups_port.hpp"

#include <cups/cups.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>
#include <thread>

#include "basic/cp437.hpp"
#include "platform/error.hpp"
#if QUIRVA_PDF_PRINTING
#include "platform/printers/heavy/typeset_pdf.hpp"
#endif

namespace quirva {

namespace {
struct HttpClose {
    void operator()(http_t* http) const { httpClose(http); }
};
struct IppDelete {
    void operator()(ipp_t* ipp) const { ippDelete(ipp); }
};
using Connection = std::unique_ptr<http_t, HttpClose>;
using Ipp = std::unique_ptr<ipp_t, IppDelete>;

// The resource part is percent-encoded, so a queue called "front desk" gives
// /printers/front%20desk. The host here is part of the printer's name in the request; where the
// request goes is settled by the connection that connect opened.
std::string printer_uri(const std::string& queue) {
    char uri[HTTP_MAX_URI];
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", 0,
                     "/printers/%s", queue.c_str());
    return uri;
}

// What the choice of format needs to know. With found false the other two fields are empty and
// mean nothing, which differs from a queue that was found but lists no formats.
struct QueueFacts {
    bool found = false;
    std::string make_and_model;
    std::vector<std::string> formats;
};

QueueFacts queue_facts(http_t* http, const std::string& queue) {
    Ipp request(ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES));
    std::string uri = printer_uri(queue);
    ippAddString(request.get(), IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr,
                 uri.c_str());
    static const char* const wanted[] = {"printer-make-and-model", "document-format-supported"};
    ippAddStrings(request.get(), IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 2,
                  nullptr, wanted);
    // cupsDoRequest frees the request itself, so ownership is released to it; keeping it in the
    // Ipp would free it twice. The response is ours to free.
    Ipp response(cupsDoRequest(http, request.release(), "/"));
    QueueFacts facts;
    // IPP status codes up to IPP_STATUS_OK_CONFLICTING are forms of success, anything above is an
    // error. The caller reads the cause from cupsLastErrorString, so no other CUPS call should
    // come between.
    if (!response || ippGetStatusCode(response.get()) > IPP_STATUS_OK_CONFLICTING) return facts;
    facts.found = true;
    if (ipp_attribute_t* a =
            ippFindAttribute(response.get(), "printer-make-and-model", IPP_TAG_TEXT)) {
        if (const char* text = ippGetString(a, 0, nullptr)) facts.make_and_model = text;
    }
    if (ipp_attribute_t* a =
            ippFindAttribute(response.get(), "document-format-supported", IPP_TAG_MIMETYPE)) {
        for (int i = 0; i < ippGetCount(a); ++i) {
            if (const char* f = ippGetString(a, i, nullptr)) facts.formats.push_back(f);
        }
    }
    return facts;
}

// The defaults stand for "nothing known yet": a reply that is missing or lacks job-state reads as
// a pending job, so one lost answer makes end_job poll again instead of reporting a failure.
struct JobFacts {
    ipp_jstate_t state = IPP_JSTATE_PENDING;
    std::string reasons;
    std::string message;
};

JobFacts job_facts(http_t* http, const std::string& queue, int job) {
    Ipp request(ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES));
    std::string uri = printer_uri(queue);
    ippAddString(request.get(), IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr,
                 uri.c_str());
    ippAddInteger(request.get(), IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-id", job);
    Ipp response(cupsDoRequest(http, request.release(), "/"));
    JobFacts facts;
    if (!response) return facts;
    if (ipp_attribute_t* a = ippFindAttribute(response.get(), "job-state", IPP_TAG_ENUM)) {
        facts.state = static_cast<ipp_jstate_t>(ippGetInteger(a, 0));
    }
    // IPP_TAG_ZERO accepts the attribute whatever its value type. Several reasons are joined in
    // order, with ", " between them.
    if (ipp_attribute_t* a = ippFindAttribute(response.get(), "job-state-reasons", IPP_TAG_ZERO)) {
        for (int i = 0; i < ippGetCount(a); ++i) {
            if (const char* r = ippGetString(a, i, nullptr)) {
                if (!facts.reasons.empty()) facts.reasons += ", ";
                facts.reasons += r;
            }
        }
    }
    if (ipp_attribute_t* a =
            ippFindAttribute(response.get(), "job-printer-state-message", IPP_TAG_TEXT)) {
        if (const char* m = ippGetString(a, 0, nullptr)) facts.message = m;
    }
    return facts;
}

// Returns null when no connection could be made; both callers test for that. The time-out serves
// twice, in milliseconds for connecting and in seconds for later traffic: 1500 becomes 1.5.
Connection connect(Milliseconds timeout) {
    // httpConnect2 takes an int, so the count is capped at 86,400,000 ms, one day, before the
    // cast; a longer time-out could otherwise overflow.
    int msec = static_cast<int>(std::min<long long>(timeout.count(), 86'400'000));
    Connection http(httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1,
                                 msec, nullptr));
    if (http)
        httpSetTimeout(http.get(), static_cast<double>(timeout.count()) / 1000.0, nullptr, nullptr);
    return http;
}

}  // namespace

// The order of the tests is the order of preference. A queue listing application/pdf and
// text/plain gets PDF, or text when can_make_pdf is false. An empty list without PDF support falls
// through to raw, since takes finds nothing in it.
CupsFormat format_for_queue(const std::string& make_and_model,
                            const std::vector<std::string>& formats, bool can_make_pdf) {
    if (make_and_model == "Local Raw Printer") return CupsFormat::raw;
    auto takes = [&](const char* format) {
        return std::find(formats.begin(), formats.end(), format) != formats.end();
    };
    // A queue that lists no formats at all is asked for what every CUPS driver takes.
    if (can_make_pdf && (formats.empty() || takes("application/pdf"))) return CupsFormat::pdf;
    if (takes("text/plain")) return CupsFormat::text;
    return CupsFormat::raw;
}

// Works as a two-state scan, where after_escape swallows exactly one byte whatever it is. The
// bytes 27, 'E', 'A', 13, 10 give "A" and a line feed: 'E' goes with the escape and the carriage
// return is a control code that is not kept.
std::string printed_text(std::string_view bytes) {
    std::string text;
    bool after_escape = false;
    for (char c : bytes) {
        auto byte = static_cast<std::uint8_t>(c);
        if (after_escape) {
            after_escape = false;
            continue;
        }
        if (byte == 27) {
            after_escape = true;
        } else if (byte == '\n' || byte == '\f' || byte == '\t') {
            text += c;
        } else if (byte >= 32 && byte != 127) {
            // One byte can become several: 0x82 is é in CP437 and takes two bytes in UTF-8, so the
            // text may be longer than the input.
            append_utf8(text, cp437_to_unicode(byte));
        }
    }
    return text;
}

// A job still open is handed over here, with the same wait as any other end_job. The catch is
// needed because an exception leaving a destructor would end the program.
CupsPort::~CupsPort() {
    try {
        end_job();
    } catch (...) {
        // Nothing can be reported while the program ends.
    }
}

std::string CupsPort::describe() const {
    return "lp:" + queue_;
}

// The state is cleared before the throw so that the failed bytes are not sent again by the next
// end_job or the destructor, and so that the next byte starts a new job with its own check. The
// parameter queue may be the resolved default while queue_ is empty, which is why the two are
// shown separately; what is the technical detail, message the sentence for the operator.
void CupsPort::fail(int number, const std::string& queue, const std::string& what,
                    const std::string& message) {
    pending_.clear();
    typeset_.clear();
    name_.clear();
    std::string shown = queue.empty() ? "the default queue" : "queue '" + queue + "'";
    BasicError error{number, "lp:" + queue_ + ": " + shown + ": " + what};
    error.message = message;
    throw error;
}

// Uses a connection of its own that closes on return; end_job opens another, because the scheduler
// or queue may have gone away while the job was gathered.
void CupsPort::check_ready() {
    Connection http = connect(timeout_);
    std::string server = cupsServer();
    if (!http) {
        fail(error_number::device_timeout, queue_,
             "the print scheduler (" + server + ") does not answer: " + std::strerror(errno),
             "the CUPS print scheduler does not answer (" + server + ")");
    }
    // A null name asks CUPS for the default destination, so the empty queue name is turned into a
    // null pointer and not passed as an empty string.
    cups_dest_t* dest =
        cupsGetNamedDest(http.get(), queue_.empty() ? nullptr : queue_.c_str(), nullptr);
    if (dest == nullptr) {
        if (queue_.empty()) {
            fail(error_number::device_timeout, queue_,
                 "no default queue is set: " + std::string(cupsLastErrorString()),
                 "no default CUPS queue");
        }
        fail(error_number::device_timeout, queue_,
             "no such queue: " + std::string(cupsLastErrorString()),
             "no CUPS queue named " + queue_ + " (lpstat -p lists the queues)");
    }
    cupsFreeDests(1, dest);
}

void CupsPort::end_job() {
    // Without bytes there is no job, and no connection is made. The name and typeset pages are
    // dropped too, or they would carry over into the next job.
    if (pending_.empty()) {
        name_.clear();
        typeset_.clear();
        return;
    }
    Connection http = connect(timeout_);
    std::string server = cupsServer();
    if (!http) {
        fail(error_number::device_timeout, queue_,
             "the print scheduler (" + server + ") does not answer: " + std::strerror(errno),
             "the CUPS print scheduler does not answer (" + server + ")");
    }
    // The default queue is looked up once and its real name used from here on, because the printer
    // URI and the job calls need a name. The name is copied before cupsFreeDests releases it.
    std::string queue = queue_;
    if (queue.empty()) {
        cups_dest_t* dest = cupsGetNamedDest(http.get(), nullptr, nullptr);
        if (dest == nullptr) {
            fail(error_number::device_timeout, queue,
                 "no default queue is set: " + std::string(cupsLastErrorString()),
                 "no default CUPS queue");
        }
        queue = dest->name;
        cupsFreeDests(1, dest);
    }
    std::string title = name_.empty() ? "PRINT" : name_;

    CupsFormat format = options_.format;
    // An explicitly chosen format skips this query, so the queue's attributes are then not
    // consulted at all.
    if (format == CupsFormat::automatic) {
        QueueFacts facts = queue_facts(http.get(), queue);
        if (!facts.found) {
            fail(error_number::device_timeout, queue, cupsLastErrorString(),
                 "no CUPS queue named " + queue + " (lpstat -p lists the queues)");
        }
        format = format_for_queue(facts.make_and_model, facts.formats, QUIRVA_PDF_PRINTING != 0);
    }
    std::string document;
    const char* mime = CUPS_FORMAT_RAW;
    if (format == CupsFormat::text) {
        document = printed_text(pending_);
        mime = "text/plain;charset=utf-8";
    } else if (format == CupsFormat::pdf) {
#if QUIRVA_PDF_PRINTING
        // Typeset style without any typeset pages falls back to the faithful PDF, which is laid
        // out from the gathered bytes.
        document = options_.style == PdfStyle::typeset && !typeset_.empty()
                       ? typeset_pdf(typeset_, options_.paper, title, true)
                       : faithful_pdf(lay_out_pages(pending_), options_.paper, title);
        mime = CUPS_FORMAT_PDF;
#else
        fail(error_number::device_io_error, queue, "this build makes no PDF",
             "this build makes no PDF: choose lp:" + queue + "?format=raw or format=text");
#endif
    } else {
        document = pending_;
    }
    // The document and title are copies by now, so the gathered state can go. It must go before
    // the hand-over: if CUPS refuses the job, the destructor then finds nothing to send a second
    // time.
    pending_.clear();
    typeset_.clear();
    name_.clear();

    int job = cupsCreateJob(http.get(), queue.c_str(), title.c_str(), 0, nullptr);
    if (job == 0) {
        fail(error_number::device_timeout, queue, cupsLastErrorString(),
             "CUPS refused the job: " + std::string(cupsLastErrorString()));
    }
    // From here the job exists in CUPS, so a failure has to cancel it as well, or an incomplete
    // job would stay in the queue. The error text is copied into what at the call, before
    // cupsCancelJob2 can replace the last error.
    auto abandon = [&](const std::string& what) {
        cupsCancelJob2(http.get(), queue.c_str(), job, 0);
        fail(error_number::device_timeout, queue, what, "CUPS refused the job: " + what);
    };
    // The final 1 marks this as the last document of the job. HTTP_STATUS_CONTINUE means that CUPS
    // is ready for the data.
    if (cupsStartDocument(http.get(), queue.c_str(), job, title.c_str(), mime, 1) !=
        HTTP_STATUS_CONTINUE) {
        abandon(cupsLastErrorString());
    }
    constexpr std::size_t chunk = 65536;
    // A document of 150,000 bytes goes out as 65,536, 65,536 and 18,928. The min keeps the last
    // piece within the document.
    for (std::size_t done = 0; done < document.size(); done += chunk) {
        std::size_t size = std::min(chunk, document.size() - done);
        if (cupsWriteRequestData(http.get(), document.data() + done, size) !=
            HTTP_STATUS_CONTINUE) {
            abandon(cupsLastErrorString());
        }
    }
    if (cupsFinishDocument(http.get(), queue.c_str()) > IPP_STATUS_OK_CONFLICTING) {
        abandon(cupsLastErrorString());
    }
    last_format_ = format;

    // CUPS has the job. It is watched until CUPS takes it into processing (and a moment
    // after, for a filter or backend that fails at once), at most the time-out: a job
    // stopped, cancelled or aborted meanwhile is reported now rather than found later in
    // the queue. A job still waiting its turn behind others is left to CUPS.
    using Clock = std::chrono::steady_clock;
    // A steady clock keeps the wait right when the system time is changed. The limit is the
    // smaller of the time-out and three seconds.
    auto start = Clock::now();
    auto limit = std::min<Clock::duration>(timeout_, std::chrono::seconds(3));
    // The zero time point means that processing has not been seen yet.
    Clock::time_point processing_since{};
    for (;;) {
        JobFacts facts = job_facts(http.get(), queue, job);
        if (facts.state == IPP_JSTATE_COMPLETED) return;
        if (facts.state == IPP_JSTATE_STOPPED || facts.state == IPP_JSTATE_CANCELED ||
            facts.state == IPP_JSTATE_ABORTED) {
            const char* how = facts.state == IPP_JSTATE_STOPPED    ? "stopped"
                              : facts.state == IPP_JSTATE_CANCELED ? "cancelled"
                                                                   : "aborted";
            // The printer's message is preferred and the reason keywords stand in for it. Both may
            // be empty, and then the operator's sentence ends after the queue name.
            std::string why = facts.message.empty() ? facts.reasons : facts.message;
            fail(error_number::device_io_error, queue,
                 "job " + std::to_string(job) + " " + how + ": " + why,
                 "CUPS " + std::string(how) + " the job on " + queue +
                     (why.empty() ? "" : ": " + why));
        }
        auto now = Clock::now();
        if (facts.state == IPP_JSTATE_PROCESSING) {
            // The half second counts from the first poll that sees the job processing. If that is
            // at 100 ms, the wait ends at the first poll from 600 ms on, unless the limit comes
            // first.
            if (processing_since == Clock::time_point{}) processing_since = now;
            if (now - processing_since >= std::chrono::milliseconds(500)) return;
        }
        // Reaching the limit is a normal return, not an error: the job is with CUPS and may still
        // be waiting or printing.
        if (now - start >= limit) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
}

}  // namespace quirva
