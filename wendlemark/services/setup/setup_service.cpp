#include "services/setup/setup_service.h"

#include <fcntl.h>

#include <QSaveFile>
#include <QString>
#include <cerrno>
#include <chrono>
#include <optional>
#include <set>
#include <type_traits>
#include <utility>
#include <vector>

#include "data/app_database.h"
#include "data/failed_future.h"
#include "local/local_read_file.h"
#include "services/async_steps.h"
#include "services/setup/setup_file_api.h"
#include "services/sync/sync_admission.h"
#include "services/sync/sync_controller.h"
#include "services/sync/sync_coordinator.h"
#include "services/when_finished.h"
#include "util/errors.h"
#include "util/utf8.h"

namespace wendlemark {

namespace steps = async_steps;
namespace msg = setup_service_messages;

namespace {

// The file the user chose, opened by its path: a link the user picked is
// followed, unlike the files of a pairing's folder.
LocalReadFile openChosenFile(const std::string& path) {
    int fd;
    do {
        // O_NONBLOCK only keeps a FIFO from hanging the open; adopt refuses it.
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        throwFileSystemError("Cannot open file", path, errno);
    return LocalReadFile::adopt(fd, path);  // throw FileSystemError
}

}  // namespace

// Marks an import or apply as under way until released or destroyed.
class SetupService::Busy {
public:
    explicit Busy(std::shared_ptr<bool> flag) : flag_(std::move(flag)) { *flag_ = true; }
    ~Busy() { release(); }
    Busy(const Busy&) = delete;
    Busy& operator=(const Busy&) = delete;

    void release() {
        if (flag_)
            *std::exchange(flag_, nullptr) = false;
    }

private:
    std::shared_ptr<bool> flag_;
};

namespace {

// Finishes `outer` as `inner` finished, once `cleanup` has run: whoever waits
// for the operation sees its effects undone (a hold released, a mark
// cleared) by the time it hears of the outcome.
template <typename T, typename Cleanup>
void settleAfter(const QFuture<T>& inner, QObject* context, steps::PromisePtr<T> outer,
                 Cleanup cleanup) {
    whenFinished(inner, context,
                 [outer = std::move(outer), cleanup = std::move(cleanup)](QFuture<T> done) {
                     cleanup();
                     steps::guarded(outer, [&] {
                         if constexpr (std::is_void_v<T>) {
                             resultOrCancelled(done);
                             steps::succeed(outer);
                         } else {
                             steps::succeed(outer, resultOrCancelled(done));
                         }
                     });
                 });
}

}  // namespace

struct SetupService::ApplyRun {
    SetupDocument document;
    std::shared_ptr<Busy> busy;
    std::vector<std::string> oldIds;
    std::vector<std::string> allIds;
    SyncAdmissionGate::Hold hold;
    std::size_t nextController = 0;
    steps::PromisePtr<void> promise = steps::startPromise<void>();

