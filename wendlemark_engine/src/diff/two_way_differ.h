#pragma once

#include <cstdint>
#include <functional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "diff/differ_inputs.h"
#include "index/index_entry.h"
#include "model/sync_plan.h"
#include "provider/remote_provider.h"

namespace wendlemark {

inline constexpr std::string_view kResurrectedNotePrefix = "resurrected (edit beat deletion): ";

// What a two-way comparison asks of the run: the plan, the index rows to
// write and the paths whose rows to delete (both before the plan is carried
// out, updates first), and lines for the report's notes.
struct TwoWayDiffResult {
    SyncPlan plan;
    std::vector<IndexEntry> indexUpdates;
    std::vector<std::string> indexRemovals;
    std::vector<std::string> notes;
};

// Merges both sides against the sync index: each side of each path is
// absent, added, unchanged, changed or deleted relative to its row, and the
// pair decides. An edit on one side always beats a deletion on the other;
// when both sides changed and the contents cannot be shown equal, the
// remote version keeps the path and this device's version is kept beside it
// as a conflict copy. Pure: it reads its inputs and changes nothing.
class TwoWayDiffer {
public:
    struct Input {
        ProviderCapabilities capabilities;  // only checksumComparable is read
        std::string dateStamp;              // local date "YYYY-MM-DD", for conflict copy names
        std::string deviceName;             // names conflict copies
        HashLocal hashLocal;
        const IndexMap& index;
        const LocalMap& local;
        std::int64_t nowMs = 0;  // lastSyncedAtMs of the rows it produces
        const RemoteMap& remote;
        // Every path the run took out of the three maps: files on either side
        // and index rows that the filter or ignore rules keep out of this run.
        // A conflict copy never takes one of these names (nor a name of the
        // maps), so it can never land on a file the run does not see.
        const PathSet& excludedPaths;
        // Optional: whether anything at all exists at a local relative path
        // (the scan does not report symbolic links, empty folders or special
        // files). Asked only for conflict copy candidates.
        std::function<bool(const std::string& relPath)> localPathExists = {};
        std::stop_token stop = {};
        // Optional: this device's uploads that did not finish (below).
        const UnfinishedUploadMap* unfinishedUploads = nullptr;
    };

    // The same comparison over the sides a run prepared: their excluded
    // paths take the place of excludedPaths.
    struct Options {
        ProviderCapabilities capabilities;
        std::string dateStamp;
        std::string deviceName;
        HashLocal hashLocal;
        std::int64_t nowMs = 0;
        std::function<bool(const std::string& relPath)> localPathExists = {};
        std::stop_token stop = {};
        const UnfinishedUploadMap* unfinishedUploads = nullptr;
    };

    // An upload of this device that did not finish, whose mark still speaks
    // for the path (its baseRef is the row's remoteRef, both absent without
    // a row), never reads as a remote edit while the remote copy is no
    // longer than that upload: such a copy may be the upload cut short. The
    // local file is then sent again, or, when it is gone, the remote copy is
    // deleted; no conflict copy, no download.
    //
    // Transfers (uploads, downloads, conflicts) in ascending path order
    // (UTF-16 code units), then deletes of both kinds in the same order;
    // targetFileCount is the number of remote files, and the guard verdict is
    // taken per side: at least ten deletes that are more than a quarter of
    // that side's files. hashLocal is called at most once per path.
    // Throws whatever hashLocal throws, StateError for an inconsistent set of
    // maps, and CancelledError once stop is requested.
    static TwoWayDiffResult compute(const Input& input);
    static TwoWayDiffResult compute(const ComparedSides& sides, const Options& options);
};

}  // namespace wendlemark
