#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "http/url.h"

namespace wendlemark {

// Maps relative paths below the remote root to request URLs and the hrefs of
// multistatus replies back to relative paths.
//
// The remote root is the collection at the base URL's path segments followed
// by the folder prefix's segments.
class WebDavPaths {
public:
    WebDavPaths(Url baseUrl, std::string_view folderPrefix);

    // The URL of a relative path: the base segments, then (withPrefix) the
    // prefix segments, then the relative path's non-empty segments, each
    // percent-encoded, joined by "/". A collection's URL ends in "/", which
    // every server accepts and some require. Scheme, host, port and query of
    // the base URL stay. Throws ArgumentError for a "." or ".." segment, which
    // would leave the root.
    std::string urlFor(std::string_view relPath, bool withPrefix = true,
                       bool collection = false) const;

    // The relative path of an href (an absolute URL or an absolute path): its
    // non-empty, percent-decoded path segments after the root's, joined by
    // "/"; "" for the root itself. None when the href lies outside the remote
    // root (fewer segments, or a different one, case-sensitively). Nothing is
    // resolved or dropped: "." and ".." segments, and decoded segments that
    // hold "/" or NUL, stay in the path as they are, so that the run's
    // listing check sees them and refuses the listing.
    std::optional<std::string> relPathOf(std::string_view href) const;

    // The remote root's path on the server ("/dav/photos"), for error texts:
    // no scheme, host or user information.
    std::string rootPath() const;

    const std::vector<std::string>& rootSegments() const noexcept { return rootSegments_; }
    // The folder prefix's segments, as given (not decoded).
    const std::vector<std::string>& prefixSegments() const noexcept { return prefixSegments_; }

private:
    Url baseUrl_;
    std::vector<std::string> baseSegments_;
    std::vector<std::string> prefixSegments_;
    std::vector<std::string> rootSegments_;
};

}  // namespace wendlemark