    // Lets syncs run again and another import start.
    void release() {
        hold.release();
        busy->release();
    }
};

SetupService::SetupService(SetupServiceDeps deps) : deps_(std::move(deps)) {
    if (deps_.database == nullptr || deps_.gate == nullptr || !deps_.coordinator ||
        !deps_.controller || !deps_.dropController || !deps_.files || !deps_.removeIndexRows ||
        !deps_.reload || !deps_.nowMs) {
        throw ArgumentError("SetupService needs every collaborator");
    }
}

std::string SetupService::readSetupFile(const std::string& path) {
    const LocalReadFile file = openChosenFile(path);  // throw FileSystemError
    // One byte past the limit is read, so a file that grows after any size
    // check is still refused rather than read in part.
    std::string text(static_cast<std::size_t>(kMaxFileBytes) + 1, '\0');
    std::size_t filled = 0;
    while (filled < text.size()) {
        const std::size_t n =
            file.readAt(text.data() + filled, text.size() - filled,
                        static_cast<std::int64_t>(filled));  // throw FileSystemError
        if (n == 0)
            break;
        filled += n;
    }
    if (filled > static_cast<std::size_t>(kMaxFileBytes))
        throw FormatError(std::string(msg::kFileTooLarge));
    text.resize(filled);
    if (!utf8::isValid(text))
        throw FileSystemError(std::string(msg::kNotUtf8), path, 0);
    return text;
}

void SetupService::writeSetupFile(const std::string& path, const std::string& text) {
    QSaveFile file(QString::fromStdString(path));
    // errno of the call that failed, read before Qt's clean-up can change it.
    const auto fail = [&](int err) {
        const std::string detail = file.errorString().toStdString();
        file.cancelWriting();
        throw FileSystemError(std::string(msg::kCannotWrite) + ": " + detail, path,
                              err != 0 ? err : EIO);
    };
    // Unbuffered, and every step checked here: Qt 6.4's QSaveFile forgets a
    // failure of the buffer's flush, and its commit then renames a
    // truncated file over the earlier one (seen under a file-size limit).
    errno = 0;
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        fail(errno);
    errno = 0;
    if (file.write(text.data(), static_cast<qint64>(text.size())) !=
            static_cast<qint64>(text.size()) ||
        !file.flush())
        fail(errno);
    errno = 0;
    if (!file.commit())
        fail(errno);
}

QFuture<bool> SetupService::exportSetup() {
    auto promise = steps::startPromise<bool>();
    steps::guarded(promise, [&] {
        steps::then(deps_.files().save(), &context_, promise,
                    [this, promise](std::optional<std::string> path) {
                        if (!path) {
                            steps::succeed(promise, false);
                            return;
                        }
                        const auto now = std::chrono::system_clock::time_point(
                            std::chrono::milliseconds(deps_.nowMs()));
                        // Validates first: an invalid setup writes nothing.
                        const std::string text = deps_.database->exportSetup(now).encodeIndented();
                        writeSetupFile(*path, text);  // throw FileSystemError
                        steps::succeed(promise, true);
                    });
    });
    return promise->future();
}

QFuture<bool> SetupService::importSetup() {
    if (*busy_)
        return failedFuture<bool>(
            std::make_exception_ptr(StateError(std::string(msg::kImportInProgress))));
    auto busy = std::make_shared<Busy>(busy_);
    auto promise = steps::startPromise<bool>();
    auto outer = steps::startPromise<bool>();
    settleAfter(promise->future(), &context_, outer, [busy] { busy->release(); });
    steps::guarded(promise, [&] {
        steps::then(deps_.files().open(), &context_, promise,
                    [this, promise, busy](std::optional<std::string> path) {
                        if (!path) {
                            steps::succeed(promise, false);
                            return;
                        }
                        SetupDocument document = SetupDocument::parse(readSetupFile(*path));
                        steps::then(apply(std::move(document), busy), &context_, promise,
                                    [promise] { steps::succeed(promise, true); });
                    });
    });
    return outer->future();
}

QFuture<void> SetupService::applySetup(SetupDocument document) {
    if (*busy_)
        return failedFuture<void>(
            std::make_exception_ptr(StateError(std::string(msg::kImportInProgress))));
    return apply(std::move(document), std::make_shared<Busy>(busy_));
}

QFuture<void> SetupService::apply(SetupDocument document, std::shared_ptr<Busy> busy) {
    // The whole document is checked before anything is cancelled or removed,
    // so a document that would be refused in the end changes nothing.
    try {
        document.validate();  // throw ArgumentError
    } catch (...) {
        return failedFuture<void>(std::current_exception());
    }

    auto run = std::make_shared<ApplyRun>();
    run->document = std::move(document);
    run->busy = std::move(busy);
    auto outer = steps::startPromise<void>();
    // The gate opens whatever the outcome.
    settleAfter(run->promise->future(), &context_, outer, [run] { run->release(); });

    steps::guarded(run->promise, [&] {
        AppDatabase& database = *deps_.database;
        SyncAdmissionGate& gate = *deps_.gate;
        SyncCoordinator& coordinator = deps_.coordinator();

        std::set<std::string> seen;
        for (const Pairing& pairing : database.listPairings()) {  // throw SqliteError
            run->oldIds.push_back(pairing.id);
            seen.insert(pairing.id);
        }
        run->allIds = run->oldIds;
        for (const Pairing& pairing : run->document.pairings) {
            if (seen.insert(pairing.id).second)
                run->allIds.push_back(pairing.id);
        }

        run->hold = gate.suspend();
        // No timer or folder watch may ask for a run from here on.
        coordinator.apply({});
        steps::then(coordinator.whenIdle(), &context_, run->promise,
                    [this, run] { waitForControllers(run); });
    });
    return outer->future();
}

// One pairing after another: previews do not pass through the coordinator,
// so each controller is waited for on its own. Ids only the document has get
// a controller here, which keeps the status it is built with.
void SetupService::waitForControllers(const std::shared_ptr<ApplyRun>& run) {
    if (run->nextController < run->allIds.size()) {
        const std::string& id = run->allIds[run->nextController++];
        steps::then(deps_.controller(id).whenIdle(), &context_, run->promise,
                    [this, run] { waitForControllers(run); });
        return;
    }
    steps::then(deps_.removeIndexRows(run->allIds), &context_, run->promise, [this, run] {
        replaceAndReload(*run);
        steps::succeed(run->promise);
    });
}

void SetupService::replaceAndReload(ApplyRun& run) {
    deps_.database->replaceSetup(run.document);  // throw ArgumentError, SqliteError

    for (const std::string& id : run.oldIds)
        deps_.dropController(id);
    // The coordinator takes the new pairing list from here; every imported
    // pairing is paused, so nothing is armed.
    deps_.reload();
}

}  // namespace wendlemark
