#include "platform/database/database.hpp"

#include <linux/magic.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "platform/error.hpp"
#include "platform/files.hpp"

namespace quirva {

namespace {

// The commit failure injected by a test: the file it hits, how many commits pass first.
struct InjectedFailure {
    std::string file_name;
    int commits_left = 0;
    int error = 0;
    bool fired = false;
};
InjectedFailure injected;

int injected_commit_hook(void* file_name) {
    if (injected.file_name.empty() || injected.file_name != *static_cast<std::string*>(file_name)) {
        return 0;
    }
    if (injected.commits_left > 0) {
        --injected.commits_left;
        return 0;
    }
    injected.fired = true;
    return 1;  // the commit becomes a rollback
}

// The program's error number for a failed SQLite call, from the result code and, for
// input/output failures, the system's own reason.
int error_number_for(sqlite3* db, int code) {
    int err = db ? sqlite3_system_errno(db) : 0;
    if (code == SQLITE_CONSTRAINT_COMMITHOOK && injected.fired) {
        code = injected.error;
        err = 0;
    }
    switch (code & 0xff) {
        case SQLITE_FULL:
            return error_number::disk_full;
        case SQLITE_READONLY:
        case SQLITE_PERM:
        case SQLITE_AUTH:
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            return error_number::permission_denied;
        case SQLITE_NOTADB:
        case SQLITE_CORRUPT:
        case SQLITE_FORMAT:
            return unusable_database_error;
        case SQLITE_CANTOPEN:
        case SQLITE_IOERR:
            if (err == ENOSPC || err == EDQUOT || err == EFBIG) return error_number::disk_full;
            if (err == EACCES || err == EPERM || err == EROFS) {
                return error_number::permission_denied;
            }
            if (err == ENXIO || err == ENODEV || err == ENOMEDIUM) {
                return error_number::disk_not_ready;
            }
            if (err == ENOENT || err == ENOTDIR) return error_number::file_not_found;
            return error_number::device_io_error;
        default:
            return error_number::device_io_error;
    }
}

[[noreturn]] void fail_on(sqlite3* db, int code, const std::filesystem::path& path) {
    std::string detail = path.string() + ": ";
    detail += db ? sqlite3_errmsg(db) : sqlite3_errstr(code);
    if (int err = db ? sqlite3_system_errno(db) : 0; err != 0) {
        detail += std::string(" (") + std::strerror(err) + ")";
    }
    throw BasicError{error_number_for(db, code), detail, path.filename().string()};
}

void exec_on(sqlite3* db, const std::filesystem::path& path, const char* sql) {
    int rc = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) fail_on(db, rc, path);
}

bool is_symbolic_link(const std::filesystem::path& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

}  // namespace

Database::Database(DatabaseDirectory dir, std::string_view name)
    : path_(dir.path() / std::string(name)), file_name_(name) {}

Database::~Database() {
    close();
}

bool Database::exists() const {
    struct stat st {};
    return ::lstat(path_.c_str(), &st) == 0;
}

bool Database::open(bool create) {
    if (db_) return true;
    if (!create && !exists()) return false;
    // Never through a link: the database is the directory's own file, like every other.
    auto refuse_a_link = [&] {
        if (is_symbolic_link(path_)) {
            throw BasicError{error_number::permission_denied,
                             path_.string() +
                                 " is a symbolic link, not a database file; it is "
                                 "left as it is",
                             path_.filename().string()};
        }
    };
    refuse_a_link();
    sqlite3* db = nullptr;
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_NOFOLLOW |
                (create ? SQLITE_OPEN_CREATE : 0);
    int rc = sqlite3_open_v2(path_.c_str(), &db, flags, nullptr);
    struct Closer {
        sqlite3*& db;
        ~Closer() {
            if (db) sqlite3_close(db);
        }
    } closer{db};
    if (rc != SQLITE_OK) {
        refuse_a_link();  // one put in its place meanwhile (SQLite's NOFOLLOW refused it)
        // SQLite tries a read-only opening after a failed creation, and reports the reason of
        // that one (the file is missing); the directory tells why the file could not be made.
        if (create && !exists() && ::access(path_.parent_path().c_str(), W_OK) != 0) {
            int err = errno;
            throw BasicError{error_number_for_errno(err),
                             path_.string() + ": cannot be created (" + std::strerror(err) + ")",
                             path_.filename().string()};
        }
        fail_on(db, rc, path_);
    }
    sqlite3_extended_result_codes(db, 1);
    // A database may come from anywhere (a copied directory): its schema is not trusted to
    // run functions of its own, and nothing may write to it behind SQLite's back.
    sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    write_ahead_ = false;
    if (write_ahead_wanted_ && local_file_system(path_.parent_path())) {
        // Into the write-ahead log only when no other program has the file open (a reader
        // in the middle of a long listing keeps it a rollback journal for this run).
        sqlite3_busy_timeout(db, 0);
        sqlite3_stmt* mode = nullptr;
        if (sqlite3_prepare_v2(db, "PRAGMA journal_mode=WAL", -1, &mode, nullptr) == SQLITE_OK &&
            sqlite3_step(mode) == SQLITE_ROW) {
            const auto* text = sqlite3_column_text(mode, 0);
            write_ahead_ = text && std::string_view(reinterpret_cast<const char*>(text)) == "wal";
        }
        sqlite3_finalize(mode);
    }
    sqlite3_busy_timeout(db, 2000);
    // A full sync at every commit. The rollback journal that a new file gets serves a data
    // directory on a network share or a FAT stick, where a write-ahead log cannot be
    // relied on; a file left in write-ahead mode by a program that died is read as it is.
    exec_on(db, path_, "PRAGMA synchronous=FULL");
    exec_on(db, path_, "PRAGMA foreign_keys=ON");
    sqlite3_commit_hook(db, injected_commit_hook, &file_name_);
    db_ = std::exchange(db, nullptr);
    return true;
}

void Database::backup_to(const std::filesystem::path& to) {
    struct stat st {};
    if (::lstat(to.c_str(), &st) == 0) {
        throw BasicError{error_number::permission_denied,
                         to.string() + " already exists; it is left as it is",
                         to.filename().string()};
    }
    sqlite3* copy = nullptr;
    int rc = sqlite3_open_v2(
        to.c_str(), &copy,
        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_NOFOLLOW,
        nullptr);
    bool done = false;
    struct Closer {
        sqlite3*& db;
        const std::filesystem::path& path;
        bool& done;
        ~Closer() {
            sqlite3_close(db);
            if (!done) ::unlink(path.c_str());
        }
    } closer{copy, to, done};
    if (rc != SQLITE_OK) fail_on(copy, rc, to);
    exec_on(copy, to, "PRAGMA synchronous=FULL");
    sqlite3_backup* backup = sqlite3_backup_init(copy, "main", db_, "main");
    if (!backup) fail_on(copy, sqlite3_errcode(copy), to);
    // The whole file in one step; a writer holding the journal for a moment is waited for.
    for (int tries = 0;; ++tries) {
        rc = sqlite3_backup_step(backup, -1);
        if ((rc == SQLITE_BUSY || rc == SQLITE_LOCKED) && tries < 100) {
            sqlite3_sleep(50);
            continue;
        }
        break;
    }
    int finished = sqlite3_backup_finish(backup);
    if (rc != SQLITE_DONE) fail_on(copy, rc, to);
    if (finished != SQLITE_OK) fail_on(copy, finished, to);
    rc = sqlite3_close(copy);
    copy = nullptr;
    if (rc != SQLITE_OK) fail_on(nullptr, rc, to);
    done = true;
}

void Database::close() {
    if (db_ && write_ahead_) {
        // Back to a rollback journal, so that the file at rest is one file that any SQLite
        // opens, on any medium. When another program has it open, the log stays for now.
        sqlite3_busy_timeout(db_, 0);
        sqlite3_exec(db_, "PRAGMA journal_mode=DELETE", nullptr, nullptr, nullptr);
    }
    write_ahead_ = false;
    sqlite3_close(std::exchange(db_, nullptr));
}

void Database::read_past_damaged_schema() {
    sqlite3_db_config(db_, SQLITE_DBCONFIG_DEFENSIVE, 0, nullptr);
    exec("PRAGMA writable_schema=ON");
}

bool local_file_system(const std::filesystem::path& dir) {
    struct statfs fs {};
    if (::statfs(dir.empty() ? "." : dir.c_str(), &fs) != 0) return false;
    switch (static_cast<unsigned long>(fs.f_type)) {
        case EXT4_SUPER_MAGIC:  // ext2, ext3 and ext4 alike
        case XFS_SUPER_MAGIC:
        case BTRFS_SUPER_MAGIC:
        case TMPFS_MAGIC:
        case F2FS_SUPER_MAGIC:
        case OVERLAYFS_SUPER_MAGIC:
        case 0x2fc12fc1UL:  // ZFS
            return true;
        default:
            return false;
    }
}

void inject_commit_failure(std::string file_name, int commits_left, int error) {
    injected = {std::move(file_name), commits_left, error, false};
}

void Database::exec(const std::string& sql) {
    exec_on(db_, path_, sql.c_str());
}

int Database::user_version() {
    Statement s(*this, "PRAGMA user_version");
    return s.step() ? s.whole(0) : 0;
}

void Database::set_user_version(int version) {
    exec("PRAGMA user_version=" + std::to_string(version));
}

long Database::schema_objects() {
    Statement s(*this, "SELECT count(*) FROM sqlite_schema");
    return s.step() ? static_cast<long>(s.integer(0)) : 0;
}

std::int64_t Database::last_insert_id() const {
    return sqlite3_last_insert_rowid(db_);
}

void Database::fail(int code) const {
    fail_on(db_, code, path_);
}

void Database::unusable(const std::string& why) const {
    throw BasicError{unusable_database_error, path_.string() + why, path_.filename().string()};
}

Statement::Statement(Database& db, const std::string& sql) : db_(db) {
    int rc =
        sqlite3_prepare_v2(db.handle(), sql.c_str(), static_cast<int>(sql.size()), &stmt_, nullptr);
    if (rc != SQLITE_OK) db_.fail(rc);
}

Statement::~Statement() {
    sqlite3_finalize(stmt_);
}

void Statement::check(int rc) {
    if (rc != SQLITE_OK) db_.fail(rc);
}

Statement& Statement::bind(int i, std::string_view text) {
    check(
        sqlite3_bind_text(stmt_, i, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT));
    return *this;
}

Statement& Statement::bind_blob(int i, std::string_view bytes) {
    check(sqlite3_bind_blob(stmt_, i, bytes.data(), static_cast<int>(bytes.size()),
                            SQLITE_TRANSIENT));
    return *this;
}

Statement& Statement::bind(int i, std::int64_t value) {
    check(sqlite3_bind_int64(stmt_, i, value));
    return *this;
}

Statement& Statement::bind(int i, double value) {
    check(sqlite3_bind_double(stmt_, i, value));
    return *this;
}

Statement& Statement::bind(int i, std::optional<long> value) {
    check(value ? sqlite3_bind_int64(stmt_, i, *value) : sqlite3_bind_null(stmt_, i));
    return *this;
}

Statement& Statement::bind_optional(int i, const std::optional<std::string>& text) {
    return text ? bind(i, std::string_view(*text)) : bind_null(i);
}

Statement& Statement::bind_null(int i) {
    check(sqlite3_bind_null(stmt_, i));
    return *this;
}

bool Statement::step() {
    int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc != SQLITE_DONE) db_.fail(rc);
    sqlite3_reset(stmt_);
    return false;
}

void Statement::run() {
    while (step()) {
    }
}

std::string Statement::text(int i) const {
    const auto* p = sqlite3_column_blob(stmt_, i);
    int n = sqlite3_column_bytes(stmt_, i);
    return p ? std::string(static_cast<const char*>(p), static_cast<std::size_t>(n))
             : std::string();
}

std::optional<std::string> Statement::optional_text(int i) const {
    if (is_null(i)) return std::nullopt;
    return text(i);
}

std::int64_t Statement::integer(int i) const {
    return sqlite3_column_int64(stmt_, i);
}

int Statement::whole(int i) const {
    return sqlite3_column_int(stmt_, i);
}

double Statement::real(int i) const {
    return sqlite3_column_double(stmt_, i);
}

bool Statement::is_null(int i) const {
    return sqlite3_column_type(stmt_, i) == SQLITE_NULL;
}

Transaction::Transaction(Database& db) : db_(db) {
    check_before_durable_write();
    db_.exec("BEGIN IMMEDIATE");
}

Transaction::~Transaction() {
    if (!done_) sqlite3_exec(db_.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
}

void Transaction::commit() {
    db_.exec("COMMIT");
    done_ = true;
}

}  // namespace quirva
