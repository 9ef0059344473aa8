// Random keys through every menu, with a printer that fails at random bytes and data files
// missing or short: the program must never crash, hang or damage a data file.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>

#include "app/driver.hpp"
#include "core/address_record.hpp"
#include "core/program.hpp"
#include "platform/error.hpp"
#include "platform/headless/key_script.hpp"
#include "tests/test_support.hpp"

namespace quirva {
namespace {

// Fails a byte now and then with one of the printer's conditions.
class FlakyPort : public PrinterPort {
public:
    // Keeps the caller's generator by reference, so it must outlive the port, and failures draw
    // from the same sequence as the files and keys.
    FlakyPort(std::mt19937& random, double failure_rate) : random_(random), rate_(failure_rate) {}
    void send(std::uint8_t) override {
        // A draw is at least 0, so a rate of 0 never fails; a byte that fails throws before it is
        // counted.
        if (std::uniform_real_distribution<double>(0, 1)(random_) < rate_) {
            static const int conditions[] = {24, 27, 57};
            throw BasicError{conditions[random_() % 3], "flaky printer"};
        }
        ++bytes;
    }
    std::string describe() const override { return "flaky"; }
    long bytes = 0;

private:
    std::mt19937& random_;
    double rate_;
};

// Keys weighted towards what operators press.
std::deque<ScriptedKey> random_keys(std::mt19937& random, std::size_t count) {
    static const char* words[] = {
        "\\",  "M",  "m",    "D",      "d",           "C",    "c",   "S",       "s",
        "Y",   "y",  "N",    "n",      "CASH",        "cash", "1",   "2",       "3",
        "5",   "12", "1000", "1001",   "0",           "-1",   "2.5", "1.25",    "abc",
        ".06", " ",  "10",   "Widget", "12 Oak Lane", "4",    "9",   "\"q,u\"", "a,b"};
    std::deque<ScriptedKey> keys;
    auto add = [&](Key k, bool now = false) { keys.push_back(ScriptedKey{k, now}); };
    // The limit is on keys, not picks: a word or long answer is added whole, so the result may run
    // past count, by at most 349 keys.
    while (keys.size() < count) {
        // The bands are percentages: 0 to 27 gives Enter (28%), 28 to 47 an arrow (20%), 48 to 74
        // a word with Enter (27%), and the rest the rarer keys.
        int pick = static_cast<int>(random() % 100);
        if (pick < 28) {
            add(Key::character(keys::enter));
        } else if (pick < 48) {
            static const Key arrows[] = {keys::up, keys::down, keys::left, keys::right};
            add(arrows[random() % 4]);
        } else if (pick < 75) {
            for (char c : std::string(words[random() % std::size(words)])) {
                add(Key::character(static_cast<std::uint8_t>(c)));
            }
            add(Key::character(keys::enter));
        } else if (pick < 80) {
            add(Key::character(keys::escape), random() % 2 == 0);
        } else if (pick < 84) {
            add(Key::character(keys::backspace));
        } else if (pick < 92) {
            add(Key::character(static_cast<std::uint8_t>('0' + random() % 10)));
        } else if (pick < 94) {
            std::size_t length = 200 + random() % 150;  // longer than any answer takes
            for (std::size_t i = 0; i < length; ++i) {
                add(Key::character(static_cast<std::uint8_t>('A' + random() % 26)));
            }
            add(Key::character(keys::enter));
        } else if (pick < 97) {
            add(Key::character(static_cast<std::uint8_t>(128 + random() % 128)));
        } else {
            add(Key::character(keys::escape), true);  // pressed while the program works
        }
    }
    return keys;
}

std::string record(const std::string& code, const std::string& name) {
    AddressRecord r{code, name, "12 OAK LANE", "SPRINGFIELD, IL", "", "627011234"};
    auto bytes = r.to_bytes();
    return std::string(bytes.begin(), bytes.end());
}

// What write_data put on disk, by file name; a file it left out has no entry, which check_files
// takes as absent at the start.
struct Files {
    std::map<std::string, std::string> contents;
};

// Builds the data directory from the run's generator and returns the contents as written, after
// any cut, so that the later check compares with the real starting state.
Files write_data(const testing::TempDir& dir, std::mt19937& random) {
    testing::write_standard_files(dir);
    std::string desc, unit;
    for (int k = 1; k <= 17; ++k) {
        // Every third line here and every fourth line of UNIT.DAT holds a single space, so item 12
        // is blank in both.
        desc += k % 3 == 0 ? std::string(" \r\n") : "ITEM " + std::to_string(k) + "\r\n";
        unit += k % 4 == 0 ? std::string(" \r\n") : std::to_string(k) + ".25\r\n";
    }
    std::string codes;
    for (int k = 0; k < 18; ++k) codes += " " + std::to_string(k % 5 == 0 ? 27 : 0) + " \r\n";
    std::string manual;
    for (int k = 1; k <= 70; ++k) manual += "Manual line " + std::to_string(k) + "\r\n";
    std::string order;
    for (int k = 1; k <= 20; ++k) order += "Order line " + std::to_string(k) + "\r\n";
    std::string cust1;
    for (int k = 1; k <= 30; ++k) {
        // Records 7, 14, 21 and 28 are blank, and the codes fall from C99 to C70, so file order is
        // the reverse of code order.
        cust1 += k % 7 == 0 ? record("", "")
                            : record("C" + std::to_string(100 - k), "NAME " + std::to_string(k));
    }
    Files files;
    files.contents = {{"DESC.DAT", desc},
                      {"UNIT.DAT", unit},
                      {"PRTC2.DAT", codes},
                      {"MANUAL2.DAT", manual},
                      {"ORDER2", order},
                      {"CUST1", cust1},
                      {"CUST2", record("ZED", "ONLY ONE")}};
    // Now and then a file is missing or short.
    for (auto it = files.contents.begin(); it != files.contents.end();) {
        // Dropping and cutting each have one chance in twelve. CUST1 is kept whatever the draw,
        // and no CUST file is cut, so a customer file that is present always holds whole records.
        int fate = static_cast<int>(random() % 12);
        if (fate == 0 && it->first != "CUST1") {
            // erase gives the next entry, so the loop must not step again.
            it = files.contents.erase(it);
            continue;
        }
        if (fate == 1 && it->first.find("CUST") != 0) it->second.resize(it->second.size() / 3);
        dir.write(it->first, it->second);
        ++it;
    }
    // Added after the loop, so these two are never dropped or cut and check_files can count on
    // them.
    files.contents["SETUP2.DAT"] = testing::standard_setup_text();
    files.contents["INST.DAT"] = dir.read("INST.DAT");
    return files;
}

// Holds the directory to three rules: the setup must load, the value files must not lose values
// they had, and the customer files and INST.DAT must be the same byte for byte. The seed is
// attached to each failure message.
void check_files(const testing::TempDir& dir, const Files& before, unsigned seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    DataDirectory data(dir.path());
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        std::string name = entry.path().filename().string();
        EXPECT_EQ(name.find(".tmp"), std::string::npos) << "temporary file left: " << name;
    }
    SetupRecord setup;
    EXPECT_NO_THROW(load_setup(setup, data)) << "SETUP2.DAT no longer reads whole";
    auto complete = [&](const char* name, int values, bool numbers) {
        if (!dir.exists(name)) return;
        auto it = before.contents.find(name);
        bool was_complete = it != before.contents.end();
        // A file counts as complete only if all its values can be read from the starting text:
        // UNIT.DAT cut to a third holds fewer than 17, so it is excused below.
        if (was_complete) {
            ValueReader original(it->second);
            try {
                for (int i = 0; i < values; ++i)
                    numbers ? original.read_number() : (original.read_value(), 0.0);
            } catch (const BasicError&) {
                was_complete = false;
            }
        }
        if (!was_complete) return;  // a short file may stay short
        ValueReader reader = ValueReader::open(data, name);
        try {
            for (int i = 0; i < values; ++i)
                numbers ? reader.read_number() : (reader.read_value(), 0.0);
        } catch (const BasicError& e) {
            ADD_FAILURE() << name << " no longer holds " << values << " values";
        }
    };
    complete("DESC.DAT", 17, false);
    complete("UNIT.DAT", 17, false);
    complete("PRTC2.DAT", 18, true);
    for (const char* name : {"CUST1", "CUST2", "CUST3", "CUST4", "CUST5", "INST.DAT"}) {
        auto it = before.contents.find(name);
        if (it == before.contents.end()) {
            // A file absent at the start may exist now, but only with no bytes in it; CUST3 to
            // CUST5 always come this way.
            if (dir.exists(name)) {
                EXPECT_EQ(std::filesystem::file_size(dir.path() / name), 0u) << name;
            }
            continue;
        }
        EXPECT_EQ(dir.read(name), it->second) << name << " changed";
    }
}

// An unset or empty variable gives the fallback.
std::size_t env_number(const char* name, std::size_t fallback) {
    const char* v = std::getenv(name);
    return v && *v ? static_cast<std::size_t>(std::strtoull(v, nullptr, 10)) : fallback;
}

TEST(Soak, RandomKeysNeverCrashHangOrDamageAFile) {
    unsigned first_seed = static_cast<unsigned>(env_number("QUIRVA_SOAK_SEED", 20261220));
    std::size_t runs = env_number("QUIRVA_SOAK_RUNS", 120);
    std::size_t keys_per_run = env_number("QUIRVA_SOAK_KEYS", 3000);
    std::size_t total_keys = 0;
    for (std::size_t run = 0; run < runs; ++run) {
        unsigned seed = first_seed + static_cast<unsigned>(run);
        std::mt19937 random(seed);
        testing::TempDir dir;
        // Files are drawn first, then keys, then port failures while the program works; changing
        // this order or the number of draws changes what a known seed reproduces.
        Files before = write_data(dir, random);
        // Runs 0, 3, 6 and so on have a printer that never fails; the others fail about one byte
        // in 500.
        FlakyPort port(random, run % 3 == 0 ? 0.0 : 0.002);
        ScriptedKeys keys(random_keys(random, keys_per_run));
        FixedClock clock("02-14-1991");
        RecordingLauncher launcher;
        Screen screen;
        std::size_t restarts = 0;
        // Screen, keys and port live on across restarts and only the program is new, so when it
        // ends early the next one goes on with the remaining keys.
        while (keys.remaining() > 0 && restarts < 10000) {
            Program program(
                Services{screen, keys, port, DataDirectory(dir.path()), clock, launcher});
            std::size_t before_keys = keys.remaining();
            try {
                run_program(program);
            } catch (const EndOfInput&) {
                // Running out of keys in the middle of the work is a normal end, not a failure.
                break;
            }
            ++restarts;
            // A run that ended without taking a key would repeat for ever.
            if (keys.remaining() == before_keys) {
                // The loop condition and the unchanged count mean that at least one key is left to
                // take here.
                keys.wait_key();
            }
        }
        total_keys += keys.taken();
        check_files(dir, before, seed);
        if (HasFailure()) {
            // The seed is the first seed plus the run's number, so run 7 from 20261220 is repeated
            // alone with 20261227.
            ADD_FAILURE() << "reproduce with QUIRVA_SOAK_SEED=" << seed << " QUIRVA_SOAK_RUNS=1"
                          << " QUIRVA_SOAK_KEYS=" << keys_per_run;
            return;
        }
    }
    std::printf("soaked %zu keys in %zu runs\n", total_keys, runs);
}

}  // namespace
}  // namespace quirva
