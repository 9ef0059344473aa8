#pragma once
// The journal of the program's data directory, made at its first use.
#include "core/program.hpp"
#include "journal/journal_store.hpp"

namespace quirva {

// The program holds the directory's lock for its whole run: its journal commits to a
// write-ahead log where the file system allows (see JournalStore's commit rule).
JournalStore& journal_of(Program& program);

// At start-up: the outcomes of prints a last run could not note are written now. A journal
// that cannot be written now leaves them for the next start.
void note_outcomes_of_last_run(Program& program);

// The end of a series: the last document's outcome, left for a next entry, is written now.
// A journal that cannot be written keeps it noted (see JournalStore).
void write_noted_outcomes(Program& program) noexcept;

}  // namespace quirva
