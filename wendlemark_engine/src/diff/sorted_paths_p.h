// Shared by the differs: the keys of their maps in the order plans use.
#pragma once

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "util/path_order.h"

namespace wendlemark::diff_detail {

// A map key with a view of its characters beside it, so that sorting reads
// the characters directly instead of going through each key's node first.
struct PathRef {
    std::string_view view;
    const std::string* key;
};

inline void sortByUtf16(std::vector<PathRef>& paths) {
    std::sort(paths.begin(), paths.end(),
              [](const PathRef& a, const PathRef& b) { return utf16Less(a.view, b.view); });
}

// A map's entry with a view of its key, for the same reason.
template <typename Map>
struct EntryRef {
    std::string_view view;
    const typename Map::value_type* node;
};

// The entries of a map, ascending by their keys' UTF-16 code units.
template <typename Map>
std::vector<EntryRef<Map>> sortedEntries(const Map& map) {
    std::vector<EntryRef<Map>> entries;
    entries.reserve(map.size());
    for (const auto& node : map)
        entries.push_back(EntryRef<Map>{node.first, &node});
    std::sort(entries.begin(), entries.end(), [](const EntryRef<Map>& a, const EntryRef<Map>& b) {
        return utf16Less(a.view, b.view);
    });
    return entries;
}

// The keys of `map` that `other` lacks, ascending by UTF-16 code units.
template <typename Map, typename Other>
std::vector<PathRef> sortedKeysMissingFrom(const Map& map, const Other& other) {
    std::vector<PathRef> keys;
    for (const auto& [key, value] : map) {
        if (!other.contains(key))
            keys.push_back(PathRef{key, &key});
    }
    sortByUtf16(keys);
    return keys;
}

}  // namespace wendlemark::diff_detail
