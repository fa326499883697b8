/*
 * Reads a multistatus body into WebDavResource values while its bytes arrive. MultistatusReader
 * passes them to an XmlStream, whose callbacks reach the Handler; it tracks the element depth and
 * collects text for the responses still open. When the outermost response closes, its texts are
 * parsed and the resource goes to the sink. The caller feeds the body in order and then calls
 * finish(). parseMultistatus takes the same path for a body already in memory.
 */
#include "webdav/webdav_resource.h"

#include <array>
#include <charconv>
#include <vector>

#include "http/etag.h"
#include "http/http_date.h"
#include "util/errors.h"
#include "util/iso8601.h"
#include "util/text.h"
#include "xml/xml_stream.h"

namespace wendlemark {
namespace {

// The whole trimmed text must be one decimal number: "12 kB" stops before its end, a value beyond
// 64 bits sets an error code, and "-1" parses but is refused, so each gives no size.
std::optional<std::int64_t> parseSize(std::string_view text) {
    text = trimmed(text, blanks::kXml);
    if (text.empty())
        return std::nullopt;
    std::int64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || value < 0)
        return std::nullopt;
    return value;
}

// The code of a status line such as "HTTP/1.1 403 Forbidden"; none when the
// text is no status line.
std::optional<int> statusCodeOf(std::string_view line) {
    line = trimmed(line, blanks::kXml);
    const auto blank = line.find(' ');
    if (!line.starts_with("HTTP/") || blank == std::string_view::npos)
        return std::nullopt;
    const std::string_view rest = line.substr(blank + 1);
    int code = 0;
    const auto [end, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), code);
    // The number must span three characters and end at a blank or at the end of the text, so
    // "HTTP/1.1 403" is accepted and "HTTP/1.1 2000" is not.
    if (ec != std::errc() || end - rest.data() != 3 ||
        (end != rest.data() + rest.size() && *end != ' '))
        return std::nullopt;
    return code;
}

bool isSuccessStatus(int code) {
    return code >= 200 && code <= 299;
}

}  // namespace

std::optional<std::int64_t> parseWebDavDate(std::string_view text) {
    text = trimmed(text, blanks::kXml);
    if (text.empty())
        return std::nullopt;
    if (const auto ms = parseHttpDateMs(text))
        return ms;
    return parseIso8601Ms(text, UnzonedTime::local);
}

// The first element of each of these local names within a response, read
// for its whole text (the character data of the element and of everything
// inside it).
enum Field : std::size_t { kHref, kSize, kModified, kEtag, kFieldCount };
// Keeps the order of Field, since one index picks both the name to match here and the slots of
// state, readingDepth and text to fill.
constexpr std::array<std::string_view, kFieldCount> kFieldNames = {"href", "getcontentlength",
                                                                   "getlastmodified", "getetag"};

// Far above any real href, size, date or entity tag.
constexpr std::size_t kMaxFieldBytes = 1u << 20;

// Serves one body only, because the depth and the resource count are never reset. The depth of the
// root element is 1.
class MultistatusReader::Handler final : public XmlStreamHandler {
public:
    Handler(Sink sink, std::size_t maxResources)
        : sink_(std::move(sink)), maxResources_(maxResources) {}

    void startElement(std::string_view localName, std::string_view) override {
        ++depth_;
        // The root itself is no response, whatever its name.
        if (depth_ > 1 && localName == "response") {
            // Counted before anything is stored, nested responses included: with a limit of 2, the
            // third start tag throws.
            if (++resources_ > maxResources_) {
                throw FormatError("The multistatus reply lists more than " +
                                  std::to_string(maxResources_) + " resources");
            }
            open_.push_back(pending_.size());
            pending_.emplace_back();
            pending_.back().depth = depth_;
            return;
        }
        // A status concerns the innermost open response only, while collection and the fields
        // below count for each open response around them.
        if (!open_.empty())
            noteStatusElement(pending_[open_.back()], localName);
        for (const std::size_t index : open_) {
            Pending& p = pending_[index];
            if (localName == "collection")
                p.isCollection = true;
            for (std::size_t f = 0; f < kFieldCount; ++f) {
                // Only an unseen field starts reading, so the first getetag wins and a later one
                // is ignored. The recorded depth tells its own end tag from those of elements
                // inside it.
                if (p.state[f] == State::unseen && localName == kFieldNames[f]) {
                    p.state[f] = State::reading;
                    p.readingDepth[f] = depth_;
                }
            }
        }
    }

    // The depth is lowered last, so that depth_ here equals the value startElement recorded for
    // the same element. The status is settled before the response is closed, as closing takes it
    // off open_.
    void endElement() override {
        if (!open_.empty())
            endStatusElement(pending_[open_.back()]);
        for (const std::size_t index : open_) {
            Pending& p = pending_[index];
            for (std::size_t f = 0; f < kFieldCount; ++f) {
                if (p.state[f] == State::reading && p.readingDepth[f] == depth_)
                    p.state[f] = State::read;
            }
        }
        if (!open_.empty() && pending_[open_.back()].depth == depth_) {
            open_.pop_back();
            // A response inside another one (no server writes that) waits
            // for the outer one, so that they are handed on in the order
            // they began.
            if (open_.empty()) {
                for (Pending& p : pending_)
                    sink_(p.resource());
                pending_.clear();
            }
        }
        --depth_;
    }

