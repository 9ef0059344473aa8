#include "app/backup_command.hpp"

#include <memory>
#include <ostream>
#include <string>
#include <system_error>
#include <vector>

#include "journal/journal_store.hpp"
#include "platform/directory_lock.hpp"
#include "platform/error.hpp"
#include "platform/files.hpp"

namespace quirva {

namespace {

namespace fs = std::filesystem;

bool is_empty_directory(const fs::path& p) {
    std::error_code ec;
    return fs::is_directory(fs::symlink_status(p, ec)) && fs::is_empty(p, ec) && !ec;
}

// True when `inner` is `outer` or lies inside it (after following links).
bool lies_inside(const fs::path& inner, const fs::path& outer) {
    std::error_code ec;
    fs::path a = fs::weakly_canonical(inner, ec);
    fs::path b = fs::weakly_canonical(outer, ec);
    if (ec) return false;
    auto [end, rest] = std::mismatch(b.begin(), b.end(), a.begin(), a.end());
    return end == b.end();
}

}  // namespace

int backup_command(const fs::path& dir, const fs::path& dest, std::ostream& out,
                   std::ostream& err) {
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) {
        err << "quirva: " << dir.string() << " is not a directory; nothing was copied.\n";
        return 1;
    }
    bool made = false;
    if (fs::symlink_status(dest, ec).type() != fs::file_type::not_found) {
        if (!is_empty_directory(dest)) {
            err << "quirva: " << dest.string()
                << " exists and is not an empty directory; a backup goes into a new or empty "
                   "directory. Nothing was copied.\n";
            return 1;
        }
    }
    if (lies_inside(dest, dir)) {
        err << "quirva: " << dest.string() << " lies inside the data directory " << dir.string()
            << "; a backup goes elsewhere. Nothing was copied.\n";
        return 1;
    }
    std::unique_ptr<DirectoryLock> lock;
    try {
        lock = lock_for_writing(DataDirectory(dir));
    } catch (const DirectoryInUse& e) {
        err << "quirva: " << e.message() << "; nothing was copied.\n" << e.advice() << "\n";
        return 1;
    }
    if (!fs::exists(dest, ec)) {
        if (!fs::create_directory(dest, ec)) {
            err << "quirva: cannot create " << dest.string() << ": " << ec.message()
                << "; nothing was copied.\n";
            return 1;
        }
        made = true;
    }
    auto take_back = [&] {
        std::error_code ignored;
        if (made) {
            fs::remove_all(dest, ignored);
        } else {
            for (const auto& e : fs::directory_iterator(dest, ignored)) {
                fs::remove_all(e.path(), ignored);
            }
        }
    };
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
        std::vector<std::string> not_copied = copy_directory_contents(
            dir, dest, {db, db + "-journal", db + "-wal", db + "-shm", lock_file_name});
        long files = 0;
        for (const auto& e : fs::recursive_directory_iterator(dest)) {
            if (e.is_regular_file()) ++files;
        }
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
        take_back();
        err << "quirva: the backup failed: error " << e.number << " " << e.detail
            << "; the partial copy in " << dest.string() << " was removed.\n";
        return 1;
    }
}

}  // namespace quirva
