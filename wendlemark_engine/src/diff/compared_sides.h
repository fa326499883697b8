// The three sides of one run (local files, remote files, index rows) as the
// comparison reads them, kept compactly: every path is stored once, in a
// table all three sides share, and each path holds one fixed-size record
// with what each side says about it. A run over a million files holds a
// million of these, so the layout is about bytes per file: a map of strings
// per side held every path three times over, and each key twice.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "index/index_entry.h"
#include "model/remote_entry.h"

namespace wendlemark {

class ComparedSides {
public:
    using PathId = std::uint32_t;
    static constexpr PathId kNoPath = ~PathId{0};

    struct Local {
        std::int64_t size = 0;
        std::int64_t modifiedMicros = 0;
    };
    // The views below point into the table and live as long as it does.
    struct Remote {
        std::int64_t size = 0;
        std::optional<std::int64_t> modifiedMs;
        std::optional<std::string_view> checksum;
        std::optional<std::string_view> versionToken;
        bool sizeKnown = true;

        RemoteEntry toEntry(std::string_view relPath) const;
    };
    struct Index {
        std::int64_t localSize = 0;
        std::int64_t localMtime = 0;
        std::optional<std::string_view> contentHash;
        std::optional<std::string_view> remoteRef;
        std::int64_t lastSyncedAtMs = 0;
    };

    // One path of the sorted list: its characters and its id.
    class SortedPath {
    public:
        SortedPath(std::string_view path, PathId id)
            : data_(path.data()), size_(static_cast<std::uint32_t>(path.size())), id_(id) {}
        std::string_view view() const noexcept { return {data_, size_}; }
        PathId id() const noexcept { return id_; }

    private:
        const char* data_;
        std::uint32_t size_;
        PathId id_;
    };

    ComparedSides();
    ~ComparedSides();
    ComparedSides(ComparedSides&&) noexcept;
    ComparedSides& operator=(ComparedSides&&) noexcept;
    ComparedSides(const ComparedSides&) = delete;
    ComparedSides& operator=(const ComparedSides&) = delete;

    // Filling in. Each copies what it keeps; a later value of a path on the
    // same side replaces the earlier one.
    PathId intern(std::string_view path);
    void setLocal(std::string_view path, std::int64_t size, std::int64_t modifiedMicros);
    void setRemote(const RemoteEntry& entry);
    void setIndex(const IndexEntry& entry);
    // Records a path as kept out of this run. Its name stays taken for
    // conflict copies; dropExcluded takes it off every side.
    void markExcluded(std::string_view path);
    // Takes every path marked excluded off all three sides.
    void dropExcluded();

    // Reading.
    PathId find(std::string_view path) const noexcept;
    std::string_view path(PathId id) const noexcept;
    std::size_t pathCount() const noexcept { return pathCount_; }
    std::optional<Local> local(PathId id) const noexcept;
    std::optional<Remote> remote(PathId id) const noexcept;
    std::optional<Index> index(PathId id) const noexcept;
    bool hasLocal(PathId id) const noexcept;
    bool hasRemote(PathId id) const noexcept;
    bool hasIndex(PathId id) const noexcept;
    bool isExcluded(PathId id) const noexcept;
    // Whether a name is known at all: on a side, or marked excluded.
    bool isKnown(std::string_view path) const noexcept;
    std::size_t localCount() const noexcept { return localCount_; }
    std::size_t remoteCount() const noexcept { return remoteCount_; }
    std::size_t indexCount() const noexcept { return indexCount_; }
    // Every path at least one side holds, ascending by UTF-16 code units.
    // Built on the first call after a change; not safe to call from two
    // threads at once.
    const std::vector<SortedPath>& sortedPaths() const;

private:
    struct Row;
    class Arena;

    Row& row(PathId id) noexcept;
    const Row& row(PathId id) const noexcept;
    void grow();
    void setFlag(Row& r, std::uint8_t flag, std::size_t& count) noexcept;
    void clearFlag(Row& r, std::uint8_t flag, std::size_t& count) noexcept;
    const char* keep(const std::optional<std::string>& text);

    std::unique_ptr<Arena> arena_;
    std::vector<std::unique_ptr<Row[]>> chunks_;
    // Open addressing over the paths: each slot holds a path's hash (low 32
    // bits) and its id + 1 (0 when free), so that a probe reads a row only
    // when the hashes agree.
    struct Slot {
        std::uint32_t hash;
        PathId idPlusOne;
    };
    std::vector<Slot> slots_;
    std::size_t pathCount_ = 0;
    std::size_t localCount_ = 0;
    std::size_t remoteCount_ = 0;
    std::size_t indexCount_ = 0;
    mutable std::vector<SortedPath> sorted_;
    mutable bool sortedValid_ = false;
};

}  // namespace wendlemark