    void text(std::string_view utf8) override {
        if (!open_.empty()) {
            Pending& p = pending_[open_.back()];
            // A piece that would take the status past the limit is dropped without an error,
            // whereas an overlong field below fails the reply.
            if (p.statusDepth != 0 && p.statusText.size() + utf8.size() <= kMaxFieldBytes)
                p.statusText += utf8;
        }
        for (const std::size_t index : open_) {
            Pending& p = pending_[index];
            for (std::size_t f = 0; f < kFieldCount; ++f) {
                if (p.state[f] != State::reading)
                    continue;
                // A reply is no longer held whole (nor bounded as one), so a
                // property that never ends must not grow without bound.
                if (p.text[f].size() + utf8.size() > kMaxFieldBytes) {
                    throw FormatError("The multistatus reply holds a " +
                                      std::string(kFieldNames[f]) + " longer than " +
                                      std::to_string(kMaxFieldBytes) + " bytes");
                }
                p.text[f] += utf8;
            }
        }
    }

private:
    enum class State { unseen, reading, read };
    struct Pending;

    // The statuses of a response: its own (a `status` child of the response)
    // and that of each `propstat` (a `status` child of the propstat), the
    // latter counting only for the propstat that holds the `resourcetype`.
    void noteStatusElement(Pending& p, std::string_view localName) {
        // With a response at depth 2, its propstat is at 3 and that propstat's status at 4. Each
        // new propstat forgets the type and status of the one before.
        if (localName == "propstat" && depth_ == p.depth + 1) {
            p.propstatDepth = depth_;
            p.propstatHasType = false;
            p.propstatStatus.reset();
        } else if (localName == "resourcetype" && p.propstatDepth != 0) {
            p.propstatHasType = true;
        } else if (localName == "status" && p.statusDepth == 0 &&
                   (depth_ == p.depth + 1 ||
                    (p.propstatDepth != 0 && depth_ == p.propstatDepth + 1))) {
            p.statusDepth = depth_;
            p.statusText.clear();
        }
    }

    // A response's own status is judged as soon as it ends. A propstat's status is only stored,
    // since the resourcetype may follow it, and is judged when the propstat closes: a 404 propstat
    // holding getcontentlength alone leaves the resource readable.
    void endStatusElement(Pending& p) {
        if (p.statusDepth != 0 && depth_ == p.statusDepth) {
            const auto code = statusCodeOf(p.statusText);
            if (depth_ == p.depth + 1) {
                if (code && !isSuccessStatus(*code))
                    p.unreadableStatus = *code;
            } else {
                p.propstatStatus = code;
            }
            p.statusDepth = 0;
            p.statusText.clear();
        } else if (p.propstatDepth != 0 && depth_ == p.propstatDepth) {
            if (p.propstatHasType && p.propstatStatus && !isSuccessStatus(*p.propstatStatus))
                p.unreadableStatus = *p.propstatStatus;
            p.propstatDepth = 0;
        }
    }

    // What is gathered for one response until the outermost one closes. Field texts stay raw until
    // resource() parses them.
    struct Pending {
        int depth = 0;
        bool isCollection = false;
        std::array<State, kFieldCount> state{};
        std::array<int, kFieldCount> readingDepth{};
        std::array<std::string, kFieldCount> text;
        // See noteStatusElement; depths are 0 outside the element.
        int propstatDepth = 0;
        bool propstatHasType = false;
        std::optional<int> propstatStatus;
        int statusDepth = 0;
        std::string statusText;
        std::optional<int> unreadableStatus;

        WebDavResource resource() {
            WebDavResource r;
            const auto has = [&](Field f) { return state[f] != State::unseen; };
            if (has(kHref))
                r.href = std::string(trimmed(text[kHref], blanks::kXml));
            r.isCollection = isCollection;
            r.unreadableStatus = unreadableStatus;
            if (has(kSize))
                r.size = parseSize(text[kSize]);
            if (has(kModified))
                r.lastModifiedMs = parseWebDavDate(text[kModified]);
            std::optional<std::string> etag;
            if (has(kEtag))
                etag = cleanEtag(text[kEtag]);
            // Needs the parsed size and date, so it comes last: a size of 11 and no date give
            // "11:0".
            r.etag = etag ? std::move(*etag) : tokenWithoutEtag(r.size, r.lastModifiedMs);
            return r;
        }
    };

    Sink sink_;
    std::size_t maxResources_;
    std::size_t resources_ = 0;  // responses begun
    int depth_ = 0;
    std::vector<Pending> pending_;
    // Indices rather than pointers, because appending a nested response may move the entries of
    // pending_.
    std::vector<std::size_t> open_;  // indices into pending_, outermost first
};

// The stream is given a reference to the handler, so handler_ is built first; being declared first
// as well, it is destroyed after the stream.
MultistatusReader::MultistatusReader(std::string_view charset, Sink sink, std::size_t maxResources)
    : handler_(std::make_unique<Handler>(std::move(sink), maxResources)),
      stream_(std::make_unique<XmlStream>(*handler_, charset)) {}

MultistatusReader::~MultistatusReader() = default;

void MultistatusReader::feed(const char* data, std::size_t size) {
    stream_->feed(data, size);
}

void MultistatusReader::finish() {
    stream_->finish();
}

std::string tokenWithoutEtag(std::optional<std::int64_t> size,
                             std::optional<std::int64_t> lastModifiedMs) {
    return std::to_string(size.value_or(0)) + ":" + std::to_string(lastModifiedMs.value_or(0));
}

// Sets no limit on the number of resources. If feed() or finish() throws, those gathered so far
// are lost with the local list.
std::vector<WebDavResource> parseMultistatus(std::string_view body, std::string_view charset) {
    std::vector<WebDavResource> out;
    MultistatusReader reader(charset, [&](WebDavResource&& r) { out.push_back(std::move(r)); });
    reader.feed(body.data(), body.size());
    reader.finish();
    return out;
}

}  // namespace wendlemark
