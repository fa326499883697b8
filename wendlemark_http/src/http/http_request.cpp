/*
 * Serves request bodies from memory and builds Basic credentials.
 */
#include "http/http_request.h"

#include <algorithm>
#include <cstring>

#include "util/base64.h"

namespace wendlemark {

std::size_t StringBody::read(char* buffer, std::size_t capacity) {
    // Ten bytes read with a capacity of 4 come as 4, 4 and 2; after that each call returns 0.
    const std::size_t n = std::min(capacity, content_.size() - offset_);
    std::memcpy(buffer, content_.data() + offset_, n);
    offset_ += n;
    return n;
}

std::string basicAuthorization(std::string_view user, std::string_view password) {
    std::string pair;
    pair.reserve(user.size() + 1 + password.size());
    pair += user;
    pair += ':';
    pair += password;
    return "Basic " + base64Encode(pair);
}

}  // namespace wendlemark
