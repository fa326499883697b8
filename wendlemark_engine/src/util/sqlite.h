// A thin RAII wrapper over the SQLite C API: one database connection, prepared
// statements with bound values, and SqliteError (extended code, message,
// statement text) for every failure. Values are always bound, never spliced
// into SQL text.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace wendlemark::sqlite {

inline constexpr int kBusyTimeoutMs = 5000;

enum class ColumnType { integer, real, text, blob, null };

class Database;

class Statement {
public:
    Statement(Database& db, std::string_view sql);
    Statement(Statement&& other) noexcept;
    Statement& operator=(Statement&& other) noexcept;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    ~Statement();

    // Parameters are numbered from 1, as in SQLite.
    Statement& bind(int index, std::int64_t value);
    Statement& bind(int index, int value) { return bind(index, static_cast<std::int64_t>(value)); }
    Statement& bind(int index, bool value) {
        return bind(index, static_cast<std::int64_t>(value ? 1 : 0));
    }
    Statement& bind(int index, double value);
    Statement& bind(int index, std::string_view value);
    Statement& bind(int index, const char* value) { return bind(index, std::string_view(value)); }
    Statement& bind(int index, const std::string& value) {
        return bind(index, std::string_view(value));
    }
    Statement& bindBlob(int index, const void* data, std::size_t size);
    Statement& bindNull(int index);
    template <typename T>
    Statement& bind(int index, const std::optional<T>& value) {
        if (value)
            return bind(index, *value);
        return bindNull(index);
    }

    // Steps once: true while a row is available, false when done. Throws SqliteError.
    bool step();
    // Steps to the end, for statements that return no rows.
    void run();
    void reset();
    void clearBindings();

    int columnCount() const;
    ColumnType columnType(int column) const;
    std::string columnName(int column) const;
    // Index of a result column by name; throws SqliteError when there is none.
    int columnIndex(std::string_view name) const;
    bool isNull(int column) const { return columnType(column) == ColumnType::null; }
    std::int64_t columnInt64(int column) const;
    double columnDouble(int column) const;
    std::string columnText(int column) const;
    std::vector<unsigned char> columnBlob(int column) const;

    // Typed reads that fail (SqliteError with SQLITE_MISMATCH) when the stored
    // value has another type, instead of converting it as SQLite would.
    std::int64_t requireInt64(int column) const;
    std::string requireText(int column) const;
    std::optional<std::string> optionalText(int column) const;
    std::optional<std::int64_t> optionalInt64(int column) const;

    const std::string& sql() const noexcept { return sql_; }
    sqlite3_stmt* handle() const noexcept { return stmt_; }

private:
    [[noreturn]] void fail(int code) const;
    void check(int code) const;

    Database* db_;
    sqlite3_stmt* stmt_ = nullptr;
    std::string sql_;
};

class Database {
public:
    // Opens (creating when missing) with extended result codes on and the
    // busy timeout set. Throws SqliteError.
    explicit Database(const std::string& path);
    Database(Database&& other) noexcept;
    Database& operator=(Database&& other) noexcept;
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;
    ~Database();

    // Runs one or several statements without parameters.
    void exec(std::string_view sql);
    Statement prepare(std::string_view sql) { return Statement(*this, sql); }

    std::int64_t lastInsertRowId() const;
    int changes() const;
    bool isOpen() const noexcept { return db_ != nullptr; }
    void close();

    sqlite3* handle() const noexcept { return db_; }
    [[noreturn]] void fail(int code, std::string_view statement = {}) const;

private:
    sqlite3* db_ = nullptr;
};

enum class TransactionMode {
    // "BEGIN": the write lock is taken by the first write.
    deferred,
    // "BEGIN IMMEDIATE": the write lock is taken at once, waiting out another
    // writer through the busy timeout, instead of failing half-way when a
    // read lock cannot be upgraded.
    immediate,
};

// Runs "ROLLBACK" after a failure inside a transaction. Passes the rollback's
// own error on only when the transaction is still open; when SQLite has
// already rolled back by itself (a full disk, an I/O error), the caller's
// error is the one that tells what happened and goes on instead.
void rollbackAfterFailure(Database& db);

// "BEGIN", the body, "COMMIT"; on any failure "ROLLBACK" and the error passed
// on. Transactions are never nested.
template <typename Body>
void inTransaction(Database& db, Body&& body, TransactionMode mode = TransactionMode::deferred) {
    db.exec(mode == TransactionMode::immediate ? "BEGIN IMMEDIATE" : "BEGIN");
    try {
        body();
        db.exec("COMMIT");
    } catch (...) {
        rollbackAfterFailure(db);
        throw;
    }
}

}  // namespace wendlemark::sqlite
