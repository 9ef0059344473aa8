/*
 * Copies a data directory into a new or empty one and reports the result, returning 0 on success
 * and 1 on a refusal or a reported failure. Cheap checks of both places come first, then the lock
 * on the source, and only then is the destination created. The journal is copied by its own store
 * and the remaining files by a plain directory copy, both under the same lock.
 */
#include "app/backup_command.hpp"

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "journal/journal_store.hpp"
#include "platform/directory_lock.hpp"
#include "platform/error.hpp"
#include "platform/files.hpp"

namespace quirva {

int backup_command(const Path& dir, const Path& dest, std::ostream& out, std::ostream& err) {
    if (!directory_exists(dir)) {
        err << "quirva: " << dir.string() << " is not a directory; nothing was copied.\n";
        return 1;
    }
    PlaceState place = place_state(dest);
    if (place == PlaceState::taken) {
        err << "quirva: " << dest.string()
            << " exists and is not an empty directory; a backup goes into a new or empty "
               "directory. Nothing was copied.\n";
        return 1;
    }
    // A destination within the source would itself be among the contents being copied.
    if (lies_inside(dest, dir)) {
        err << "quirva: " << dest.string() << " lies inside the data directory " << dir.string()
            << "; a backup goes elsewhere. Nothing was copied.\n";
        return 1;
    }
    // Declared outside the try block so that the lock lasts until the function returns, covering
    // both copies and any cleanup. It is taken before the destination is made, so a directory in
    // use leaves no new one behind.
    std::unique_ptr<DirectoryLock> lock;
    try {
        lock = lock_for_writing(DataDirectory(dir));
    } catch (const DirectoryInUse& e) {
        err << "quirva: " << e.message() << "; nothing was copied.\n" << e.advice() << "\n";
        return 1;
    }
    // Remembers whether this run creates the destination; the cleanup after a failure is told so.
    bool made = place == PlaceState::missing;
    try {
        if (made) make_directories(dest);
    } catch (const BasicError& e) {
        err << "quirva: cannot create " << dest.string() << ": error " << e.number << " "
            << e.detail << "; nothing was copied.\n";
        return 1;
    }
    try {
        JournalStore journal(dir);
        long documents = 0;
        bool with_journal = false;
        if (journal.exists()) {
            with_journal = journal.backup_to(dest / journal_file_name);
            documents = journal.count();
        }
        // The journal's own temporary files go with neither copy: the backup is whole.
        std::string db = journal_file_name;
        // The journal's database is left out because backup_to has already written it; a plain
        // copy would put a second one over it. The lock file belongs to the running process, not
        // to the data.
        std::vector<std::string> not_copied = copy_directory_contents(
            dir, dest, {db, db + "-journal", db + "-wal", db + "-shm", lock_file_name});
        // Counted in the destination after both copies, so the journal is included in the number.
        long files = count_files(dest);
        // Skipped entries are named but do not make the backup fail; the result is still 0.
        for (const auto& name : not_copied) {
            out << "not copied: " << name << " (a link or special file, not a data file)\n";
        }
        out << "Backed up " << dir.string() << " to " << dest.string() << ": " << files
            << (files == 1 ? " file" : " files");
        if (with_journal) {
            out << ", the journal with " << documents
                << (documents == 1 ? " document" : " documents");
        }
        out << ".\nTo use it, run quirva --dir " << dest.string() << "; quirva --check "
            << dest.string() << " reads it through.\n";
        out.flush();
        return 0;
    } catch (const BasicError& e) {
        // Clearing the destination cannot lose earlier files, as it was missing or empty when
        // checked.
        remove_contents(dest, made);
        err << "quirva: the backup failed: error " << e.number << " " << e.detail
            << "; the partial copy in " << dest.string() << " was removed.\n";
        return 1;
    }
}

}  // namespace quirva
