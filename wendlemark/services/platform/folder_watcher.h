// Watching one folder's direct contents for changes, behind one interface;
// the host hands the application the platform's implementation (inotify on
// Linux), and tests that want no watching take testkit::QuietFolderWatcher.
// Qt's own watcher is not used: it misses appends to and touches of existing
// files, and drops the watch of a removed folder without a word.
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace wendlemark {

// A live watch. Destroying it ends the watch; no handler is called after.
class FolderWatch {
public:
    virtual ~FolderWatch() = default;
};

struct FolderWatchHandlers {
    // Something directly inside the folder was created, changed, touched,
    // removed or moved, or the system lost events and cannot say what. A
    // burst of changes may be reported as one call.
    std::function<void()> onChange;
    // The watch ended by itself: the folder was removed, moved away or
    // unmounted, or the watch failed. `reason` is for the log. No handler is
    // called afterwards, and the watch is not restarted.
    std::function<void(const std::string& reason)> onEnd;
};

// Handlers run on the event loop of the thread that created the watcher (the
// main thread); they may start or end watches, but must not destroy the
// watcher itself.
class FolderWatcher {
public:
    virtual ~FolderWatcher() = default;

    // Starts watching `path` itself, not its subfolders.
    // throw FileSystemError "Folder unreachable" with the path (the folder is
    //   missing or not a folder, or the system has no watch left)
    virtual std::unique_ptr<FolderWatch> watch(const std::string& path,
                                               FolderWatchHandlers handlers) = 0;
};

}  // namespace wendlemark
