// The error hierarchy of the whole system.
//
// Every error has a fixed text form (what()) that other code matches on: the
// sync-error mappers, the stored activity reports, the setup reader and the
// screens. The prefixes and type names below are the only copies of those
// texts; code that recognises an error by its text includes this header
// instead of repeating the strings.
#pragma once

#include <array>
#include <cstdint>
#include <exception>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <string_view>

#include "util/enum_names.h"

namespace wendlemark {

namespace error_markers {
inline constexpr std::string_view kStateErrorPrefix = "Bad state: ";
inline constexpr std::string_view kExceptionPrefix = "Exception: ";
inline constexpr std::string_view kArgumentErrorPrefix = "Invalid argument";
inline constexpr std::string_view kFormatErrorPrefix = "FormatException: ";
inline constexpr std::string_view kUnsupportedErrorPrefix = "Unsupported operation: ";
inline constexpr std::string_view kRangeErrorPrefix = "RangeError: ";
inline constexpr std::string_view kCancelledText = "Cancelled";
// Wrapped around an error that escaped a sync worker.
inline constexpr std::string_view kWorkerErrorPrefix = "Sync isolate error: ";

// Type names that begin the text forms of file-system and network failures.
inline constexpr std::string_view kFileSystemErrorType = "FileSystemError";
inline constexpr std::string_view kPathNotFoundErrorType = "PathNotFoundError";
inline constexpr std::string_view kSocketErrorType = "SocketError";
inline constexpr std::string_view kSqliteErrorType = "SqliteError";

// Fragments the sync-error mappers recognise besides the type names.
inline constexpr std::string_view kNoSuchFileFragment = "No such file";
inline constexpr std::string_view kConnectionFragment = "Connection";

// Whole texts that the application raises and the sync-error mappers recognise.
inline constexpr std::string_view kFolderUnreachableText = "Folder unreachable";
inline constexpr std::string_view kAccountCredentialsMissingText =
    "Account not found or credentials missing";
inline constexpr std::string_view kGitHubProviderUnavailableText =
    "The GitHub provider is not connected yet";
inline constexpr std::string_view kUnknownErrorText = "Unknown error";
}  // namespace error_markers

// What kind of trouble an error is, for code that must tell kinds apart
// without reading the text (which stays exactly what the user sees).
enum class FailureCategory {
    network,         // unreachable, refused, reset, timed out, cut short
    authentication,  // credentials refused, a server key that is not trusted
    notFound,        // a file, folder or bucket that is not there
    permission,      // the storage or the local disk refuses access
    conflict,        // the target is locked, or changed in between
    other,
};

inline constexpr std::array<std::string_view, 6> kFailureCategoryNames = {
    "network", "authentication", "notFound", "permission", "conflict", "other"};

constexpr std::string_view toName(FailureCategory v) {
    return enumName(kFailureCategoryNames, v);
}

// Base of every error of the system. what() is the full text form.
class Error : public std::runtime_error {
public:
    Error(std::string text, std::string message)
        : std::runtime_error(std::move(text)), message_(std::move(message)) {}
    // The message without the type's prefix.
    const std::string& message() const noexcept { return message_; }
    std::string text() const { return what(); }
    virtual FailureCategory category() const noexcept { return FailureCategory::other; }

private:
    std::string message_;
};

// An impossible or refused situation: "Bad state: <message>".
class StateError : public Error {
public:
    explicit StateError(const std::string& message)
        : Error(std::string(error_markers::kStateErrorPrefix) + message, message) {}
};

// A plain exception: "Exception: <message>".
class Exception : public Error {
public:
    explicit Exception(const std::string& message)
        : Error(std::string(error_markers::kExceptionPrefix) + message, message) {}

protected:
    // For the application's own exception types that have text forms of their own.
    Exception(std::string text, std::string message) : Error(std::move(text), std::move(message)) {}
};

// An invalid value.
//   without a name: "Invalid argument(s): <message>"
//   with a name:    "Invalid argument (<name>): <message>: <value>"
// where a text value is written in double quotes and a number bare.
class ArgumentError : public Error {
public:
    explicit ArgumentError(const std::string& message);
    ArgumentError(const std::string& message, const std::string& name,
                  const std::string& textValue);
    ArgumentError(const std::string& message, const std::string& name, std::int64_t numberValue);

