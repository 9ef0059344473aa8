#pragma once
// Helpers for the document tests: a setup file with chosen values, menu keys, and runs of
// the program from a document place with the document prepared first.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/driver.hpp"
#include "app/error_handler.hpp"
#include "core/colour_scheme.hpp"
#include "core/current_record.hpp"
#include "core/document_numbers.hpp"
#include "core/program.hpp"
#include "core/setup_record.hpp"
#include "document/document_screens.hpp"
#include "frame/frame_screens.hpp"
#include "platform/error.hpp"
#include "printing/printing_screens.hpp"
#include "records/search_series.hpp"
#include "tests/test_support.hpp"
#include "ui/entry_form.hpp"

namespace quirva::testing {

inline constexpr int setup_document_number = 11;
inline constexpr int setup_laser_printer = 13;

// Keys that choose item n of a bar menu.
inline std::string item(int n) {
    std::string keys;
    for (int i = 1; i < n; ++i) keys += "<Right>";
    return keys + "<Enter>";
}

inline std::string enters(int n) {
    std::string keys;
    for (int i = 0; i < n; ++i) keys += "<Enter>";
    return keys;
}

// Starts a program on `script` with the colours and the setup read, lets `prepare` set the
// document up, then runs the places from `first` as the driver does until the keys run
// out. Returns the place that was waiting for a key then.
inline Next run_prepared(Harness& h, const std::string& script, Next first,
                         const std::function<void(Program&)>& prepare = {}) {
    Program& p = h.start(script);
    p.colours = read_colour_scheme(p.dir);
    load_setup(p.setup, p.dir);
    if (prepare) prepare(p);
    Next next = first;
    try {
        run_places(p, first, next);
    } catch (const EndOfInput&) {
    }
    h.port->end_job();
    return next;
}

// Calls one screen routine on `script` with the colours and the setup read; returns the
// place it leads to.
inline Next call_place(Harness& h, const std::string& script,
                       const std::function<void(Program&)>& prepare,
                       const std::function<Next(Program&)>& place) {
    Program& p = h.start(script);
    p.colours = read_colour_scheme(p.dir);
    load_setup(p.setup, p.dir);
    prepare(p);
    return through_address_panel(p, place(p));
}

}  // namespace quirva::testing
