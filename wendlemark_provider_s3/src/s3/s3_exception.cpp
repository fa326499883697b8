/*
 * Turns the parts of an error reply into one line of text and hands it to the base class in two
 * forms, with and without the exception prefix.
 */
#include "s3/s3_exception.h"

#include "util/text.h"

namespace wendlemark {

// The base is initialised before the members, so both compose() calls read code and s3Message
// before they are moved from.
S3Exception::S3Exception(std::string method, std::string resource, int statusCode, std::string code,
                         std::string s3Message)
    : HttpStatusError(std::string(error_markers::kExceptionPrefix) +
                          compose(method, resource, statusCode, code, s3Message),
                      compose(method, resource, statusCode, code, s3Message), method, statusCode,
                      resource),
      code_(std::move(code)),
      s3Message_(std::move(s3Message)) {}

std::string S3Exception::compose(const std::string& method, const std::string& resource,
                                 int statusCode, const std::string& code,
                                 const std::string& s3Message) {
    std::string text = "S3 " + method + " " + printableName(resource) + " failed with " +
                       std::to_string(statusCode);
    if (!code.empty())
        text += " " + code;
    // Tested apart from the code, so a message without a code gives "failed with 500: text".
    if (!s3Message.empty())
        text += ": " + s3Message;
    return text;
}

}  // namespace wendlemark
