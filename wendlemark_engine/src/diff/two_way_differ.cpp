#include "diff/two_way_differ.h"

#include <algorithm>
#include <optional>
#include <unordered_set>

#include "diff/conflict_name.h"
#include "diff/sorted_paths_p.h"
#include "util/errors.h"
#include "util/path_order.h"

namespace wendlemark {
namespace {

using diff_detail::PathRef;

// One side of one path, measured against its index row.
enum class State { absent, added, unchanged, changed, deleted };

constexpr int statePair(State local, State remote) {
    return static_cast<int>(local) * 8 + static_cast<int>(remote);
}

class Planner {
public:
    explicit Planner(const TwoWayDiffer::Input& in) : in_(in) {}

    TwoWayDiffResult run() {
        paths_ = sortedPaths();
        for (const PathRef& ref : paths_) {
            throwIfStopped(in_.stop);
            planPath(*ref.key);
        }
        std::int64_t localDeletes = 0;
        std::int64_t remoteDeletes = 0;
        for (const SyncOp& op : deletes_) {
            (op.kind == OpKind::deleteLocal ? localDeletes : remoteDeletes) += 1;
        }
        const bool verdict =
            deleteGuardTrips(localDeletes, static_cast<std::int64_t>(in_.local.size())) ||
            deleteGuardTrips(remoteDeletes, static_cast<std::int64_t>(in_.remote.size()));
        std::vector<SyncOp> ops = std::move(transfers_);
        ops.insert(ops.end(), std::make_move_iterator(deletes_.begin()),
                   std::make_move_iterator(deletes_.end()));
        result_.plan =
            SyncPlan(std::move(ops), static_cast<std::int64_t>(in_.remote.size()), verdict);
        return std::move(result_);
    }

private:
    // The union of the three maps' keys, ascending by UTF-16 code units.
    std::vector<PathRef> sortedPaths() const {
        std::vector<PathRef> paths;
        paths.reserve(in_.local.size() + in_.remote.size() / 8 + in_.index.size() / 8);
        for (const auto& [path, entry] : in_.local)
            paths.push_back(PathRef{path, &path});
        for (const auto& [path, entry] : in_.remote) {
            if (!in_.local.contains(path))
                paths.push_back(PathRef{path, &path});
        }
        for (const auto& [path, entry] : in_.index) {
            if (!in_.local.contains(path) && !in_.remote.contains(path)) {
                paths.push_back(PathRef{path, &path});
            }
        }
        diff_detail::sortByUtf16(paths);
        return paths;
    }

    template <typename Map>
    static const typename Map::mapped_type* lookup(const Map& map, const std::string& path) {
        const auto it = map.find(path);
        return it == map.end() ? nullptr : &it->second;
    }

