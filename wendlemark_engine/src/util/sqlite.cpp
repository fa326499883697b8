/*
 * Wraps SQLite connections and prepared statements in objects that release them on destruction and
 * turn error codes into SqliteError. A Statement points to the Database object that prepared it
 * and reports failures through Database::fail, so that object must stay in place while its
 * statements are in use. A statement is prepared, bound, stepped, read while a row is current, and
 * reset before it is bound again. The require and optional reads check the stored type first,
 * whereas the plain column reads accept SQLite's conversions.
 */
#include "util/sqlite.h"

#include <sqlite3.h>

#include "util/errors.h"

namespace wendlemark::sqlite {

// ---- Database ---------------------------------------------------------------

Database::Database(const std::string& path) {
    // NOMUTEX leaves the connection without a lock of its own, so two threads must not use it at
    // the same time.
    const int rc =
        sqlite3_open_v2(path.c_str(), &db_,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        // A failed open usually still yields a handle that holds the error. Message and code are
        // taken before the close, because they belong to the connection.
        std::string message = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
        const int code = db_ ? sqlite3_extended_errcode(db_) : rc;
        sqlite3_close_v2(db_);
        db_ = nullptr;
        throw SqliteError(code, message + " (" + path + ")");
    }
    sqlite3_extended_result_codes(db_, 1);
    const int brc = sqlite3_busy_timeout(db_, kBusyTimeoutMs);
    if (brc != SQLITE_OK) {
        // The error object is built before the close for the same reason: its text comes from the
        // connection.
        SqliteError error(sqlite3_extended_errcode(db_), sqlite3_errmsg(db_));
        sqlite3_close_v2(db_);
        db_ = nullptr;
        throw error;
    }
}

Database::Database(Database&& other) noexcept : db_(other.db_) {
    other.db_ = nullptr;
}

Database& Database::operator=(Database&& other) noexcept {
    if (this != &other) {
        // The connection held so far is closed first, or its handle would be lost.
        close();
        db_ = other.db_;
        other.db_ = nullptr;
    }
    return *this;
}

Database::~Database() {
    close();
}

void Database::close() {
    if (db_ != nullptr) {
        // With statements still open, close_v2 defers the real close until the last of them is
        // finalized, so a Database may go before its statements.
        sqlite3_close_v2(db_);
        db_ = nullptr;
    }
}

void Database::fail(int code, std::string_view statement) const {
    // Extended codes keep the primary code in their low byte: 517 & 0xff is 5, so a failing call
    // that returned 5 is reported as the more precise 517.
    const int extended = db_ ? sqlite3_extended_errcode(db_) : code;
    const char* message = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(code);
    // sqlite3_extended_errcode reports the most recent failure of the
    // connection; prefer the code the failing call returned when they disagree
    // on the primary code.
    const int reported = (extended & 0xff) == (code & 0xff) ? extended : code;
    throw SqliteError(reported, message ? message : sqlite3_errstr(code), std::string(statement));
}

void Database::exec(std::string_view sql) {
    if (db_ == nullptr)
        throw SqliteError(SQLITE_MISUSE, "database is closed", std::string(sql));
    // sqlite3_exec needs a terminating zero, which a string_view does not promise.
    const std::string text(sql);
    char* error = nullptr;
    // Stops at the first statement that fails; outside a transaction, the effects of the earlier
    // ones stay.
    const int rc = sqlite3_exec(db_, text.c_str(), nullptr, nullptr, &error);
    if (rc != SQLITE_OK) {
        std::string message = error ? error : sqlite3_errstr(rc);
        // SQLite allocated this text, so it is freed here, after the copy and before the throw.
        sqlite3_free(error);
        throw SqliteError(sqlite3_extended_errcode(db_), message, text);
    }
}

std::int64_t Database::lastInsertRowId() const {
    // Kept per connection, not per statement, so read it before another insert runs on the same
    // connection.
    return sqlite3_last_insert_rowid(db_);
}

int Database::changes() const {
    return sqlite3_changes(db_);
}

// ---- Statement --------------------------------------------------------------

Statement::Statement(Database& db, std::string_view sql) : db_(&db), sql_(sql) {
    if (db.handle() == nullptr)
        throw SqliteError(SQLITE_MISUSE, "database is closed", sql_);
    // Compiles only the first statement in the text. Preparing from the member sql_ rather than
    // the argument keeps the text available for later errors.
    const int rc = sqlite3_prepare_v2(db.handle(), sql_.data(), static_cast<int>(sql_.size()),
                                      &stmt_, nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_finalize(stmt_);
        stmt_ = nullptr;
        db.fail(rc, sql_);
    }
}

Statement::Statement(Statement&& other) noexcept
    : db_(other.db_), stmt_(other.stmt_), sql_(std::move(other.sql_)) {
    // Finalizing null does nothing, so the moved-from object can still be destroyed.
    other.stmt_ = nullptr;
}

Statement& Statement::operator=(Statement&& other) noexcept {
    if (this != &other) {
        sqlite3_finalize(stmt_);
        db_ = other.db_;
        stmt_ = other.stmt_;
        sql_ = std::move(other.sql_);
        other.stmt_ = nullptr;
    }
    return *this;
}

Statement::~Statement() {
    sqlite3_finalize(stmt_);
}

void Statement::fail(int code) const {
    db_->fail(code, sql_);
}

void Statement::check(int code) const {
    if (code != SQLITE_OK)
        fail(code);
}

Statement& Statement::bind(int index, std::int64_t value) {
    check(sqlite3_bind_int64(stmt_, index, value));
    return *this;
}

Statement& Statement::bind(int index, double value) {
    check(sqlite3_bind_double(stmt_, index, value));
    return *this;
}

Statement& Statement::bind(int index, std::string_view value) {
    // An empty string_view may have no data pointer, and SQLite binds a null
    // pointer as NULL, not as the empty text.
    const char* data = value.data() != nullptr ? value.data() : "";
    // SQLITE_TRANSIENT makes SQLite copy the bytes during the call, so the caller's buffer may go
    // away before step().
    check(sqlite3_bind_text64(stmt_, index, data, value.size(), SQLITE_TRANSIENT, SQLITE_UTF8));
    return *this;
}

Statement& Statement::bindBlob(int index, const void* data, std::size_t size) {
    // Gives an empty blob a non-null address; a null pointer would bind NULL instead.
    static const char kNoBytes = 0;
    check(sqlite3_bind_blob64(stmt_, index, data != nullptr ? data : &kNoBytes, size,
                              SQLITE_TRANSIENT));
    return *this;
}

Statement& Statement::bindNull(int index) {
    check(sqlite3_bind_null(stmt_, index));
    return *this;
}

bool Statement::step() {
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    // Leave the statement ready for another attempt: a busy failure must not
    // poison a statement the caller keeps.
    sqlite3_reset(stmt_);
    fail(rc);
}

void Statement::run() {
    // Rows, if there are any, are stepped over and dropped.
    while (step()) {
    }
}

void Statement::reset() {
    // The returned code is ignored because it only repeats a failure of the last step. Bound
    // values survive a reset.
    sqlite3_reset(stmt_);
}

void Statement::clearBindings() {
    // Sets every parameter back to NULL, which reset() alone does not do.
    sqlite3_clear_bindings(stmt_);
}

int Statement::columnCount() const {
    return sqlite3_column_count(stmt_);
}

ColumnType Statement::columnType(int column) const {
    switch (sqlite3_column_type(stmt_, column)) {
        case SQLITE_INTEGER:
            return ColumnType::integer;
        case SQLITE_FLOAT:
            return ColumnType::real;
        case SQLITE_TEXT:
            return ColumnType::text;
        case SQLITE_BLOB:
            return ColumnType::blob;
        default:
            return ColumnType::null;
    }
}

std::string Statement::columnName(int column) const {
    const char* name = sqlite3_column_name(stmt_, column);
    return name ? name : "";
}

int Statement::columnIndex(std::string_view name) const {
    const int n = columnCount();
    for (int i = 0; i < n; ++i) {
        // The match is case-sensitive, and with duplicate names the leftmost column wins.
        if (columnName(i) == name)
            return i;
    }
    throw SqliteError(SQLITE_RANGE, "no column named " + std::string(name), sql_);
}

std::int64_t Statement::columnInt64(int column) const {
    return sqlite3_column_int64(stmt_, column);
}

double Statement::columnDouble(int column) const {
    return sqlite3_column_double(stmt_, column);
}

std::string Statement::columnText(int column) const {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
    // Asked after the text call, which may convert the value, so the size is that of the UTF-8
    // form. Using it keeps embedded zero bytes.
    const int size = sqlite3_column_bytes(stmt_, column);
    return text ? std::string(text, static_cast<std::size_t>(size)) : std::string();
}

std::vector<unsigned char> Statement::columnBlob(int column) const {
    const auto* data = static_cast<const unsigned char*>(sqlite3_column_blob(stmt_, column));
    const int size = sqlite3_column_bytes(stmt_, column);
    // SQLite returns null for NULL and for a zero-length blob alike, so both become an empty
    // vector; isNull() tells them apart.
    return data ? std::vector<unsigned char>(data, data + size) : std::vector<unsigned char>();
}

namespace {
[[noreturn]] void mismatch(const Statement& st, int column, std::string_view expected) {
    throw SqliteError(SQLITE_MISMATCH,
                      "column " + st.columnName(column) + " does not hold " + std::string(expected),
                      st.sql());
}
}  // namespace

std::int64_t Statement::requireInt64(int column) const {
    // The type is checked before the value is read, because a converting read can leave the
    // reported type undefined.
    if (columnType(column) != ColumnType::integer)
        mismatch(*this, column, "an integer");
    return columnInt64(column);
}

std::string Statement::requireText(int column) const {
    if (columnType(column) != ColumnType::text)
        mismatch(*this, column, "text");
    return columnText(column);
}

std::optional<std::string> Statement::optionalText(int column) const {
    const ColumnType type = columnType(column);
    // Only a stored NULL gives an empty optional; an empty text is returned as an empty string.
    if (type == ColumnType::null)
        return std::nullopt;
    if (type != ColumnType::text)
        mismatch(*this, column, "text or NULL");
    return columnText(column);
}

std::optional<std::int64_t> Statement::optionalInt64(int column) const {
    const ColumnType type = columnType(column);
    if (type == ColumnType::null)
        return std::nullopt;
    if (type != ColumnType::integer)
        mismatch(*this, column, "an integer or NULL");
    return columnInt64(column);
}

// ---- Transactions -----------------------------------------------------------

void rollbackAfterFailure(Database& db) {
    try {
        db.exec("ROLLBACK");
    } catch (const SqliteError&) {
        // Autocommit is off (0) while a transaction is open. Any other value means none is left to
        // roll back, so the ROLLBACK error is dropped.
        if (sqlite3_get_autocommit(db.handle()) == 0)
            throw;
    }
}

}  // namespace wendlemark::sqlite
