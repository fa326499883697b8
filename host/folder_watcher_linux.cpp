#include "folder_watcher_linux.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <QTimer>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <exception>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "services/sync/coordinator_log.h"
#include "util/errors.h"

namespace wendlemark {
namespace {

// Every kind of change of an entry directly inside the folder, and the
// folder's own removal or move. IN_ONLYDIR refuses a path that is not a
// folder.
constexpr std::uint32_t kWatchMask = IN_CREATE | IN_DELETE | IN_MODIFY | IN_CLOSE_WRITE |
                                     IN_ATTRIB | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF |
                                     IN_MOVE_SELF | IN_ONLYDIR;
// Events after which the folder is no longer watched where it was.
constexpr std::uint32_t kEndMask = IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT | IN_IGNORED;
// A wake-up reads at most this many buffers, so that a flood of events
// (a program creating thousands of files) does not starve the main loop;
// the notifier wakes again for the rest.
constexpr int kMaxReadsPerWake = 16;
// After a wake-up that found events the notifier rests this long, so that a
// flood is read in large batches instead of one wake-up (and two context
// switches) per event. Nothing needs the events sooner: the coordinator waits
// 5 seconds after the last change anyway. The kernel queues 16384 events by
// default, far more than arrive in this time at the pace of a program
// creating files; should it overflow, the overflow counts as a change.
constexpr int kRestAfterEventsMs = 25;

const char* endReason(std::uint32_t mask) {
    if (mask & IN_DELETE_SELF)
        return "folder removed";
    if (mask & IN_MOVE_SELF)
        return "folder moved";
    if (mask & IN_UNMOUNT)
        return "file system unmounted";
    return "watch removed by the system";
}

}  // namespace

class FolderWatcherLinux::Inotify {
public:
    Inotify() = default;
    Inotify(const Inotify&) = delete;
    Inotify& operator=(const Inotify&) = delete;
    ~Inotify() {
        rest_.reset();
        notifier_.reset();
        if (fd_ >= 0)
            ::close(fd_);
    }

    // throw FileSystemError "Folder unreachable"
    std::uint64_t add(const std::string& path, FolderWatchHandlers handlers) {
        open(path);
        const int wd = ::inotify_add_watch(fd_, path.c_str(), kWatchMask);
        if (wd < 0)
            throwFileSystemError(std::string(error_markers::kFolderUnreachableText), path, errno);
        const std::uint64_t id = nextId_++;
        subscribers_.emplace(
            id, Subscriber{wd, std::make_shared<FolderWatchHandlers>(std::move(handlers))});
        idsByWd_[wd].push_back(id);
        qCDebug(lcCoordinator) << "Watching" << path.c_str();
        return id;
    }

    void remove(std::uint64_t id) {
        const auto it = subscribers_.find(id);
        if (it == subscribers_.end())
            return;  // ended already
        const int wd = it->second.wd;
        subscribers_.erase(it);
        const auto ids = idsByWd_.find(wd);
        if (ids == idsByWd_.end())
            return;
        std::erase(ids->second, id);
        if (ids->second.empty()) {
            idsByWd_.erase(ids);
            ::inotify_rm_watch(fd_, wd);
        }
    }

private:
    using Handlers = std::shared_ptr<FolderWatchHandlers>;
    struct Subscriber {
        int wd;
        Handlers handlers;
    };
    struct Ended {
        Handlers handlers;
        std::string reason;
    };

    void open(const std::string& path) {
        if (broken_) {
            rest_.reset();
            notifier_.reset();
            ::close(fd_);
            fd_ = -1;
            broken_ = false;
        }
        if (fd_ >= 0)
            return;
        fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (fd_ < 0)
            throwFileSystemError(std::string(error_markers::kFolderUnreachableText), path, errno);
        notifier_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Read);
        QObject::connect(notifier_.get(), &QSocketNotifier::activated, notifier_.get(),
                         [this] { readEvents(); });
        rest_ = std::make_unique<QTimer>();
        rest_->setSingleShot(true);
        rest_->setInterval(kRestAfterEventsMs);
        QObject::connect(rest_.get(), &QTimer::timeout, notifier_.get(), [this] {
            if (!broken_)
                notifier_->setEnabled(true);
        });
    }

