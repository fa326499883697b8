/*
 * Gathers what the local scan, the remote listing and the index say about each path into one row
 * per path, addressed by a small dense id. The setters pass through intern(), which finds or
 * creates the row by way of an open-addressing hash table, then fill one side's fields and set its
 * flag. Path and text bytes live in the arena, and rows hold pointers into it. Exclusions are
 * marked per path and take effect when dropExcluded() runs, so that call belongs after the sides
 * are filled. Readers then walk sortedPaths(), which is rebuilt after a change.
 */
#include "diff/compared_sides.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <limits>

#include "util/errors.h"
#include "util/path_order.h"

namespace wendlemark {
namespace {

// The first three bits say which sides hold the path and each has a counter; kExcluded has none.
// The last two qualify the remote fields and mean nothing unless kRemote is set.
constexpr std::uint8_t kLocal = 1;
constexpr std::uint8_t kRemote = 2;
constexpr std::uint8_t kIndex = 4;
constexpr std::uint8_t kExcluded = 8;
constexpr std::uint8_t kRemoteModified = 16;
constexpr std::uint8_t kRemoteSizeKnown = 32;

constexpr std::size_t kRowsPerChunk = 4096;
constexpr std::size_t kArenaBlock = 256 * 1024;

// A kept string: its length (4 bytes, unaligned) and then its bytes.
std::string_view viewOf(const char* kept) noexcept {
    std::uint32_t size;
    std::memcpy(&size, kept, sizeof size);
    return {kept + sizeof size, size};
}

// A null pointer means the text was absent. An empty text still has a length prefix in the arena,
// so it comes back as an empty view and the two stay distinct.
std::optional<std::string_view> optionalViewOf(const char* kept) noexcept {
    if (kept == nullptr)
        return std::nullopt;
    return viewOf(kept);
}

// Cut to 32 bits to fit a slot, so different paths can share a value and a match must be confirmed
// against the text. std::hash may differ between program runs, so the value must not be stored
// outside the process.
std::uint32_t hashOf(std::string_view path) noexcept {
    return static_cast<std::uint32_t>(std::hash<std::string_view>{}(path));
}

}  // namespace

// Every path and text of the table, back to back in blocks that never move,
// so that a kept string is one pointer.
class ComparedSides::Arena {
public:
    // Copies the text behind its length and returns where the copy starts: "a.txt" takes 4 + 5 = 9
    // bytes. Nothing is freed singly, so a replaced text stays until the arena goes.
    const char* keep(std::string_view text) {
        if (text.size() > std::numeric_limits<std::uint32_t>::max())
            throw ArgumentError("A path or text longer than 4 GiB");
        const std::size_t need = sizeof(std::uint32_t) + text.size();
        // What is left of the current block is abandoned. A text larger than a block gets one of
        // exactly its size: 300,000 bytes need 300,004, more than 262,144, and leave nothing over
        // for the next text.
        if (need > left_) {
            const std::size_t size = std::max(kArenaBlock, need);
            blocks_.push_back(std::make_unique_for_overwrite<char[]>(size));
            next_ = blocks_.back().get();
            left_ = size;
        }
        char* out = next_;
        const auto length = static_cast<std::uint32_t>(text.size());
        std::memcpy(out, &length, sizeof length);
        // An empty view may have a null data pointer, which memcpy must not be given even for zero
        // bytes.
        if (!text.empty())
            std::memcpy(out + sizeof length, text.data(), text.size());
        next_ += need;
        left_ -= need;
        return out;
    }

private:
    std::vector<std::unique_ptr<char[]>> blocks_;
    char* next_ = nullptr;
    std::size_t left_ = 0;
};

// A side's fields count only while its flag is set; clearing the flag leaves the old values
// behind. Null text pointers stand for absent values.
struct ComparedSides::Row {
    const char* path;
    std::int64_t localSize;
    std::int64_t localMicros;
    std::int64_t remoteSize;
    std::int64_t remoteModifiedMs;
    const char* checksum;
    const char* versionToken;
    std::int64_t indexSize;
    std::int64_t indexMtime;
    std::int64_t lastSyncedAtMs;
    const char* contentHash;
    const char* remoteRef;
    std::uint8_t flags;
};

// Copies the views into owned strings, so the entry can outlive the table.
RemoteEntry ComparedSides::Remote::toEntry(std::string_view relPath) const {
    const auto text = [](const std::optional<std::string_view>& v) {
        return v ? std::optional<std::string>(*v) : std::nullopt;
    };
    return RemoteEntry{std::string(relPath), size,     modifiedMs, text(checksum),
                       text(versionToken),   sizeKnown};
}

// The slot count must be a power of two, because probing wraps with size - 1 as a mask; doubling
// in grow() keeps it so.
ComparedSides::ComparedSides() : arena_(std::make_unique<Arena>()), slots_(1024, Slot{0, 0}) {}
ComparedSides::~ComparedSides() = default;
ComparedSides::ComparedSides(ComparedSides&&) noexcept = default;
ComparedSides& ComparedSides::operator=(ComparedSides&&) noexcept = default;

// Unchecked: the id must come from this table, and kNoPath must be tested for first. Id 4097 is
// row 1 of chunk 1. Rows stay put when chunks are added, so a reference survives later interning.
ComparedSides::Row& ComparedSides::row(PathId id) noexcept {
    return chunks_[id / kRowsPerChunk][id % kRowsPerChunk];
}

const ComparedSides::Row& ComparedSides::row(PathId id) const noexcept {
    return chunks_[id / kRowsPerChunk][id % kRowsPerChunk];
}

std::string_view ComparedSides::path(PathId id) const noexcept {
    return viewOf(row(id).path);
}

ComparedSides::PathId ComparedSides::find(std::string_view path) const noexcept {
    const std::uint32_t hash = hashOf(path);
    const std::size_t mask = slots_.size() - 1;
    // Linear probing ends at the first empty slot, and the load limit guarantees there is one.
    // Slots are never emptied, so a gap proves the path is missing.
    for (std::size_t slot = hash & mask;; slot = (slot + 1) & mask) {
        const Slot held = slots_[slot];
        if (held.idPlusOne == 0)
            return kNoPath;
        if (held.hash == hash && viewOf(row(held.idPlusOne - 1).path) == path)
            return held.idPlusOne - 1;
    }
}

// Doubles the slots once they are 70% full, keeping probe runs short.
void ComparedSides::grow() {
    std::vector<Slot> slots(slots_.size() * 2, Slot{0, 0});
    const std::size_t mask = slots.size() - 1;
    for (const Slot held : slots_) {
        if (held.idPlusOne == 0)
            continue;
        // The stored hash gives the new position without reading any path, and no texts are
        // compared because the paths held are already distinct.
        std::size_t slot = held.hash & mask;
        while (slots[slot].idPlusOne != 0)
            slot = (slot + 1) & mask;
        slots[slot] = held;
    }
    slots_.swap(slots);
}

// Returns the path's id, adding a row without any side if it is new. Ids count up from 0 in order
// of first appearance and are never reused.
ComparedSides::PathId ComparedSides::intern(std::string_view path) {
    const std::uint32_t hash = hashOf(path);
    const std::size_t mask = slots_.size() - 1;
    std::size_t slot = hash & mask;
    for (;; slot = (slot + 1) & mask) {
        const Slot held = slots_[slot];
        if (held.idPlusOne == 0)
            break;
        if (held.hash == hash && viewOf(row(held.idPlusOne - 1).path) == path)
            return held.idPlusOne - 1;
    }
    // Keeps every id below kNoPath, so a real path can't be mistaken for "not found".
    if (pathCount_ >= kNoPath - 1)
        throw RangeError("Too many paths in one run");
    const auto id = static_cast<PathId>(pathCount_);
    // The new rows are value-initialised: no flags, null pointers.
    if (id % kRowsPerChunk == 0)
        chunks_.push_back(std::make_unique<Row[]>(kRowsPerChunk));
    row(id).path = arena_->keep(path);
    // The id is stored plus one because 0 marks an empty slot.
    slots_[slot] = Slot{hash, id + 1};
    ++pathCount_;
    sortedValid_ = false;
    // With 1024 slots the 717th path triggers growth: 7170 > 7168.
    if (pathCount_ * 10 > slots_.size() * 7)
        grow();
    return id;
}

// Counts only the change from unset to set, so giving the same path twice overwrites its values
// but counts once.
void ComparedSides::setFlag(Row& r, std::uint8_t flag, std::size_t& count) noexcept {
    if ((r.flags & flag) == 0) {
        r.flags |= flag;
        ++count;
        sortedValid_ = false;
    }
}

void ComparedSides::clearFlag(Row& r, std::uint8_t flag, std::size_t& count) noexcept {
    if ((r.flags & flag) != 0) {
        r.flags &= static_cast<std::uint8_t>(~flag);
        --count;
        sortedValid_ = false;
    }
}

const char* ComparedSides::keep(const std::optional<std::string>& text) {
    return text ? arena_->keep(*text) : nullptr;
}

void ComparedSides::setLocal(std::string_view path, std::int64_t size,
                             std::int64_t modifiedMicros) {
    Row& r = row(intern(path));
    r.localSize = size;
    r.localMicros = modifiedMicros;
    setFlag(r, kLocal, localCount_);
}

void ComparedSides::setRemote(const RemoteEntry& entry) {
    Row& r = row(intern(entry.relPath));
    r.remoteSize = entry.size;
    r.remoteModifiedMs = entry.modifiedMs.value_or(0);
    r.checksum = keep(entry.checksum);
    r.versionToken = keep(entry.versionToken);
    // Cleared first, so that a second entry without a time or a known size doesn't inherit them
    // from the earlier one.
    r.flags &= static_cast<std::uint8_t>(~(kRemoteModified | kRemoteSizeKnown));
    if (entry.modifiedMs)
        r.flags |= kRemoteModified;
    if (entry.sizeKnown)
        r.flags |= kRemoteSizeKnown;
    setFlag(r, kRemote, remoteCount_);
}

void ComparedSides::setIndex(const IndexEntry& entry) {
    Row& r = row(intern(entry.relPath));
    r.indexSize = entry.localSize;
    r.indexMtime = entry.localMtime;
    r.lastSyncedAtMs = entry.lastSyncedAtMs;
    r.contentHash = keep(entry.contentHash);
    r.remoteRef = keep(entry.remoteRef);
    setFlag(r, kIndex, indexCount_);
}

// A path not seen before gets a row too, so isKnown() finds it although no side holds it.
void ComparedSides::markExcluded(std::string_view path) {
    row(intern(path)).flags |= kExcluded;
}

// The excluded flag itself stays, so isExcluded() and isKnown() still answer true afterwards. A
// side set after this call counts again until the next one.
void ComparedSides::dropExcluded() {
    for (PathId id = 0; id < pathCount_; ++id) {
        Row& r = row(id);
        if ((r.flags & kExcluded) == 0)
            continue;
        clearFlag(r, kLocal, localCount_);
        clearFlag(r, kRemote, remoteCount_);
        clearFlag(r, kIndex, indexCount_);
    }
}

bool ComparedSides::hasLocal(PathId id) const noexcept {
    return (row(id).flags & kLocal) != 0;
}
bool ComparedSides::hasRemote(PathId id) const noexcept {
    return (row(id).flags & kRemote) != 0;
}
bool ComparedSides::hasIndex(PathId id) const noexcept {
    return (row(id).flags & kIndex) != 0;
}
bool ComparedSides::isExcluded(PathId id) const noexcept {
    return (row(id).flags & kExcluded) != 0;
}

bool ComparedSides::isKnown(std::string_view path) const noexcept {
    const PathId id = find(path);
    return id != kNoPath && (row(id).flags & (kLocal | kRemote | kIndex | kExcluded)) != 0;
}

std::optional<ComparedSides::Local> ComparedSides::local(PathId id) const noexcept {
    const Row& r = row(id);
    if ((r.flags & kLocal) == 0)
        return std::nullopt;
    return Local{r.localSize, r.localMicros};
}

// The texts are views into the arena and must not outlive it. A missing time is told by its flag,
// since the stored 0 could also be a real time.
std::optional<ComparedSides::Remote> ComparedSides::remote(PathId id) const noexcept {
    const Row& r = row(id);
    if ((r.flags & kRemote) == 0)
        return std::nullopt;
    return Remote{
        r.remoteSize,
        (r.flags & kRemoteModified) != 0 ? std::optional(r.remoteModifiedMs) : std::nullopt,
        optionalViewOf(r.checksum), optionalViewOf(r.versionToken),
        (r.flags & kRemoteSizeKnown) != 0};
}

std::optional<ComparedSides::Index> ComparedSides::index(PathId id) const noexcept {
    const Row& r = row(id);
    if ((r.flags & kIndex) == 0)
        return std::nullopt;
    return Index{r.indexSize, r.indexMtime, optionalViewOf(r.contentHash),
                 optionalViewOf(r.remoteRef), r.lastSyncedAtMs};
}

// Lists paths with at least one side. Though const, it rewrites the cached list when stale, so
// threads must not share that call, and a reference from before a change must not be kept across
// the next call.
const std::vector<ComparedSides::SortedPath>& ComparedSides::sortedPaths() const {
    if (sortedValid_)
        return sorted_;
    sorted_.clear();
    std::size_t held = 0;
    for (PathId id = 0; id < pathCount_; ++id)
        held += (row(id).flags & (kLocal | kRemote | kIndex)) != 0 ? 1 : 0;
    sorted_.shrink_to_fit();
    sorted_.reserve(held);
    for (PathId id = 0; id < pathCount_; ++id) {
        if ((row(id).flags & (kLocal | kRemote | kIndex)) != 0)
            sorted_.emplace_back(path(id), id);
    }
    // Paths mostly come in order already: the index hands its rows over by
    // path, and an unchanged tree adds no new ones. Only what follows the
    // ordered run is sorted, then merged in.
    const auto less = [](const SortedPath& a, const SortedPath& b) {
        return utf16Less(a.view(), b.view());
    };
    // For b, c, a the ordered run is b, c; the tail a is sorted alone and the merge gives a, b, c.
    const auto ordered = std::is_sorted_until(sorted_.begin(), sorted_.end(), less);
    std::sort(ordered, sorted_.end(), less);
    std::inplace_merge(sorted_.begin(), ordered, sorted_.end(), less);
    sortedValid_ = true;
    return sorted_;
}

}  // namespace wendlemark
