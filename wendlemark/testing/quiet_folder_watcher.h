// A folder watcher that hears nothing, for the tests, benchmarks and the
// screens' fixture that arm on-change schedules but look at no folder's
// events (the fixture's demo folders are not on this machine). Every watch
// succeeds and reports no change and no end, except for the paths in
// `unreachable`, which it refuses as the system's watcher refuses a missing
// folder.
#pragma once

#include <cerrno>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "services/platform/folder_watcher.h"
#include "util/errors.h"

namespace wendlemark::testkit {

class QuietFolderWatcher final : public FolderWatcher {
public:
    std::set<std::string> unreachable;
    // Every path it was asked to watch, in order, refused ones too.
    std::vector<std::string> watched;

    std::unique_ptr<FolderWatch> watch(const std::string& path, FolderWatchHandlers) override {
        watched.push_back(path);
        if (unreachable.contains(path))
            throwFileSystemError(std::string(error_markers::kFolderUnreachableText), path, ENOENT);
        return std::make_unique<FolderWatch>();
    }
};

}  // namespace wendlemark::testkit
