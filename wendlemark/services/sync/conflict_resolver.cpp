#include "services/sync/conflict_resolver.h"

#include <QLoggingCategory>
#include <QString>
#include <algorithm>
#include <exception>
#include <memory>
#include <optional>

#include "local/local_folder.h"
#include "provider/hashing_file_source.h"
#include "provider/upload_token.h"
#include "scan/rel_path.h"
#include "services/sync/short_error_text.h"
#include "util/clock.h"
#include "util/errors.h"

namespace wendlemark {
namespace {

Q_LOGGING_CATEGORY(lcResolver, "wendlemark.resolver", QtInfoMsg)

void checkPaths(const ConflictRow& row) {
    if (!isSafeRelPath(row.relPath) || !isSafeRelPath(row.conflictRelPath) ||
        row.relPath == row.conflictRelPath) {
        throw ArgumentError(std::string(conflict_resolver_messages::kUnsafePaths));
    }
}

// The index rows are a record, not a step: the files are settled whether
// or not a row could be written, so a failure is only logged.
template <typename Write>
void record(const ResolutionIndex* index, const std::string& relPath, Write&& write) {
    if (index == nullptr)
        return;
    try {
        write(index->store, index->pairingId);
    } catch (...) {
        qCWarning(lcResolver).noquote()
            << "The sync index row of a resolved conflict could not be written for"
            << QString::fromStdString(relPath) << ":"
            << QString::fromStdString(errorText(std::current_exception()));
    }
}

void forgetCopy(const ResolutionIndex* index, const ConflictRow& row) {
    record(index, row.conflictRelPath, [&](IndexStore& store, const std::string& pairingId) {
        store.remove(pairingId, row.conflictRelPath);  // throw SqliteError
    });
}

// The copy's row goes only once the copy is gone on both sides: were the
// remote delete to fail, the next run then deletes it remotely instead of
// bringing it back.
void keepTheirs(const LocalFolder& folder, RemoteProvider& provider, const ConflictRow& row,
                const ResolutionIndex* index, std::stop_token stop) {
    folder.removeFile(row.conflictRelPath);          // throw FileSystemError
    provider.deleteFile(row.conflictRelPath, stop);  // throw
    forgetCopy(index, row);
}

void keepMine(const LocalFolder& folder, RemoteProvider& provider, const ConflictRow& row,
              const ResolutionIndex* index, std::stop_token stop) {
    // The upload reads the descriptor opened here, so the bytes sent are the
    // copy's even if its name changes meanwhile. Its size and time are read
    // before the bytes, as a run's upload does: a change while they are sent
    // shows on the next run instead of being covered by the file's row. The
    // move keeps the time, so they are also what the file's path holds then.
    auto copy = std::make_shared<const LocalReadFile>(
        folder.openRead(row.conflictRelPath));   // throw FileSystemError
    const LocalFileFacts facts = copy->facts();  // throw FileSystemError
    HashingFileSource source(copy, row.relPath, facts.size);
    const RemoteEntry stored = provider.upload(source, stop);  // throw
    folder.renameReplacing(row.conflictRelPath, row.relPath);  // throw FileSystemError
    // The token the next listing gives, so that the next run does not take
    // this upload for a remote change.
    const std::optional<std::string> token = readBackToken(
        provider, UploadedFile{row.relPath, facts.size, source.md5(), stored.versionToken}, stop);
    record(index, row.relPath, [&](IndexStore& store, const std::string& pairingId) {
        store.upsert(pairingId,
                     IndexEntry{row.relPath, facts.size, facts.modifiedMicros, source.md5(), token,
                                currentTimeMs()});  // throw SqliteError
    });
    provider.deleteFile(row.conflictRelPath, stop);  // throw
    forgetCopy(index, row);
}

// resolve with the local folder opened on first use and kept for the next
// rows: a thousand rows open the pairing's root once.
void resolveIn(std::optional<LocalFolder>& folder, const std::string& localRoot,
               RemoteProvider& provider, ConflictResolution resolution, const ConflictRow& row,
               const ResolutionIndex* index, std::stop_token stop) {
    checkPaths(row);  // throw ArgumentError
    if (resolution == ConflictResolution::keepBoth)
        return;
    if (stop.stop_requested())
        throw CancelledError();
    if (!folder)
        folder.emplace(localRoot);  // throw FileSystemError
    switch (resolution) {
        case ConflictResolution::keepTheirs:
            keepTheirs(*folder, provider, row, index, stop);
            return;
        case ConflictResolution::keepMine:
            keepMine(*folder, provider, row, index, stop);
            return;
        case ConflictResolution::keepBoth:
            return;
    }
}

}  // namespace

void ConflictResolver::resolve(const std::string& localRoot, RemoteProvider& provider,
                               ConflictResolution resolution, const ConflictRow& row,
                               const ResolutionIndex* index, std::stop_token stop) {
    std::optional<LocalFolder> folder;
    resolveIn(folder, localRoot, provider, resolution, row, index, stop);
}

ConflictResolutionResult ConflictResolver::resolveAll(
    const std::map<std::int64_t, ConflictResolution>& choices, const std::string& localRoot,
    RemoteProvider& provider, const std::vector<ConflictRow>& rows, const ResolutionIndex* index,
    std::stop_token stop) {
    ConflictResolutionResult result;
    std::optional<LocalFolder> folder;
    for (const ConflictRow& row : rows) {
        const auto choice = choices.find(row.id);
        if (choice == choices.end())
            continue;
        if (stop.stop_requested())
            break;
        try {
            resolveIn(folder, localRoot, provider, choice->second, row, index, stop);
            result.resolved[row.id] = choice->second;
        } catch (...) {
            std::string text =
                shortErrorText(errorText(std::current_exception()), kFailureTextUnits);
            auto& failures = result.failures;
            const auto earlier = std::find_if(failures.begin(), failures.end(), [&](const auto& f) {
                return f.first == row.relPath;
            });
            if (earlier != failures.end())
                earlier->second = std::move(text);
            else
                failures.emplace_back(row.relPath, std::move(text));
        }
    }
    return result;
}

}  // namespace wendlemark
