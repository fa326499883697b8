#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "index/index_entry.h"

namespace wendlemark {

using IndexMap = std::unordered_map<std::string, IndexEntry>;

// The sync index as the engine sees it. Every write commits on its own, so an
// interrupted run keeps every row it finished. Failures throw SqliteError.
class IndexStore {
public:
    virtual ~IndexStore() = default;
    virtual IndexMap loadAll(std::string_view pairingId) = 0;
    // Hands every row of the pairing to `visit`, one at a time, without
    // holding them all: for a run, which keeps them in a table of its own.
    // The entry lives only during the call. The default goes through loadAll.
    virtual void loadEach(std::string_view pairingId,
                          const std::function<void(const IndexEntry&)>& visit) {
        for (const auto& [path, entry] : loadAll(pairingId))
            visit(entry);
    }
    virtual void upsert(std::string_view pairingId, const IndexEntry& entry) = 0;
    virtual void remove(std::string_view pairingId, std::string_view relPath) = 0;
    // Upserts every row, then removes every path, all or nothing. For the
    // rows a comparison settles before any file moves: there may be one per
    // file of a pairing, and one commit each would dominate such a run. The
    // default writes them one by one.
    virtual void writeBatch(std::string_view pairingId, const std::vector<IndexEntry>& upserts,
                            const std::vector<std::string>& removals) {
        for (const IndexEntry& entry : upserts)
            upsert(pairingId, entry);
        for (const std::string& relPath : removals)
            remove(pairingId, relPath);
    }
    virtual void removeAllForPairing(std::string_view pairingId) = 0;

    // Unfinished uploads. Marked all at once before a run's transfers begin,
    // durably (a program killed during the transfers still finds them);
    // marking a path again keeps the larger size when its baseRef is the same.
    // The defaults keep none: a store without them loses only the protection.
    virtual void markUploadsStarting(std::string_view /*pairingId*/,
                                     const std::vector<UnfinishedUpload>& /*uploads*/) {}
    virtual std::vector<UnfinishedUpload> loadUnfinishedUploads(std::string_view /*pairingId*/) {
        return {};
    }
    // The marks of these paths gone (uploads that completed or never began,
    // marks that no longer speak for their path), all in one commit. A
    // completed upload's mark needs no commit of its own: the upload's row
    // carries another remoteRef than the mark's baseRef, so a mark left by a
    // program killed before this call no longer speaks for the path.
    virtual void forgetUnfinishedUploads(std::string_view /*pairingId*/,
                                         const std::vector<std::string>& /*relPaths*/) {}
    virtual void close() = 0;
};

}  // namespace wendlemark
