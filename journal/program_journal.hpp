#pragma once
// The journal of the program's data directory, made at its first use.
#include "core/program.hpp"
#include "journal/journal_store.hpp"

namespace quirva {

JournalStore& journal_of(Program& program);

}  // namespace quirva
