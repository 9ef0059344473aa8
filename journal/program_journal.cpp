/*
 * Keeps one journal store inside the program, shared by the start-up and end-of-series writes of
 * noted outcomes, both of which swallow a BasicError.
 */
#include "journal/program_journal.hpp"

#include "platform/error.hpp"
#include "platform/files.hpp"

namespace quirva {

JournalStore& journal_of(Program& program) {
    if (!program.journal_store) {
        program.journal_store = {new JournalStore(program.dir.dir()),
                                 [](JournalStore* store) { delete store; }};
        program.journal_store->use_write_ahead();
    }
    return *program.journal_store;
}

void note_outcomes_of_last_run(Program& program) {
    // Without this file the journal is not even opened at start-up.
    if (program.dir.link_status(noted_outcomes_file_name).kind == FileStatus::Kind::missing) return;
    try {
        journal_of(program).note_outcomes_of_last_run();
    } catch (const BasicError&) {
    }
}

void write_noted_outcomes(Program& program) noexcept {
    // Tests the pointer itself, since journal_of would create a store just to find nothing noted.
    if (!program.journal_store || !program.journal_store->has_noted_outcomes()) return;
    try {
        program.journal_store->write_noted_outcomes();
    } catch (const BasicError&) {
    }
}

}  // namespace quirva
