#pragma once
// quirva --backup DEST: a copy of the whole data directory that is itself a data directory,
// taken while nothing else changes it.
#include <iosfwd>

#include "platform/path.hpp"

namespace quirva {

// Copies the data directory `dir` into `dest`, a new directory or an empty one: the journal
// through SQLite's online backup (a consistent copy even of a journal being read), every
// other file as it is, while the directory's lock is held so that no program changes a file
// meanwhile. A `dest` that holds anything, or lies inside `dir`, is refused with nothing
// written; a copy that fails is taken away again. Returns the exit status: 0 copied, 1 not.
int backup_command(const Path& dir, const Path& dest, std::ostream& out, std::ostream& err);

}  // namespace quirva
