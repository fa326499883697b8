#include "diff/one_way_differ.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "diff/sorted_paths_p.h"
#include "util/errors.h"

namespace wendlemark {
namespace {

using diff_detail::PathRef;
using diff_detail::sortedEntries;
using diff_detail::sortedKeysMissingFrom;

enum class Verdict { keep, transfer };

struct Sides {
    const LocalEntry& local;
    const RemoteEntry& remote;
};

// The local and the remote entry of a pair, whichever side is the source.
const LocalEntry& localOf(const LocalEntry& a, const RemoteEntry&) {
    return a;
}
const LocalEntry& localOf(const RemoteEntry&, const LocalEntry& b) {
    return b;
}
const RemoteEntry& remoteOf(const LocalEntry&, const RemoteEntry& b) {
    return b;
}
const RemoteEntry& remoteOf(const RemoteEntry& a, const LocalEntry&) {
    return a;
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
        if (!comparable || !r.checksum)
            return Verdict::transfer;
        throwIfStopped(in.stop);
        std::string hash = in.hashLocal(path);  // throw: file vanished or unreadable
        if (hash != *r.checksum)
            return Verdict::transfer;
        indexUpdates.push_back(
            IndexEntry{path, l.size, l.modifiedMicros, std::move(hash), r.versionToken, in.nowMs});
        return Verdict::keep;
    }

    const IndexEntry& x = row->second;
    // The token the storage gave at the last sync, still unchanged, vouches
    // for the copy before any checksum does: some stores report 32 hex
    // digits that are no MD5 of the content (server-side encryption), which
    // would otherwise differ from the recorded hash on every run.
    if (x.remoteRef && x.remoteRef == r.versionToken)
        return Verdict::keep;
    if (comparable && x.contentHash && r.checksum) {
        return *x.contentHash == *r.checksum ? Verdict::keep : Verdict::transfer;
    }
    // A changed token, or a row without one, cannot vouch for the remote
    // copy: transfer until a transfer records one.
    return Verdict::transfer;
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
    std::size_t matchedTargets = 0;
    const auto planTransfers = [&](const auto& source, const auto& target) {
        for (const auto& ref : sortedEntries(source)) {
            throwIfStopped(in.stop);
            const std::string& path = ref.node->first;
            const auto other = target.find(path);
            const std::int64_t sourceSize = ref.node->second.size;
            Verdict verdict = Verdict::transfer;
            if (other != target.end()) {
                ++matchedTargets;
                if (other->second.size == sourceSize) {
                    const Sides sides{localOf(ref.node->second, other->second),
                                      remoteOf(ref.node->second, other->second)};
                    verdict = compareEqualSized(in, path, sides, indexUpdates);
                }
            }
            if (verdict == Verdict::transfer) {
                ops.push_back(SyncOp{transferKind, path, sourceSize, {}});
            }
        }
    };
    if (push)
        planTransfers(in.local, in.remote);
    else
        planTransfers(in.remote, in.local);

    // Target paths the source lacks go, after every transfer.
    const std::size_t targetSize = push ? in.remote.size() : in.local.size();
    const std::vector<PathRef> orphans = matchedTargets == targetSize ? std::vector<PathRef>{}
                                         : push ? sortedKeysMissingFrom(in.remote, in.local)
                                                : sortedKeysMissingFrom(in.local, in.remote);
    for (const PathRef& ref : orphans)
        ops.push_back(SyncOp{deleteKind, *ref.key, 0, {}});

    return DiffResult{SyncPlan(std::move(ops), static_cast<std::int64_t>(targetSize)),
                      std::move(indexUpdates)};
}

}  // namespace wendlemark
