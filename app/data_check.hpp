#pragma once
// Reads every data file of a data directory the way the program will and reports each
// problem in plain words. Changes nothing.
#include <ostream>
#include <string>
#include <vector>

#include "platform/clock.hpp"
#include "platform/path.hpp"

namespace quirva {

struct CheckFinding {
    std::string file;
    std::string place;  // "line 3", "record 12", "value 14" or empty
    std::string problem;
    bool note = false;  // a remark only: nothing is wrong
};

std::vector<CheckFinding> check_data_directory(const Path& dir);
std::string describe(const CheckFinding& finding);

// Mends what can be mended without a choice to make, with the directory lock held by the
// caller: a change of several files left half done is finished, temporary files of saves
// that never ended are removed, and a SETUP2.DAT with fewer than 18 values is completed
// with the defaults of a new data directory, dated today by `clock` (the old file kept as
// SETUP2.DAT.BAK). Returns what was done, a line each.
std::vector<std::string> repair_data_directory(const Path& dir, const Clock& clock);

// --check [--repair] DIR: the lock is taken for a repair; what was mended, then each
// finding, a line each, on `out`. Exit status 0 when nothing is wrong (notes only), else 1.
int check_command(const Path& dir, bool repair, const Clock& clock, std::ostream& out,
                  std::ostream& err);
inline int check_command(const Path& dir, bool repair, std::ostream& out, std::ostream& err) {
    return check_command(dir, repair, SystemClock(), out, err);
}

}  // namespace quirva