    // Reads what the kernel has queued, then calls the handlers: one change
    // call per watch however many events it had, then the ends. Handlers are
    // looked up again before each call, as an earlier one may have ended the
    // watch.
    void readEvents() {
        std::vector<int> changedWds;
        std::unordered_set<int> seenWds;
        std::vector<Ended> ended;
        bool overflow = false;
        bool read = false;
        for (int reads = 0; reads < kMaxReadsPerWake; ++reads) {
            const ssize_t n = ::read(fd_, buffer_.data(), buffer_.size());
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
                break;
            if (n <= 0) {
                failAll(n < 0 ? std::strerror(errno) : "inotify closed", ended);
                break;
            }
            read = true;
            for (ssize_t at = 0; at < n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer_.data() + at);
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
                if (event->mask & IN_Q_OVERFLOW) {
                    overflow = true;
                    continue;
                }
                const auto ids = idsByWd_.find(event->wd);
                if (ids == idsByWd_.end())
                    continue;  // a watch we ended; its last events are of no interest
                if (event->mask & kEndMask) {
                    endWatch(ids->first, event->mask, ended);
                    continue;
                }
                if (seenWds.insert(event->wd).second)
                    changedWds.push_back(event->wd);
            }
        }
        if (read && !broken_) {
            notifier_->setEnabled(false);
            rest_->start();
        }

        std::vector<std::uint64_t> changed;
        if (overflow) {
            // The kernel dropped events: every watch may have missed a change.
            qCDebug(lcCoordinator) << "The folder-change queue overflowed";
            for (const auto& [id, subscriber] : subscribers_)
                changed.push_back(id);
        } else {
            for (const int wd : changedWds) {
                const auto ids = idsByWd_.find(wd);
                if (ids != idsByWd_.end())
                    changed.insert(changed.end(), ids->second.begin(), ids->second.end());
            }
        }
        for (const std::uint64_t id : changed) {
            const auto it = subscribers_.find(id);
            if (it == subscribers_.end())
                continue;
            const Handlers handlers = it->second.handlers;
            call("change", [&] {
                if (handlers->onChange)
                    handlers->onChange();
            });
        }
        for (const Ended& end : ended)
            call("end", [&] {
                if (end.handlers->onEnd)
                    end.handlers->onEnd(end.reason);
            });
    }

    void endWatch(int wd, std::uint32_t mask, std::vector<Ended>& ended) {
        const auto ids = idsByWd_.find(wd);
        for (const std::uint64_t id : ids->second) {
            const auto it = subscribers_.find(id);
            ended.push_back(Ended{it->second.handlers, endReason(mask)});
            subscribers_.erase(it);
        }
        idsByWd_.erase(ids);
        // A moved folder would go on being watched at its new place.
        if (!(mask & IN_IGNORED))
            ::inotify_rm_watch(fd_, wd);
    }

    void failAll(const std::string& reason, std::vector<Ended>& ended) {
        qCWarning(lcCoordinator) << "Reading folder changes failed:" << reason.c_str();
        for (auto& [id, subscriber] : subscribers_)
            ended.push_back(Ended{subscriber.handlers, reason});
        subscribers_.clear();
        idsByWd_.clear();
        // The notifier is inside its own signal here: it is replaced at the
        // next watch, not now.
        notifier_->setEnabled(false);
        broken_ = true;
    }

    template <typename F>
    static void call(const char* what, F&& f) {
        try {
            f();
        } catch (const std::exception& error) {
            qCWarning(lcCoordinator)
                << "A folder-watch" << what << "handler failed:" << error.what();
        } catch (...) {
            qCWarning(lcCoordinator) << "A folder-watch" << what << "handler failed";
        }
    }

    int fd_ = -1;
    bool broken_ = false;
    std::unique_ptr<QSocketNotifier> notifier_;
    std::unique_ptr<QTimer> rest_;  // re-enables the notifier
    std::uint64_t nextId_ = 1;
    std::unordered_map<std::uint64_t, Subscriber> subscribers_;
    std::unordered_map<int, std::vector<std::uint64_t>> idsByWd_;
    alignas(inotify_event) std::array<char, 64 * 1024> buffer_{};
};

namespace {

class InotifyWatch final : public FolderWatch {
public:
    InotifyWatch(std::weak_ptr<FolderWatcherLinux::Inotify> inotify, std::uint64_t id)
        : inotify_(std::move(inotify)), id_(id) {}
    ~InotifyWatch() override {
        if (auto inotify = inotify_.lock())
            inotify->remove(id_);
    }

private:
    std::weak_ptr<FolderWatcherLinux::Inotify> inotify_;
    std::uint64_t id_;
};

}  // namespace

FolderWatcherLinux::FolderWatcherLinux() : inotify_(std::make_shared<Inotify>()) {}

FolderWatcherLinux::~FolderWatcherLinux() = default;

std::unique_ptr<FolderWatch> FolderWatcherLinux::watch(const std::string& path,
                                                       FolderWatchHandlers handlers) {
    const std::uint64_t id = inotify_->add(path, std::move(handlers));
    return std::make_unique<InotifyWatch>(inotify_, id);
}

}  // namespace wendlemark
