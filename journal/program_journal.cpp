#include "journal/program_journal.hpp"

namespace quirva {

JournalStore& journal_of(Program& program) {
    if (!program.journal_store) {
        program.journal_store = {new JournalStore(program.dir.dir()),
                                 [](JournalStore* store) { delete store; }};
    }
    return *program.journal_store;
}

}  // namespace quirva
