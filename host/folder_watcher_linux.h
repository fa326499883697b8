// Folder watching on Linux: inotify, read through a QSocketNotifier on the
// event loop of the thread that creates the watcher (the main thread). One
// inotify instance per watcher, opened at the first watch, and one
// non-recursive kernel watch per folder, which two watches of one folder
// share. A flood of events is read in batches, so that it cannot starve the
// loop; when the kernel's queue overflows, every watch hears of a change.
#pragma once

#include <memory>
#include <string>

#include "services/platform/folder_watcher.h"

namespace wendlemark {

class FolderWatcherLinux final : public FolderWatcher {
public:
    FolderWatcherLinux();
    ~FolderWatcherLinux() override;
    FolderWatcherLinux(const FolderWatcherLinux&) = delete;
    FolderWatcherLinux& operator=(const FolderWatcherLinux&) = delete;

    // throw FileSystemError "Folder unreachable" (also when the system has
    //   no inotify instance or watch left)
    std::unique_ptr<FolderWatch> watch(const std::string& path,
                                       FolderWatchHandlers handlers) override;

    class Inotify;  // the implementation's, opaque here

private:
    std::shared_ptr<Inotify> inotify_;
};

}  // namespace wendlemark
