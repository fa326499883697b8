#pragma once

#include <cstdint>
#include <stop_token>
#include <vector>

#include "diff/differ_inputs.h"
#include "index/index_entry.h"
#include "model/sync_direction.h"
#include "model/sync_plan.h"
#include "provider/remote_provider.h"

namespace wendlemark {

// The plan of a one-way run and the index rows of files whose two copies
// were shown to be equal (written by the run before the plan is carried out).
// A one-way comparison never removes rows; the executor records transfers and
// deletes itself.
struct DiffResult {
    SyncPlan plan;
    std::vector<IndexEntry> indexUpdates;
};

// Makes the target side a mirror of the source side: push mirrors the local
// folder onto the remote side, pull the remote side onto the local folder.
// Sizes decide first; equal sizes are settled by the index row, the remote
// version token and, where the provider's checksums are comparable, MD5s.
// Pure: it reads its inputs and changes nothing.
class OneWayDiffer {
public:
    struct Input {
        ProviderCapabilities capabilities;              // only checksumComparable is read
        SyncDirection direction = SyncDirection::push;  // push or pull
        HashLocal hashLocal;
        const IndexMap& index;
        const LocalMap& local;
        std::int64_t nowMs = 0;  // lastSyncedAtMs of the rows it produces
        const RemoteMap& remote;
        std::stop_token stop = {};
    };

    // The same comparison over the sides a run prepared.
    struct Options {
        ProviderCapabilities capabilities;              // only checksumComparable is read
        SyncDirection direction = SyncDirection::push;  // push or pull
        HashLocal hashLocal;
        std::int64_t nowMs = 0;  // lastSyncedAtMs of the rows it produces
        std::stop_token stop = {};
    };

    // Transfers in ascending path order (UTF-16 code units), then deletes in
    // the same order; targetFileCount is the size of the target map and the
    // plan carries no guard verdict of its own. hashLocal is called at most
    // once per path, only for equal-sized files the index does not vouch for
    // when the remote copy has a comparable checksum.
    // Throws ArgumentError for direction twoWay, whatever hashLocal throws,
    // and CancelledError once stop is requested.
    static DiffResult compute(const Input& input);
    static DiffResult compute(const ComparedSides& sides, const Options& options);
};

using Differ = OneWayDiffer;

}  // namespace wendlemark
