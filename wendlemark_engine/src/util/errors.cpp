/*
 * Composes the text forms of the errors and sorts caught failures. The constructors build the full
 * text through the helpers at the top and hand it to Error together with the bare message, so
 * what() and message() both stay available. The functions at the end take any exception or
 * exception_ptr, rethrowing the latter to learn its type, and reduce it to a text, a category or a
 * yes or no.
 */
#include "util/errors.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "util/text.h"

namespace wendlemark {
namespace {

// A text value as an argument error shows it: in double quotes, with quotes
// and backslashes escaped, and control characters as every quoted name.
std::string quoted(const std::string& value) {
    // Quotes and backslashes are escaped first, then printableName treats the whole; the outer
    // quotes are added last so that they stay bare: a"b is shown as "a\"b".
    std::string escaped;
    escaped.reserve(value.size());
    for (const char c : value) {
        if (c == '"' || c == '\\')
            escaped.push_back('\\');
        escaped.push_back(c);
    }
    return '"' + printableName(escaped) + '"';
}

std::string namedArgumentText(const std::string& name, const std::string& message,
                              const std::string& shownValue) {
    return std::string(error_markers::kArgumentErrorPrefix) + " (" + name + "): " + message + ": " +
           shownValue;
}

std::string fileSystemText(std::string_view typeName, const std::string& message,
                           const std::string& path, int osErrno) {
    std::string text(typeName);
    text += ": ";
    text += message;
    text += ", path = '";
    text += printableName(path);
    text += "'";
    // An errno of 0 means that no system error is known, so the text ends after the path.
    if (osErrno != 0) {
        text += " (OS Error: ";
        text += std::strerror(osErrno);
        text += ", errno = ";
        text += std::to_string(osErrno);
        text += ")";
    }
    return text;
}

std::string sqliteText(int code, const std::string& message, const std::string& statement) {
    std::string text(error_markers::kSqliteErrorType);
    text += "(" + std::to_string(code) + "): " + message;
    if (!statement.empty())
        text += "\n  Causing statement: " + statement;
    return text;
}

}  // namespace

ArgumentError::ArgumentError(const std::string& message)
    : Error(std::string(error_markers::kArgumentErrorPrefix) + "(s): " + message, message) {}

// The Composed tag selects the private constructor that takes a finished text; without it, three
// strings would match this public constructor again.
ArgumentError::ArgumentError(const std::string& message, const std::string& name,
                             const std::string& textValue)
    : ArgumentError(Composed{}, namedArgumentText(name, message, quoted(textValue)), message,
                    name) {}

ArgumentError::ArgumentError(const std::string& message, const std::string& name,
                             std::int64_t numberValue)
    : ArgumentError(Composed{}, namedArgumentText(name, message, std::to_string(numberValue)),
                    message, name) {}

FileSystemError::FileSystemError(const std::string& message, const std::string& path, int osErrno)
    : FileSystemError(error_markers::kFileSystemErrorType, message, path, osErrno) {}

// The type name is passed in because the text is built in the base constructor, where the derived
// type cannot yet be asked through a virtual call.
FileSystemError::FileSystemError(std::string_view typeName, const std::string& message,
                                 const std::string& path, int osErrno)
    : Error(fileSystemText(typeName, message, path, osErrno), message),
      path_(path),
      errno_(osErrno) {}

PathNotFoundError::PathNotFoundError(const std::string& message, const std::string& path,
                                     int osErrno)
    : FileSystemError(error_markers::kPathNotFoundErrorType, message, path, osErrno) {}

// Works from the errno alone. ENOTDIR, where a parent in the path is not a folder, also counts as
// notFound, although throwFileSystemError raises a plain FileSystemError for it.
FailureCategory FileSystemError::category() const noexcept {
    switch (errno_) {
        case ENOENT:
        case ENOTDIR:
            return FailureCategory::notFound;
        case EACCES:
        case EPERM:
        case EROFS:
            return FailureCategory::permission;
        default:
            return FailureCategory::other;
    }
}

void throwFileSystemError(const std::string& message, const std::string& path, int osErrno) {
    if (osErrno == ENOENT)
        throw PathNotFoundError(message, path, osErrno);
    throw FileSystemError(message, path, osErrno);
}

// The extended code goes into the text unchanged; primaryCode() takes its low byte, so 2067 has
// the primary code 19.
SqliteError::SqliteError(int extendedCode, const std::string& message, const std::string& statement)
    : Error(sqliteText(extendedCode, message, statement), message),
      extendedCode_(extendedCode),
      statement_(statement) {}

std::string errorText(const std::exception& error) {
    return error.what();
}

std::string errorText(const std::exception_ptr& error) {
    try {
        // Rethrowing a null exception_ptr is undefined, hence the test. A null pointer and a
        // thrown value that is not a std::exception both end at the fallback text.
        if (error)
            std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return errorText(e);
    } catch (...) {
    }
    return std::string(error_markers::kUnknownErrorText);
}

FailureCategory failureCategoryOf(const std::exception& error) noexcept {
    // The cast finds the error's real type behind the std::exception reference, so overrides of
    // category() take effect.
    if (const auto* ours = dynamic_cast<const Error*>(&error))
        return ours->category();
    return FailureCategory::other;
}

// noexcept holds because the rethrow happens inside the try and catch (...) absorbs whatever is
// not a std::exception.
FailureCategory failureCategoryOf(const std::exception_ptr& error) noexcept {
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return failureCategoryOf(e);
    } catch (...) {
    }
    return FailureCategory::other;
}

// Decides by type, not by text: another error whose message happens to be "Cancelled" answers
// false, while a type derived from CancelledError answers true.
bool isCancellation(const std::exception_ptr& error) noexcept {
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const CancelledError&) {
        return true;
    } catch (...) {
    }
    return false;
}

}  // namespace wendlemark
