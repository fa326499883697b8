#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace wendlemark {

// An absolute http or https URL, split into its parts.
//
// User name and password written into the URL (http://user:pw@host/) are
// dropped while parsing: credentials travel in headers only, so they can never
// reach a request line, a log or an error text through a URL.
class Url {
public:
    // Throws FormatError for anything that is not an absolute http(s) URL with
    // a host. The message never repeats the text, which may hold credentials.
    static Url parse(std::string_view text);

    const std::string& scheme() const noexcept { return scheme_; }
    // As written; IPv6 hosts keep their brackets.
    const std::string& host() const noexcept { return host_; }
    const std::optional<std::string>& port() const noexcept { return port_; }
    // The percent-encoded path, always beginning with "/".
    const std::string& path() const noexcept { return path_; }
    // The encoded query without "?", absent when the URL has none.
    const std::optional<std::string>& query() const noexcept { return query_; }

    // This URL with its path replaced by `encodedPath` (which must begin with
    // "/"); scheme, host, port and query stay.
    std::string withPath(std::string_view encodedPath) const;
    std::string toString() const { return withPath(path_); }

private:
    std::string scheme_;
    std::string host_;
    std::optional<std::string> port_;
    std::string path_;
    std::optional<std::string> query_;
};

// Percent-encodes one path segment: every byte except the RFC 3986 unreserved
// characters (letters, digits, "-", ".", "_", "~") becomes %XX with upper-case
// hex digits, so "/" inside a name stays inside its segment.
std::string percentEncodeSegment(std::string_view segment);

// Decodes %XX sequences (either case); a "%" that does not start a valid
// sequence is kept as it is.
std::string percentDecode(std::string_view text);

// A URL as error texts may show it: scheme, host, port and path only (no user
// information, query or fragment). Text that is not a URL gives "<URL>".
std::string redactedUrl(std::string_view url);

}  // namespace wendlemark
