/*
 * Translates between relative paths and server URLs in both directions. The constructor fixes the
 * root once, from the base URL's decoded segments followed by the prefix's segments taken
 * verbatim. urlFor encodes the segments on the way out, while relPathOf decodes an href and strips
 * the root, so the comparison runs on decoded names and two percent-encodings of one name still
 * match.
 */
#include "webdav/webdav_paths.h"

#include "provider/remote_prefix.h"
#include "util/errors.h"

namespace wendlemark {
namespace {

std::vector<std::string> decodedSegments(std::string_view encodedPath) {
    std::vector<std::string> out;
    // Split first, decode second: an encoded "%2F" then stays inside its segment instead of
    // dividing it.
    for (const auto s : nonEmptySegments(encodedPath))
        out.push_back(percentDecode(s));
    return out;
}

// The path part of an href: an absolute URL loses scheme and authority, any
// reference loses query and fragment.
std::string_view pathOfHref(std::string_view href) {
    const std::size_t colon = href.find(':');
    const std::size_t slash = href.find('/');
    if (colon != std::string_view::npos && (slash == std::string_view::npos || colon < slash)) {
        href.remove_prefix(colon + 1);  // scheme
    }
    if (href.substr(0, 2) == "//") {
        const std::size_t pathStart = href.find('/', 2);
        href = pathStart == std::string_view::npos ? std::string_view() : href.substr(pathStart);
    }
    const std::size_t end = href.find_first_of("?#");
    return end == std::string_view::npos ? href : href.substr(0, end);
}

}  // namespace

WebDavPaths::WebDavPaths(Url baseUrl, std::string_view folderPrefix)
    : baseUrl_(std::move(baseUrl)), baseSegments_(decodedSegments(baseUrl_.path())) {
    for (const auto s : nonEmptySegments(folderPrefix))
        prefixSegments_.emplace_back(s);
    rootSegments_ = baseSegments_;
    rootSegments_.insert(rootSegments_.end(), prefixSegments_.begin(), prefixSegments_.end());
}

std::string WebDavPaths::urlFor(std::string_view relPath, bool withPrefix, bool collection) const {
    std::string path;
    auto append = [&](std::string_view segment) {
        path += '/';
        path += percentEncodeSegment(segment);
    };
    for (const auto& s : baseSegments_)
        append(s);
    if (withPrefix) {
        for (const auto& s : prefixSegments_)
            append(s);
    }
    for (const auto s : nonEmptySegments(relPath)) {
        if (s == "." || s == "..") {
            throw ArgumentError("Not a path below the remote root", "relPath",
                                std::string(relPath));
        }
        append(s);
    }
    // One slash serves both cases, so an empty path becomes "/" and not "//", even for a
    // collection.
    if (path.empty() || collection)
        path += '/';
    return baseUrl_.withPath(path);
}

std::optional<std::string> WebDavPaths::relPathOf(std::string_view href) const {
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (!href.empty() && blank(href.front()))
        href.remove_prefix(1);
    while (!href.empty() && blank(href.back()))
        href.remove_suffix(1);
    std::vector<std::string> segments;
    for (const auto raw : nonEmptySegments(pathOfHref(href)))
        segments.push_back(percentDecode(raw));
    // Keeps the indexing below in range; an href exactly as long as the root goes on and can yield
    // "".
    if (segments.size() < rootSegments_.size())
        return std::nullopt;
    // Whole segments are compared: with the root "/dav/photos", "/dav/photos2/a.txt" lies outside,
    // where a plain string prefix test would accept it.
    for (std::size_t i = 0; i < rootSegments_.size(); ++i) {
        if (segments[i] != rootSegments_[i])
            return std::nullopt;
    }
    std::string rel;
    for (std::size_t i = rootSegments_.size(); i < segments.size(); ++i) {
        if (!rel.empty())
            rel += '/';
        rel += segments[i];
    }
    return rel;
}

std::string WebDavPaths::rootPath() const {
    std::string path;
    for (const auto& s : rootSegments_) {
        path += '/';
        path += s;
    }
    return path.empty() ? "/" : path;
}

}  // namespace wendlemark