    void planPath(const std::string& path) {
        const LocalEntry* l = lookup(in_.local, path);
        const RemoteEntry* r = lookup(in_.remote, path);
        const IndexEntry* x = lookup(in_.index, path);
        std::optional<std::string> hash;  // the local MD5, computed at most once
        const auto localHash = [&]() -> const std::string& {
            if (!hash) {
                throwIfStopped(in_.stop);
                hash = in_.hashLocal(path);  // throw: file vanished or unreadable
            }
            return *hash;
        };

        bool contentConfirmed = false;
        State localState;
        if (!x) {
            localState = l ? State::added : State::absent;
        } else if (!l) {
            localState = State::deleted;
        } else if (l->size != x->localSize) {
            localState = State::changed;
        } else if (l->modifiedMicros == x->localMtime) {
            localState = State::unchanged;
        } else if (!x->contentHash) {
            // Nothing to compare a hash with: changed, whatever it would be.
            localState = State::changed;
        } else if (localHash() == *x->contentHash) {
            localState = State::unchanged;
            contentConfirmed = true;
        } else {
            localState = State::changed;
        }

        // The token recorded at the last sync, still unchanged, settles it
        // first: some stores report 32 hex digits that are no MD5 of the
        // content (server-side encryption), and would otherwise read as
        // changed on every run. Past that, recorded MD5s are trusted whenever
        // the storage reports one: a provider reports either true MD5s or none.
        State remoteState;
        if (!x) {
            remoteState = r ? State::added : State::absent;
        } else if (!r) {
            remoteState = State::deleted;
        } else if (x->remoteRef && r->versionToken == x->remoteRef) {
            remoteState = State::unchanged;
        } else if (r->checksum && x->contentHash) {
            remoteState = *r->checksum == *x->contentHash ? State::unchanged : State::changed;
        } else {
            remoteState = r->versionToken == x->remoteRef ? State::unchanged : State::changed;
        }

        const auto contentsEqual = [&] {
            return in_.capabilities.checksumComparable && r && r->checksum &&
                   localHash() == *r->checksum;
        };
        const auto upload = [&] {
            transfers_.push_back(SyncOp{OpKind::upload, path, l->size, {}});
        };
        const auto download = [&] {
            transfers_.push_back(SyncOp{OpKind::download, path, r->size, {}});
        };
        const auto resurrected = [&] {
            result_.notes.push_back(std::string(kResurrectedNotePrefix) + path);
        };
        const auto bothChanged = [&] {
            if (contentsEqual()) {
                result_.indexUpdates.push_back(
                    IndexEntry{path, l->size, l->modifiedMicros, hash, r->versionToken, in_.nowMs});
            } else {
                emitConflict(path, l, r);
            }
        };

        using S = State;
        constexpr auto pair = statePair;
        switch (pair(localState, remoteState)) {
            case pair(S::unchanged, S::unchanged):
                if (contentConfirmed || r->versionToken != x->remoteRef) {
                    result_.indexUpdates.push_back(IndexEntry{path, l->size, l->modifiedMicros,
                                                              hash ? hash : x->contentHash,
                                                              r->versionToken, in_.nowMs});
                }
                break;
            case pair(S::changed, S::unchanged):
            case pair(S::added, S::absent):
                upload();
                break;
            case pair(S::deleted, S::unchanged):
                deletes_.push_back(SyncOp{OpKind::deleteRemote, path, 0, {}});
                break;
            case pair(S::unchanged, S::changed):
            case pair(S::absent, S::added):
                download();
                break;
            case pair(S::unchanged, S::deleted):
                deletes_.push_back(SyncOp{OpKind::deleteLocal, path, 0, {}});
                break;
            case pair(S::changed, S::changed):
            case pair(S::added, S::added):
                bothChanged();
                break;
            case pair(S::deleted, S::changed):
                download();
                resurrected();
                break;
            case pair(S::changed, S::deleted):
                upload();
                resurrected();
                break;
            case pair(S::deleted, S::deleted):
                result_.indexRemovals.push_back(path);
                break;
            default:
                throw StateError("impossible state pair for " + path);
        }
    }

    void emitConflict(const std::string& path, const LocalEntry* l, const RemoteEntry* r) {
        std::string name;
        for (int attempt = 0;; ++attempt) {
            name = conflictName(path, in_.deviceName, in_.dateStamp, attempt);
            if (!nameTaken(name))
                break;
        }
        chosen_.insert(name);
        const std::int64_t size = (l ? l->size : 0) + (r ? r->size : 0);
        transfers_.push_back(SyncOp{OpKind::conflict, path, size, std::move(name)});
    }

    // A name is taken by any file either side holds, filtered out or not, by
    // any index row, by a folder on either side, and by an earlier copy of
    // this plan.
    bool nameTaken(const std::string& name) {
        if (in_.local.contains(name) || in_.remote.contains(name) || in_.index.contains(name) ||
            in_.excludedPaths.contains(name) || chosen_.contains(name)) {
            return true;
        }
        if (holdsKnownPath(name))
            return true;
        return in_.localPathExists && in_.localPathExists(name);
    }

    // Whether a known path lies below `name`, which would make it a folder.
    bool holdsKnownPath(const std::string& name) {
        const std::string prefix = name + '/';
        // Paths that share a prefix stand together in the sorted list.
        const auto it = std::lower_bound(
            paths_.begin(), paths_.end(), prefix,
            [](const PathRef& path, const std::string& p) { return utf16Less(path.view, p); });
        if (it != paths_.end() && it->view.starts_with(prefix))
            return true;
        if (!excludedFolders_) {
            excludedFolders_.emplace();
            for (const std::string& path : in_.excludedPaths) {
                for (std::size_t slash = path.find('/'); slash != std::string::npos;
                     slash = path.find('/', slash + 1)) {
                    excludedFolders_->insert(std::string_view(path).substr(0, slash));
                }
            }
        }
        return excludedFolders_->contains(name);
    }

    const TwoWayDiffer::Input& in_;
    TwoWayDiffResult result_;
    std::vector<SyncOp> transfers_;
    std::vector<SyncOp> deletes_;
    PathSet chosen_;
    std::vector<PathRef> paths_;  // the union of the maps' keys, sorted
    std::optional<std::unordered_set<std::string_view>> excludedFolders_;
};

}  // namespace

TwoWayDiffResult TwoWayDiffer::compute(const Input& input) {
    return Planner(input).run();
}

}  // namespace wendlemark
