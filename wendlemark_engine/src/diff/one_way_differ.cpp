#include "diff/one_way_differ.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "util/errors.h"
#include "util/path_order.h"

namespace wendlemark {
namespace {

enum class Verdict { keep, transfer };

struct Sides {
    const LocalEntry& local;
    const RemoteEntry& remote;
};

void throwIfStopped(const std::stop_token& stop) {
    if (stop.stop_requested()) throw CancelledError();
}

// Both copies exist with the same size: decide whether the target's copy can
// stay, and record the pair when a hash proved them equal.
Verdict compareEqualSized(const OneWayDiffer::Input& in, const std::string& path, Sides sides,
                          std::vector<IndexEntry>& indexUpdates) {
    const LocalEntry& l = sides.local;
    const RemoteEntry& r = sides.remote;
    const bool comparable = in.capabilities.checksumComparable;
    const auto row = in.index.find(path);
    const bool recorded = row != in.index.end() && row->second.localSize == l.size &&
                          row->second.localMtime == l.modifiedMicros;

    if (!recorded) {
        // Without the index's word only a content comparison can spare the
        // transfer, and only against a checksum that is a true MD5.
        if (!comparable || !r.checksum) return Verdict::transfer;
        throwIfStopped(in.stop);
        std::string hash = in.hashLocal(path);  // throw: file vanished or unreadable
        if (hash != *r.checksum) return Verdict::transfer;
        indexUpdates.push_back(IndexEntry{path, l.size, l.modifiedMicros, std::move(hash),
                                          r.versionToken, in.nowMs});
        return Verdict::keep;
    }

    const IndexEntry& x = row->second;
    if (comparable && x.contentHash && r.checksum) {
        return *x.contentHash == *r.checksum ? Verdict::keep : Verdict::transfer;
    }
    // A row without a token cannot vouch for the remote copy: transfer until
    // a transfer records one.
    if (x.remoteRef) return x.remoteRef == r.versionToken ? Verdict::keep : Verdict::transfer;
    return Verdict::transfer;
}

template <typename Map>
std::vector<const std::string*> sortedKeys(const Map& map) {
    std::vector<const std::string*> keys;
    keys.reserve(map.size());
    for (const auto& [key, value] : map) keys.push_back(&key);
    std::sort(keys.begin(), keys.end(),
              [](const std::string* a, const std::string* b) { return utf16Less(*a, *b); });
    return keys;
}

}  // namespace

DiffResult OneWayDiffer::compute(const Input& in) {
    if (in.direction == SyncDirection::twoWay) {
        throw ArgumentError("A one-way comparison needs push or pull", "direction",
                            std::string(toName(in.direction)));
    }
    const bool push = in.direction == SyncDirection::push;
    const OpKind transferKind = push ? OpKind::upload : OpKind::download;
    const OpKind deleteKind = push ? OpKind::deleteRemote : OpKind::deleteLocal;

    std::vector<SyncOp> ops;
    std::vector<IndexEntry> indexUpdates;

    // Source paths, in order: every one is either kept or transferred.
    const std::vector<const std::string*> sourcePaths = push ? sortedKeys(in.local) : sortedKeys(in.remote);
    for (const std::string* pathPtr : sourcePaths) {
        throwIfStopped(in.stop);
        const std::string& path = *pathPtr;
        const auto l = in.local.find(path);
        const auto r = in.remote.find(path);
        const std::int64_t sourceSize = push ? l->second.size : r->second.size;
        const bool targetMissing = push ? r == in.remote.end() : l == in.local.end();

        Verdict verdict = Verdict::transfer;
        if (!targetMissing && l->second.size == r->second.size) {
            verdict = compareEqualSized(in, path, Sides{l->second, r->second}, indexUpdates);
        }
        if (verdict == Verdict::transfer) ops.push_back(SyncOp{transferKind, path, sourceSize, {}});
    }

    // Target paths the source lacks go, after every transfer.
    const auto orphansOf = [](const auto& targetMap, const auto& sourceMap) {
        std::vector<const std::string*> paths;
        for (const auto& [path, entry] : targetMap) {
            if (!sourceMap.contains(path)) paths.push_back(&path);
        }
        std::sort(paths.begin(), paths.end(),
                  [](const std::string* a, const std::string* b) { return utf16Less(*a, *b); });
        return paths;
    };
    const std::vector<const std::string*> orphans =
        push ? orphansOf(in.remote, in.local) : orphansOf(in.local, in.remote);
    for (const std::string* path : orphans) ops.push_back(SyncOp{deleteKind, *path, 0, {}});

    const auto targetCount = static_cast<std::int64_t>(push ? in.remote.size() : in.local.size());
    return DiffResult{SyncPlan(std::move(ops), targetCount), std::move(indexUpdates)};
}

}  // namespace wendlemark
