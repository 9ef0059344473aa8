#pragma once
// The journal as --check sees it, and its mending by --check --repair. A journal that
// cannot be used stops every print, so --check names what is wrong with it:
//   damaged: the file is cut short or its pages no longer agree (SQLite's own check), or it
//            is no database at all;
//   foreign: a database of some other program, or a journal version this program does not
//            know (a newer one, or one below zero), which is left as it is;
//   a commit that a crash cut short (JOURNAL.DB-journal beside it), which the next program
//            to write the journal rolls back.
// The repair moves a damaged journal aside under a dated name (with the files SQLite keeps
// beside it), makes a new one, and copies into it every entry that can still be read, with
// its lines, kept copy, reprints and payments. A foreign file is never moved or changed.
#include <string>
#include <vector>

#include "platform/path.hpp"

namespace quirva {

struct JournalCheck {
    enum class State { absent, sound, unfinished_commit, damaged, foreign };
    State state = State::absent;
    std::string problem;             // for every state but absent and sound
    std::vector<std::string> notes;  // remarks only (a write-ahead log beside it)
};

// Reads the journal of `dir` without changing it.
JournalCheck check_journal(const Path& dir);

// With the directory lock held: mends the journal of `dir` as above; `stamp` (the local
// time "YYYY-MM-DD HH:MM:SS") dates the name a damaged journal is moved to. What was done,
// a line each; nothing for a sound or absent journal. Raises BasicError when the new
// journal cannot be written.
std::vector<std::string> repair_journal(const Path& dir, const std::string& stamp);

}  // namespace quirva
