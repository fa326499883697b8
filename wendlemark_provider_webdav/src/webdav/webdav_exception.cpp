/*
 * Turns method, status and path into the message handed to HttpStatusError.
 */
#include "webdav/webdav_exception.h"

#include "util/text.h"

namespace wendlemark {
namespace {

std::string textOf(const std::string& method, int statusCode, const std::string& path) {
    return "WebDAV " + method + " failed with " + std::to_string(statusCode) + " for " +
           (path.empty() ? std::string(webdav_texts::kRootPath) : printableName(path));
}

}  // namespace

// Nothing is moved here: argument evaluation order is unspecified, so a move could empty method or
// path before textOf reads them.
WebDavException::WebDavException(std::string method, int statusCode, std::string path)
    : HttpStatusError(textOf(method, statusCode, path), textOf(method, statusCode, path), method,
                      statusCode, path) {}

}  // namespace wendlemark
