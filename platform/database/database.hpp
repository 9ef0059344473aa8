#pragma once
// The door to SQLite: a database file opened without following links, prepared statements
// whose values are only ever bound, write transactions, and SQLite's failures raised as
// BasicError with the program's error numbers (61 disk full, 70 permission denied, locked
// or busy, 71 not ready, 57 other input/output failures, 54 not a usable database). It
// knows nothing of what is kept in a database.
#include <cstdint>
#include "platform/path.hpp"
#include <optional>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace quirva {

// Raised for a database this program cannot use as it is: damaged, written by a newer
// version, or not of this program at all. The file is left untouched.
inline constexpr int unusable_database_error = 54;

// A directory that holds database files, as the layers above hand it on.
class DatabaseDirectory {
public:
    DatabaseDirectory(std::filesystem::path dir) : dir_(std::move(dir)) {}
    DatabaseDirectory(const char* dir) : dir_(dir) {}
    DatabaseDirectory(const std::string& dir) : dir_(dir) {}
    const std::filesystem::path& path() const { return dir_; }

private:
    std::filesystem::path dir_;
};

class Statement;

class Database {
public:
    Database(DatabaseDirectory dir, std::string_view name);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // The file's whole name, for messages.
    std::string path_text() const { return path_.string(); }
    std::string file_name() const { return path_.filename().string(); }
    // True when anything stands at the file's name (a link included).
    bool exists() const;
    bool is_open() const { return db_ != nullptr; }
    // Opens the file when it exists (or, with `create`, makes it); false when there is
    // none to read. A symbolic link at the name is refused (70), naming the file. Settings:
    // a full sync at every commit, foreign keys, a 2 s wait for a lock; the file keeps the
    // journal mode it has (a new file: a rollback journal), unless write-ahead is asked for.
    bool open(bool create);
    // Closes the file; after a write-ahead run the file is put back to a rollback journal
    // when no other program has it open (else the next one to open it does so).
    void close();
    // For the one program that writes (it holds the directory's lock): commits go to a
    // write-ahead log, one sync each, and readers beside it neither wait nor are waited
    // for. Only where the log's shared memory can be trusted (a local file system); on a
    // network share or an unknown file system the rollback journal stays. Before open().
    void use_write_ahead(bool wanted) { write_ahead_wanted_ = wanted; }
    // For salvaging a damaged database attached to this connection: SQLite reads past a
    // schema it cannot check (its defensive guard lifted). Only for reading that file.
    void read_past_damaged_schema();
    // Whether the open file commits to a write-ahead log.
    bool write_ahead() const { return write_ahead_; }

    void exec(const std::string& sql);
    // A consistent copy of the open database, taken while it may be in use (SQLite's online
    // backup), written to the new file `to`: a file or link already at that name is refused
    // (70) and left as it is. A copy that failed is removed.
    void backup_to(const Path& to);
    // The layout version kept in the database header.
    int user_version();
    void set_user_version(int version);
    // How many tables, indexes and views the file holds.
    long schema_objects();
    std::int64_t last_insert_id() const;
    // Raises the failure `code` of a call on this database.
    [[noreturn]] void fail(int code) const;
    // Raises 54 with `why` after the file's name; the file is left as it is.
    [[noreturn]] void unusable(const std::string& why) const;

    sqlite3* handle() const { return db_; }

private:
    std::filesystem::path path_;
    std::string file_name_;
    sqlite3* db_ = nullptr;
    bool write_ahead_wanted_ = false;
    bool write_ahead_ = false;
};

// Whether the file system holding `dir` is one of the local ones whose shared memory and
// locks SQLite's write-ahead log relies on.
bool local_file_system(const std::filesystem::path& dir);

// For tests only: a failure injected into the commits of databases named `file_name`
// (after `commits_left` more commits succeed); `error` is the SQLite result code it fails
// with (SQLITE_FULL, SQLITE_IOERR). Off with an empty name.
void inject_commit_failure(std::string file_name, int commits_left, int error);

// One prepared statement; values are only ever bound, never written into the SQL.
class Statement {
public:
    Statement(Database& db, const std::string& sql);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    Statement& bind(int i, std::string_view text);
    Statement& bind_blob(int i, std::string_view bytes);
    Statement& bind(int i, std::int64_t value);
    Statement& bind(int i, int value) { return bind(i, std::int64_t{value}); }
    Statement& bind(int i, double value);
    Statement& bind(int i, std::optional<long> value);
    Statement& bind_optional(int i, const std::optional<std::string>& text);
    Statement& bind_null(int i);
    // True while there is a row; when done, ready to run again with new values.
    bool step();
    void run();
    std::string text(int i) const;
    std::optional<std::string> optional_text(int i) const;
    std::int64_t integer(int i) const;
    int whole(int i) const;
    double real(int i) const;
    bool is_null(int i) const;

private:
    void check(int rc);
    Database& db_;
    sqlite3_stmt* stmt_ = nullptr;
};

// A write transaction that is rolled back unless committed.
class Transaction {
public:
    explicit Transaction(Database& db);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    void commit();

private:
    Database& db_;
    bool done_ = false;
};

}  // namespace quirva
