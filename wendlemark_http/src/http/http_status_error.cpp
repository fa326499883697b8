#include "http/http_status_error.h"

#include "util/text.h"

namespace wendlemark {
namespace {

std::string textOf(const std::string& method, int statusCode, const std::string& resource) {
    return "HTTP " + method + " " + printableName(resource) + " failed with " +
           std::to_string(statusCode);
}

}  // namespace

HttpStatusError::HttpStatusError(std::string method, int statusCode, std::string resource)
    : HttpStatusError(
          std::string(error_markers::kExceptionPrefix) + textOf(method, statusCode, resource),
          textOf(method, statusCode, resource), method, statusCode, resource) {}

HttpStatusError::HttpStatusError(std::string text, std::string message, std::string method,
                                 int statusCode, std::string resource)
    : Exception(std::move(text), std::move(message)),
      method_(std::move(method)),
      statusCode_(statusCode),
      resource_(std::move(resource)) {}

FailureCategory HttpStatusError::category() const noexcept {
    switch (statusCode_) {
        case 401:
            return FailureCategory::authentication;
        case 403:
            return FailureCategory::permission;
        case 404:
        case 410:
            return FailureCategory::notFound;
        case 409:
        case 412:
        case 423:
            return FailureCategory::conflict;
        case 408:
            return FailureCategory::network;
        default:
            return FailureCategory::other;
    }
}

bool isRetryableStatus(std::span<const RetryableStatus> table, int statusCode) noexcept {
    for (const RetryableStatus& row : table) {
        if (statusCode >= row.first && statusCode <= row.last)
            return true;
    }
    return false;
}

}  // namespace wendlemark