    const std::string& name() const noexcept { return name_; }

private:
    struct Composed {};
    ArgumentError(Composed, std::string text, std::string message, std::string name)
        : Error(std::move(text), std::move(message)), name_(std::move(name)) {}
    std::string name_;
};

// Unreadable input: "FormatException: <message>".
class FormatError : public Error {
public:
    explicit FormatError(const std::string& message)
        : Error(std::string(error_markers::kFormatErrorPrefix) + message, message) {}
};

// An operation that cannot be done at all: "Unsupported operation: <message>".
class UnsupportedError : public Error {
public:
    explicit UnsupportedError(const std::string& message)
        : Error(std::string(error_markers::kUnsupportedErrorPrefix) + message, message) {}
};

// A value outside its range: "RangeError: <message>".
class RangeError : public Error {
public:
    explicit RangeError(const std::string& message)
        : Error(std::string(error_markers::kRangeErrorPrefix) + message, message) {}
};

// A run or transfer that stopped because its stop token was triggered.
class CancelledError : public Error {
public:
    CancelledError()
        : Error(std::string(error_markers::kCancelledText),
                std::string(error_markers::kCancelledText)) {}
};

// Throws CancelledError once stop is requested: the check every step of a
// run and every chunk of a transfer makes.
inline void throwIfStopped(const std::stop_token& stop) {
    if (stop.stop_requested())
        throw CancelledError();
}

// A failed file-system call:
//   "FileSystemError: <message>, path = '<path>' (OS Error: <strerror>, errno = <n>)"
// Missing paths (ENOENT) are PathNotFoundError, whose text begins with that name.
class FileSystemError : public Error {
public:
    FileSystemError(const std::string& message, const std::string& path, int osErrno);

    const std::string& path() const noexcept { return path_; }
    int osErrno() const noexcept { return errno_; }
    // notFound for a missing path, permission for a refused or read-only one.
    FailureCategory category() const noexcept override;

protected:
    FileSystemError(std::string_view typeName, const std::string& message, const std::string& path,
                    int osErrno);

private:
    std::string path_;
    int errno_;
};

class PathNotFoundError : public FileSystemError {
public:
    PathNotFoundError(const std::string& message, const std::string& path, int osErrno = 2);
    FailureCategory category() const noexcept override { return FailureCategory::notFound; }
};

// Throws PathNotFoundError for ENOENT, FileSystemError for every other errno.
[[noreturn]] void throwFileSystemError(const std::string& message, const std::string& path,
                                       int osErrno);

// A network failure: "SocketError: <message>".
class SocketError : public Error {
public:
    explicit SocketError(const std::string& message)
        : Error(std::string(error_markers::kSocketErrorType) + ": " + message, message) {}
    FailureCategory category() const noexcept override { return FailureCategory::network; }
};

// A failed SQLite call:
//   "SqliteError(<extended code>): <message>"            (no statement)
//   "SqliteError(<extended code>): <message>\n  Causing statement: <sql>"
class SqliteError : public Error {
public:
    SqliteError(int extendedCode, const std::string& message, const std::string& statement = {});

    int extendedCode() const noexcept { return extendedCode_; }
    int primaryCode() const noexcept { return extendedCode_ & 0xff; }
    const std::string& statement() const noexcept { return statement_; }

private:
    int extendedCode_;
    std::string statement_;
};

// The text form of any exception: what() for ours and for the standard ones.
std::string errorText(const std::exception& error);
// The text form of a caught failure, whatever was thrown: errorText of a
// standard exception, "Unknown error" for anything else (and for none).
std::string errorText(const std::exception_ptr& error);

// The category of any exception: the error's own for ours, other for the rest.
FailureCategory failureCategoryOf(const std::exception& error) noexcept;
// The same for a caught failure, whatever was thrown (other for none).
FailureCategory failureCategoryOf(const std::exception_ptr& error) noexcept;

// Whether a caught failure is a cancellation (a CancelledError); false for
// none.
bool isCancellation(const std::exception_ptr& error) noexcept;

}  // namespace wendlemark
