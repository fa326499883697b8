#include "diff/one_way_differ.h"

#include <string>
#include <string_view>

#include "util/errors.h"

namespace wendlemark {
namespace {

using Id = ComparedSides::PathId;

enum class Verdict { keep, transfer };

std::optional<std::string> optionalString(const std::optional<std::string_view>& view) {
    return view ? std::optional<std::string>(*view) : std::nullopt;
}

// Both copies exist with the same size: decide whether the target's copy can
// stay, and record the pair when a hash proved them equal.
Verdict compareEqualSized(const OneWayDiffer::Options& in, const ComparedSides& sides, Id id,
                          const ComparedSides::Local& l, const ComparedSides::Remote& r,
                          std::vector<IndexEntry>& indexUpdates) {
    const bool comparable = in.capabilities.checksumComparable;
    const auto row = sides.index(id);
    const bool recorded = row && row->localSize == l.size && row->localMtime == l.modifiedMicros;

    if (!recorded) {
        // Without the index's word only a content comparison can spare the
        // transfer, and only against a checksum that is a true MD5.
        if (!comparable || !r.checksum)
            return Verdict::transfer;
        throwIfStopped(in.stop);
        std::string path(sides.path(id));
        std::string hash = in.hashLocal(path);  // throw: file vanished or unreadable
        if (hash != *r.checksum)
            return Verdict::transfer;
        indexUpdates.push_back(IndexEntry{std::move(path), l.size, l.modifiedMicros,
                                          std::move(hash), optionalString(r.versionToken),
                                          in.nowMs});
        return Verdict::keep;
    }

    const ComparedSides::Index& x = *row;
    // The token the storage gave at the last sync, still unchanged, vouches
    // for the copy before any checksum does: some stores report 32 hex
    // digits that are no MD5 of the content (server-side encryption), which
    // would otherwise differ from the recorded hash on every run. A row
    // written by a download was checked against that token's listing first.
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
    return compute(comparedSidesOf(in.local, in.remote, in.index),
                   Options{in.capabilities, in.direction, in.hashLocal, in.nowMs, in.stop});
}

DiffResult OneWayDiffer::compute(const ComparedSides& sides, const Options& in) {
    if (in.direction == SyncDirection::twoWay) {
        throw ArgumentError("A one-way comparison needs push or pull", "direction",
                            std::string(toName(in.direction)));
    }
    const bool push = in.direction == SyncDirection::push;
    const OpKind transferKind = push ? OpKind::upload : OpKind::download;
    const OpKind deleteKind = push ? OpKind::deleteRemote : OpKind::deleteLocal;
    const auto onSource = [&](Id id) { return push ? sides.hasLocal(id) : sides.hasRemote(id); };
    const auto onTarget = [&](Id id) { return push ? sides.hasRemote(id) : sides.hasLocal(id); };

    std::vector<SyncOp> ops;
    std::vector<IndexEntry> indexUpdates;

    // Source paths, in order: every one is either kept or transferred.
    const std::vector<ComparedSides::SortedPath>& paths = sides.sortedPaths();
    std::size_t orphans = 0;
    for (const ComparedSides::SortedPath& ref : paths) {
        throwIfStopped(in.stop);
        const Id id = ref.id();
        if (!onSource(id)) {
            orphans += onTarget(id) ? 1 : 0;
            continue;
        }
        const auto local = sides.local(id);
        const auto remote = sides.remote(id);
        const std::int64_t sourceSize = push ? local->size : remote->size;
        Verdict verdict = Verdict::transfer;
        if (local && remote && local->size == remote->size)
            verdict = compareEqualSized(in, sides, id, *local, *remote, indexUpdates);
        if (verdict == Verdict::transfer)
            ops.push_back(SyncOp{transferKind, std::string(ref.view()), sourceSize, {}});
    }

    // Target paths the source lacks go, after every transfer.
    if (orphans > 0) {
        for (const ComparedSides::SortedPath& ref : paths) {
            if (onTarget(ref.id()) && !onSource(ref.id()))
                ops.push_back(SyncOp{deleteKind, std::string(ref.view()), 0, {}});
        }
    }

    const std::size_t targetSize = push ? sides.remoteCount() : sides.localCount();
    return DiffResult{SyncPlan(std::move(ops), static_cast<std::int64_t>(targetSize)),
                      std::move(indexUpdates)};
}

}  // namespace wendlemark
