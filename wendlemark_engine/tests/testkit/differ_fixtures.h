// Small builders and printers shared by the differ tests.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <ostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "diff/differ_inputs.h"
#include "index/index_entry.h"
#include "model/sync_plan.h"

namespace wendlemark::testkit {

// In milliseconds, while the local modification times below are in microseconds, so the two cannot
// be compared without scaling.
inline constexpr std::int64_t kNowMs = 1'700'000'000'000;

// Local file: size and modification time in microseconds.
struct L {
    std::int64_t size;
    std::int64_t mtime;
};
// Remote file: size, checksum, version token.
struct R {
    std::int64_t size;
    std::optional<std::string> checksum;
    std::optional<std::string> token;
};
// Index row: local size and time, content hash, remote ref.
struct X {
    std::int64_t size;
    std::int64_t mtime;
    std::optional<std::string> hash;
    std::optional<std::string> ref;
};

inline LocalEntry toLocal(const std::string& path, const L& l) {
    return LocalEntry{path, l.size, l.mtime};
}
// Leaves the remote modification time empty, so tests built on this cannot depend on it.
inline RemoteEntry toRemote(const std::string& path, const R& r) {
    return RemoteEntry{path, r.size, std::nullopt, r.checksum, r.token};
}
// The default of 1 is far from kNowMs, so a row stamped with that time stands out from an
// untouched one in the "at=" part of describe.
inline IndexEntry toIndex(const std::string& path, const X& x, std::int64_t syncedAt = 1) {
    return IndexEntry{path, x.size, x.mtime, x.hash, x.ref, syncedAt};
}

// The quotes keep an empty string apart from an absent value: the first prints as "" and the
// second as a bare dash.
inline std::string opt(const std::optional<std::string>& v) {
    return v ? '"' + *v + '"' : "-";
}

inline std::string describe(const SyncOp& op) {
    std::ostringstream out;
    out << toName(op.kind) << ' ' << op.relPath << ' ' << op.sizeBytes;
    if (op.conflictRelPath)
        out << " -> " << *op.conflictRelPath;
    return out.str();
}

// Keeps the plan's order, so comparing the result also checks the order of the operations.
inline std::vector<std::string> describe(const SyncPlan& plan) {
    std::vector<std::string> out;
    for (const SyncOp& op : plan.ops())
        out.push_back(describe(op));
    return out;
}

// A row with size 5, time 7, hash "h" and no ref prints as: a.txt size=5 mtime=7 hash="h" ref=-
// at=1
inline std::string describe(const IndexEntry& e) {
    std::ostringstream out;
    out << e.relPath << " size=" << e.localSize << " mtime=" << e.localMtime
        << " hash=" << opt(e.contentHash) << " ref=" << opt(e.remoteRef)
        << " at=" << e.lastSyncedAtMs;
    return out.str();
}

inline std::vector<std::string> describe(const std::vector<IndexEntry>& rows) {
    std::vector<std::string> out;
    for (const IndexEntry& e : rows)
        out.push_back(describe(e));
    return out;
}

// A hashLocal that answers from a table and counts its calls per path.
class FakeHasher {
public:
    void set(const std::string& path, std::string md5) { md5s_[path] = std::move(md5); }
    // The callback holds a pointer to this object, which must outlive it and stay in place. Hashes
    // set later are still seen.
    HashLocal callback() {
        return [this](const std::string& path) {
            // Counted before the lookup, so a call that throws for an unknown path counts too.
            ++calls_[path];
            const auto it = md5s_.find(path);
            if (it == md5s_.end())
                throw std::runtime_error("no local file to hash: " + path);
            return it->second;
        };
    }
    // Uses find, since operator[] would add a row and is not available on a const map.
    int calls(const std::string& path) const {
        const auto it = calls_.find(path);
        return it == calls_.end() ? 0 : it->second;
    }
    int totalCalls() const {
        int n = 0;
        for (const auto& [path, count] : calls_)
            n += count;
        return n;
    }

private:
    std::map<std::string, std::string> md5s_;
    std::map<std::string, int> calls_;
};

}  // namespace wendlemark::testkit
