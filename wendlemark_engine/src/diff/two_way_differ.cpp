#include "diff/two_way_differ.h"

#include <algorithm>
#include <optional>
#include <unordered_set>

#include "diff/conflict_name.h"
#include "util/errors.h"
#include "util/path_order.h"
#include "util/text.h"

namespace wendlemark {
namespace {

using Id = ComparedSides::PathId;
using SortedPath = ComparedSides::SortedPath;

std::optional<std::string> optionalString(const std::optional<std::string_view>& view) {
    return view ? std::optional<std::string>(*view) : std::nullopt;
}

// One side of one path, measured against its index row.
enum class State { absent, added, unchanged, changed, deleted };

constexpr int statePair(State local, State remote) {
    return static_cast<int>(local) * 8 + static_cast<int>(remote);
}

class Planner {
public:
    Planner(const ComparedSides& sides, const TwoWayDiffer::Options& in)
        : sides_(sides), in_(in), paths_(sides.sortedPaths()) {}

    TwoWayDiffResult run() {
        for (const SortedPath& ref : paths_) {
            throwIfStopped(in_.stop);
            planPath(ref);
        }
        std::int64_t localDeletes = 0;
        std::int64_t remoteDeletes = 0;
        for (const SyncOp& op : deletes_) {
            (op.kind == OpKind::deleteLocal ? localDeletes : remoteDeletes) += 1;
        }
        const bool verdict =
            deleteGuardTrips(localDeletes, static_cast<std::int64_t>(sides_.localCount())) ||
            deleteGuardTrips(remoteDeletes, static_cast<std::int64_t>(sides_.remoteCount()));
        std::vector<SyncOp> ops = std::move(transfers_);
        ops.insert(ops.end(), std::make_move_iterator(deletes_.begin()),
                   std::make_move_iterator(deletes_.end()));
        result_.plan =
            SyncPlan(std::move(ops), static_cast<std::int64_t>(sides_.remoteCount()), verdict);
        return std::move(result_);
    }

private:
    void planPath(const SortedPath& ref) {
        const std::string_view path = ref.view();
        const auto l = sides_.local(ref.id());
        const auto r = sides_.remote(ref.id());
        const auto x = sides_.index(ref.id());
        std::optional<std::string> hash;  // the local MD5, computed at most once
        const auto localHash = [&]() -> const std::string& {
            if (!hash) {
                throwIfStopped(in_.stop);
                hash = in_.hashLocal(std::string(path));  // throw: file vanished or unreadable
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
        // content (server-side encryption with SSE-KMS or SSE-C keys), and
        // would otherwise read as changed, and be downloaded again, on every
        // run. It cannot hide a wrong local copy: a download is recorded only
        // once its bytes passed the listed tag and, where it is an MD5, the
        // listed checksum (RemoteProvider::openListedDownload). Past that,
        // recorded MD5s are trusted whenever the storage reports one: a
        // provider reports either true MD5s or none.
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
            transfers_.push_back(SyncOp{OpKind::upload, std::string(path), l->size, {}});
        };
        const auto download = [&] {
            transfers_.push_back(SyncOp{OpKind::download, std::string(path), r->size, {}});
        };
        const auto resurrected = [&] {
            result_.notes.push_back(
                std::string(kResurrectedNotePrefix).append(printableName(path)));
        };
        const auto bothChanged = [&] {
            if (contentsEqual()) {
                result_.indexUpdates.push_back(
                    IndexEntry{std::string(path), l->size, l->modifiedMicros, hash,
                               optionalString(r->versionToken), in_.nowMs});
            } else {
                emitConflict(path, l, r);
            }
        };

        using S = State;
        constexpr auto pair = statePair;
        switch (pair(localState, remoteState)) {
            case pair(S::unchanged, S::unchanged):
                if (contentConfirmed || r->versionToken != x->remoteRef) {
                    result_.indexUpdates.push_back(
                        IndexEntry{std::string(path), l->size, l->modifiedMicros,
                                   hash ? hash : optionalString(x->contentHash),
                                   optionalString(r->versionToken), in_.nowMs});
                }
                break;
            case pair(S::changed, S::unchanged):
            case pair(S::added, S::absent):
                upload();
                break;
            case pair(S::deleted, S::unchanged):
                deletes_.push_back(SyncOp{OpKind::deleteRemote, std::string(path), 0, {}});
                break;
            case pair(S::unchanged, S::changed):
            case pair(S::absent, S::added):
                download();
                break;
            case pair(S::unchanged, S::deleted):
                deletes_.push_back(SyncOp{OpKind::deleteLocal, std::string(path), 0, {}});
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
                result_.indexRemovals.emplace_back(path);
                break;
            default:
                throw StateError("impossible state pair for " + std::string(path));
        }
    }

    void emitConflict(std::string_view path, const std::optional<ComparedSides::Local>& l,
                      const std::optional<ComparedSides::Remote>& r) {
        std::string name;
        for (int attempt = 0;; ++attempt) {
            name = conflictName(path, in_.deviceName, in_.dateStamp, attempt);
            if (!nameTaken(name))
                break;
        }
        chosen_.insert(name);
        const std::int64_t size = (l ? l->size : 0) + (r ? r->size : 0);
        transfers_.push_back(SyncOp{OpKind::conflict, std::string(path), size, std::move(name)});
    }

    // A name is taken by any file either side holds, filtered out or not, by
    // any index row, by a folder on either side, and by an earlier copy of
    // this plan.
    bool nameTaken(const std::string& name) {
        if (sides_.isKnown(name) || chosen_.contains(name))
            return true;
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
            [](const SortedPath& path, const std::string& p) { return utf16Less(path.view(), p); });
        if (it != paths_.end() && it->view().starts_with(prefix))
            return true;
        if (!excludedFolders_) {
            excludedFolders_.emplace();
            for (Id id = 0; id < sides_.pathCount(); ++id) {
                if (!sides_.isExcluded(id))
                    continue;
                const std::string_view path = sides_.path(id);
                for (std::size_t slash = path.find('/'); slash != std::string_view::npos;
                     slash = path.find('/', slash + 1)) {
                    excludedFolders_->insert(path.substr(0, slash));
                }
            }
        }
        return excludedFolders_->contains(name);
    }

    const ComparedSides& sides_;
    const TwoWayDiffer::Options& in_;
    TwoWayDiffResult result_;
    std::vector<SyncOp> transfers_;
    std::vector<SyncOp> deletes_;
    PathSet chosen_;
    const std::vector<SortedPath>& paths_;  // every path of the three sides, sorted
    std::optional<std::unordered_set<std::string_view>> excludedFolders_;
};

}  // namespace

TwoWayDiffResult TwoWayDiffer::compute(const Input& in) {
    return compute(comparedSidesOf(in.local, in.remote, in.index, in.excludedPaths),
                   Options{in.capabilities, in.dateStamp, in.deviceName, in.hashLocal, in.nowMs,
                           in.localPathExists, in.stop});
}

TwoWayDiffResult TwoWayDiffer::compute(const ComparedSides& sides, const Options& options) {
    return Planner(sides, options).run();
}

}  // namespace wendlemark
