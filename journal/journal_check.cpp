/*
 * Tells whether the journal database in a data directory can be used, and rebuilds it when it is
 * damaged. The check looks at the file's kind and at the files beside it before it opens anything,
 * because opening alone can change a journal. The repair starts from that check and acts on two of
 * its states only: it lets SQLite finish a cut-short rollback, and it replaces a damaged journal.
 * For the latter it moves the old file aside, creates a new journal, attaches a copy of the old
 * one as "old" and carries over, entry by entry, what can be read.
 */
#include "journal/journal_check.hpp"

#include <set>

#include "basic/sha256.hpp"
#include "journal/journal_store.hpp"
#include "journal/money_owed.hpp"
#include "platform/database/database.hpp"
#include "platform/error.hpp"
#include "platform/files.hpp"

namespace quirva {

namespace {

// The files SQLite keeps beside a database.
const char* const side_files[] = {"-journal", "-wal", "-shm"};

// Whatever stands under the name counts, a directory included, so a name that is not present is
// free to use.
bool present(const DataDirectory& dir, const std::string& name) {
    return dir.link_status(name).kind != FileStatus::Kind::missing;
}

// An empty file beside the journal holds no commits, so it counts as none.
bool non_empty(const DataDirectory& dir, const std::string& name) {
    FileStatus s = dir.link_status(name);
    return s.kind == FileStatus::Kind::regular && s.size > 0;
}

// The check proper: the file opened, its version read, SQLite's quick check run.
JournalCheck read_journal(const Path& dir) {
    JournalCheck c;
    // Returning here keeps a check from opening, and perhaps creating, a journal that is not
    // there.
    if (!present(DataDirectory(dir), journal_file_name)) return c;
    c.state = JournalCheck::State::sound;
    Database db(dir, journal_file_name);
    try {
        db.open(false);
        int version = db.user_version();
        long objects = db.schema_objects();
        // The version is judged before the quick check, so that a newer journal is called foreign
        // and not damaged. That matters because repair_journal moves damaged files aside and
        // leaves foreign ones alone.
        if (version < 0 || version > journal_schema_version) {
            c.state = JournalCheck::State::foreign;
            c.problem = "journal version " + std::to_string(version) +
                        (version < 0 ? ", which no version of the program writes"
                                     : ", written by a newer version of the program (this one "
                                       "knows " +
                                           std::to_string(journal_schema_version) + ")") +
                        "; it is left as it is";
            return c;
        }
        // Version 0 is what SQLite reports for a database that never set one. With tables in it
        // the file belongs to something else; with none it is just an empty database and goes on
        // to the quick check.
        if (version == 0 && objects > 0) {
            c.state = JournalCheck::State::foreign;
            c.problem = "a database of some other program, not a journal; it is left as it is";
            return c;
        }
        // The quick check gives the single row "ok", or one row for each problem. The first is
        // quoted and the rest are counted, so three rows end in "(and 2 more)".
        Statement check(db, "PRAGMA quick_check");
        std::string first;
        int more = 0;
        while (check.step()) {
            if (first.empty()) {
                first = check.text(0);
            } else {
                ++more;
            }
        }
        if (first != "ok") {
            c.state = JournalCheck::State::damaged;
            c.problem = "damaged: " + first +
                        (more > 0 ? " (and " + std::to_string(more) + " more)" : "") +
                        "; mend it with: quirva --check --repair " + dir.string();
        }
    } catch (const BasicError& e) {
        c.state = JournalCheck::State::damaged;
        // A file that may not be read says nothing about its content, so it must not reach the
        // repair as damaged.
        if (e.number == error_number::permission_denied) {
            c.state = JournalCheck::State::foreign;
            c.problem = "cannot be read (error 70): " + e.detail;
            return c;
        }
        c.problem = "damaged (error " + std::to_string(e.number) + ": " + e.detail +
                    "); mend it with: quirva --check --repair " + dir.string();
    }
    return c;
}

// The names go into the SQL text as they are, so pass fixed names only, never outside data. Column
// 1 of each table_info row is the column's name.
std::vector<std::string> columns_of(Database& db, const std::string& schema,
                                    const std::string& table) {
    std::vector<std::string> out;
    Statement s(db, "PRAGMA " + schema + ".table_info(" + table + ")");
    while (s.step()) out.push_back(s.text(1));
    return out;
}

// "a, b, c": the columns of `table` that the old file and the new one both have.
std::string shared_columns(Database& db, const std::string& table) {
    std::vector<std::string> mine = columns_of(db, "main", table);
    std::set<std::string> theirs;
    try {
        for (auto& c : columns_of(db, "old", table)) theirs.insert(c);
    } catch (const BasicError&) {
        // An empty list means that nothing of this table can be copied; readable and copy_rows
        // both accept it.
        return {};
    }
    std::string out;
    for (const auto& c : mine) {
        // A column that only the new journal has is left out of the copy and gets its default
        // there; fill_what_version_1_lacked later supplies some of these.
        if (!theirs.count(c)) continue;
        if (!out.empty()) out += ", ";
        out += c;
    }
    return out;
}

// Whether the rows of `table` whose `key` is `id` can be read whole from the old file
// (every column, the overflow pages of a kept copy included). A damaged page fails the
// read; reading first keeps such failures out of the new journal's transaction.
bool readable(Database& db, const std::string& table, const std::string& columns,
              const std::string& key, std::int64_t id) {
    // With no shared columns there is nothing to read that could fail, and copy_rows will copy
    // nothing.
    if (columns.empty()) return true;
    int count = 1;
    // Counts the columns by their commas: "id, a, b" has two, which makes three.
    for (char c : columns) count += c == ',';
    try {
        Statement s(db, "SELECT " + columns + " FROM old." + table + " WHERE " + key + " = ?");
        s.bind(1, id);
        while (s.step()) {
            for (int i = 0; i < count; ++i) s.text(i);
        }
        return true;
    } catch (const BasicError&) {
        return false;
    }
}

// The rows copied.
long copy_rows(Database& db, const std::string& table, const std::string& columns,
               const std::string& key, std::int64_t id) {
    if (columns.empty()) return 0;
    // OR IGNORE skips a row that clashes with a unique key already in the new journal, where a
    // plain INSERT would fail and end the whole copy. Such a row is missing from the count
    // returned.
    Statement s(db, "INSERT OR IGNORE INTO main." + table + " (" + columns + ") SELECT " + columns +
                        " FROM old." + table + " WHERE " + key + " = ?");
    s.bind(1, id);
    s.run();
    // changes() tells of the latest insert on this connection, so no other write may come between
    // the two.
    Statement changed(db, "SELECT changes()");
    return changed.step() ? static_cast<long>(changed.integer(0)) : 0;
}

// The dates and checksums a journal of version 1 did not keep.
void fill_what_version_1_lacked(Database& db) {
    { fill_document_dates(db, true); }
    // Only copies without a length are picked, so those that came with one keep the length and
    // checksum they had.
    Statement read(db,
                   "SELECT entry_id, bytes FROM printed_copies WHERE copy_length IS NULL AND"
                   " copy_format = 'raw'");
    Statement write(
        db, "UPDATE printed_copies SET copy_length = ?, copy_sha256 = ? WHERE entry_id = ?");
    while (read.step()) {
        std::string bytes = read.text(1);
        write.bind(1, static_cast<std::int64_t>(bytes.size()))
            .bind(2, std::string_view(sha256_hex(bytes)))
            .bind(3, read.integer(0));
        write.run();
    }
}

// "2027-01-02 09:15:00" as "20270102-091500".
std::string name_stamp(const std::string& stamp) {
    // Digits stay, a space becomes a hyphen and everything else is dropped, which leaves nothing
    // in the result that a file name could not hold.
    std::string out;
    for (char c : stamp) {
        if (c >= '0' && c <= '9') out += c;
        if (c == ' ') out += '-';
    }
    return out.empty() ? "0" : out;
}

}  // namespace

JournalCheck check_journal(const Path& dir) {
    DataDirectory files(dir);
    const std::string name = journal_file_name;
    FileStatus status = files.link_status(name);
    // Something that is not a regular file is reported by its kind and never opened.
    if (status.kind == FileStatus::Kind::other) {
        return {
            JournalCheck::State::foreign, status.what + ", not a journal; it is left as it is", {}};
    }
    // Reading a journal beside a hot rollback journal would roll that back: say so and
    // leave both as they are.
    if (non_empty(files, name + "-journal")) {
        return {JournalCheck::State::unfinished_commit,
                "a commit that a crash cut short is in " + name +
                    "-journal beside it; the next print rolls it back, or: quirva --check "
                    "--repair " +
                    dir.string(),
                {}};
    }
    JournalCheck c = read_journal(dir);
    if (non_empty(files, noted_outcomes_file_name)) {
        c.notes.push_back(std::string(noted_outcomes_file_name) +
                          " holds how prints ended that the journal could not note then; the "
                          "next start of the program writes them");
    }
    // Only a sound journal gets this note, as the advice would mean little beside a damaged or
    // foreign one.
    if (c.state == JournalCheck::State::sound && non_empty(files, name + "-wal")) {
        c.notes.push_back(name + "-wal beside it holds its latest commits: keep the two together");
    }
    return c;
}

// Returns one line for each thing done, so an empty list means that nothing was changed. The stamp
// only serves to name the file moved aside.
std::vector<std::string> repair_journal(const Path& dir, const std::string& stamp) {
    std::vector<std::string> done;
    JournalCheck c = check_journal(dir);
    DataDirectory files(dir);
    const std::string name = journal_file_name;
    if (c.state == JournalCheck::State::unfinished_commit) {
        // SQLite rolls the cut-short commit back when the journal is next read.
        Database db(dir, journal_file_name);
        db.open(false);
        db.user_version();
        db.close();
        done.push_back(name + ": rolled back a commit that a crash cut short");
        // The rolled-back journal may still prove damaged, so it is checked afresh and can go on
        // to the rebuild below.
        c = check_journal(dir);
    }
    if (c.state != JournalCheck::State::damaged) return done;

    // Aside under a dated name, with the files SQLite keeps beside it.
    std::string aside = "JOURNAL-DAMAGED-" + name_stamp(stamp) + ".DB";
    // A second repair with the same stamp gets "-2", the next "-3", so no earlier damaged journal
    // is overwritten.
    for (int n = 2; present(files, aside); ++n) {
        aside = "JOURNAL-DAMAGED-" + name_stamp(stamp) + "-" + std::to_string(n) + ".DB";
    }
    files.rename(name, aside);
    // These must leave the old name too: SQLite finds them by name and could apply them to the new
    // journal.
    for (const char* side : side_files) {
        if (present(files, name + side)) files.rename(name + side, aside + side);
    }

    // A new journal, and every entry of the old one that can still be read. SQLite reads a
    // copy of the damaged file, so that the file moved aside stays exactly as it was.
    const std::string reading = aside + ".reading";
    bool copied = true;
    try {
        files.copy(aside, reading);
    } catch (const BasicError&) {
        copied = false;
    }
    // Removes the working copy on every way out, exceptions included. It is declared before db, so
    // it is destroyed after it, when the connection no longer needs the file. Errors are swallowed
    // because a destructor must not throw.
    struct Removed {
        const DataDirectory& files;
        std::string name;
        ~Removed() {
            try {
                files.remove(name);
                files.remove(name + "-journal");
            } catch (const BasicError&) {
            }
        }
    } removed{files, reading};
    JournalStore(dir).create();
    Database db(dir, journal_file_name);
    db.open(false);
    long kept = 0, lost = 0;
    db.read_past_damaged_schema();
    // Captures by reference, so the counts are those at the moment of the call; the early return
    // below reports 0 entries.
    auto report = [&] {
        std::string line = std::string(journal_file_name) + ": damaged; moved aside as " + aside +
                           "; a new journal holds the " + std::to_string(kept) +
                           (kept == 1 ? " entry" : " entries") + " that could still be read";
        if (lost > 0) line += " (" + std::to_string(lost) + " could not)";
        done.push_back(line);
        return done;
    };
    bool attached = copied;
    if (attached) {
        try {
            Statement attach(db, "ATTACH DATABASE ? AS old");
            attach.bind(1, std::string_view((dir / reading).string()));
            attach.run();
        } catch (const BasicError&) {
            attached = false;
        }
    }
    // The damaged file is already aside and the new journal exists, so the repair ends here with
    // an empty journal.
    if (!attached) return report();
    std::vector<std::int64_t> ids;
    try {
        Statement s(db, "SELECT id FROM old.entries ORDER BY id");
        while (s.step()) ids.push_back(s.integer(0));
    } catch (const BasicError&) {
        // The table cannot be read on from here: the entries after it are looked for one by
        // one, until a long run of them is not found.
        std::int64_t id = ids.empty() ? 0 : ids.back();
        // The search goes on from the last id read, or from 1 if there was none. Each find resets
        // the count, so a gap of 1999 ids is bridged and one of 2000 ends the search. An id whose
        // read fails counts as a miss too.
        for (int misses = 0; misses < 2000;) {
            ++id;
            try {
                Statement probe(db, "SELECT id FROM old.entries WHERE id = ?");
                probe.bind(1, id);
                if (probe.step()) {
                    ids.push_back(id);
                    misses = 0;
                    continue;
                }
            } catch (const BasicError&) {
            }
            ++misses;
        }
    }
    // One entry that can be read, with a flag for each of its parts that can be read as well. All
    // are settled before the transaction starts.
    struct Parts {
        std::int64_t id;
        bool lines, copy, reprints, payments;
    };
    const std::string entry_columns = shared_columns(db, "entries");
    const std::string line_columns = shared_columns(db, "lines");
    const std::string copy_columns = shared_columns(db, "printed_copies");
    const std::string reprint_columns = shared_columns(db, "reprints");
    const std::string payment_columns = shared_columns(db, "payments");
    std::vector<Parts> found;
    for (std::int64_t id : ids) {
        if (!readable(db, "entries", entry_columns, "id", id)) {
            ++lost;
            continue;
        }
        // A part that cannot be read is left out; the entry stays (a reprint of a missing
        // copy is refused, naming the entry).
        found.push_back({id, readable(db, "lines", line_columns, "entry_id", id),
                         readable(db, "printed_copies", copy_columns, "entry_id", id),
                         readable(db, "reprints", reprint_columns, "entry_id", id),
                         readable(db, "payments", payment_columns, "entry_id", id)});
    }
    {
        // One transaction holds the copied rows and the values filled in after them, so the new
        // journal gets them all together or not at all.
        Transaction t(db);
        for (const Parts& f : found) {
            // The entry goes in before the rows that refer to it. If it was not inserted, its
            // parts are skipped, so none is left without an entry, and it counts as lost.
            if (copy_rows(db, "entries", entry_columns, "id", f.id) == 0) {
                ++lost;
                continue;
            }
            ++kept;
            if (f.lines) copy_rows(db, "lines", line_columns, "entry_id", f.id);
            if (f.copy) copy_rows(db, "printed_copies", copy_columns, "entry_id", f.id);
            if (f.reprints) copy_rows(db, "reprints", reprint_columns, "entry_id", f.id);
            if (f.payments) copy_rows(db, "payments", payment_columns, "entry_id", f.id);
        }
        // These work on rows already in the new journal, so they have to follow the copying.
        fill_what_version_1_lacked(db);
        fill_money_owed(db);
        t.commit();
    }
    // SQLite does not detach a database in the middle of a transaction, so this waits for the
    // commit.
    db.exec("DETACH DATABASE old");
    return report();
}

}  // namespace quirva
