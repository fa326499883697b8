/*
 * Settles a conflict between a file and its conflict copy by dropping the copy or putting it in
 * the file's place, both in the local folder and at the provider. The single and the batch entry
 * point share resolveIn, which checks the row's paths, then the stop request, then opens the
 * folder and acts. A single resolve lets errors out, while the batch turns a row's error into text
 * and goes on. Steps already done are not rolled back when a later one throws.
 */
#include "services/conflict_resolver.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <optional>

#include "local/local_folder.h"
#include "provider/hashing_file_source.h"
#include "scan/rel_path.h"
#include "services/short_error_text.h"
#include "util/errors.h"

namespace wendlemark {
namespace {

// Equal paths are refused because both destructive choices end by deleting conflictRelPath: if it
// were also relPath, the file meant to be kept would go with it.
void checkPaths(const ConflictRow& row) {
    if (!isSafeRelPath(row.relPath) || !isSafeRelPath(row.conflictRelPath) ||
        row.relPath == row.conflictRelPath) {
        throw ArgumentError(std::string(conflict_resolver_messages::kUnsafePaths));
    }
}

void keepTheirs(const LocalFolder& folder, RemoteProvider& provider, const ConflictRow& row,
                std::stop_token stop) {
    // The local copy goes first: if its removal throws, the provider's copy has not been touched.
    // relPath itself needs no change on either side.
    folder.removeFile(row.conflictRelPath);          // throw FileSystemError
    provider.deleteFile(row.conflictRelPath, stop);  // throw
}

void keepMine(const LocalFolder& folder, RemoteProvider& provider, const ConflictRow& row,
              std::stop_token stop) {
    // The upload reads the descriptor opened here, so the bytes sent are the
    // copy's even if its name changes meanwhile.
    auto copy = std::make_shared<const LocalReadFile>(
        folder.openRead(row.conflictRelPath));     // throw FileSystemError
    const std::int64_t size = copy->facts().size;  // throw FileSystemError
    HashingFileSource source(copy, row.relPath, size);
    // Upload, rename, delete, in this order: the provider's copy is removed only once its content
    // is stored under relPath and the local rename has succeeded. A failed upload leaves the
    // conflict copy in place on both sides.
    provider.upload(source, stop);                             // throw
    folder.renameReplacing(row.conflictRelPath, row.relPath);  // throw FileSystemError
    provider.deleteFile(row.conflictRelPath, stop);            // throw
}

// resolve with the local folder opened on first use and kept for the next
// rows: a thousand rows open the pairing's root once.
void resolveIn(std::optional<LocalFolder>& folder, const std::string& localRoot,
               RemoteProvider& provider, ConflictResolution resolution, const ConflictRow& row,
               std::stop_token stop) {
    checkPaths(row);  // throw ArgumentError
    if (resolution == ConflictResolution::keepBoth)
        return;
    if (stop.stop_requested())
        throw CancelledError();
    // When opening throws, the optional stays empty, so the next row of a batch tries to open the
    // root again.
    if (!folder)
        folder.emplace(localRoot);  // throw FileSystemError
    switch (resolution) {
        case ConflictResolution::keepTheirs:
            keepTheirs(*folder, provider, row, stop);
            return;
        case ConflictResolution::keepMine:
            keepMine(*folder, provider, row, stop);
            return;
        case ConflictResolution::keepBoth:
            return;
    }
}

}  // namespace

void ConflictResolver::resolve(const std::string& localRoot, RemoteProvider& provider,
                               ConflictResolution resolution, const ConflictRow& row,
                               std::stop_token stop) {
    std::optional<LocalFolder> folder;
    resolveIn(folder, localRoot, provider, resolution, row, stop);
}

ConflictResolutionResult ConflictResolver::resolveAll(
    const std::map<std::int64_t, ConflictResolution>& choices, const std::string& localRoot,
    RemoteProvider& provider, const std::vector<ConflictRow>& rows, std::stop_token stop) {
    ConflictResolutionResult result;
    std::optional<LocalFolder> folder;
    for (const ConflictRow& row : rows) {
        // A row without a choice is left out of both resolved and failures.
        const auto choice = choices.find(row.id);
        if (choice == choices.end())
            continue;
        if (stop.stop_requested())
            break;
        try {
            resolveIn(folder, localRoot, provider, choice->second, row, stop);
            result.resolved[row.id] = choice->second;
        } catch (...) {
            std::string text =
                shortErrorText(errorText(std::current_exception()), kFailureTextUnits);
            // Failures are kept per relPath, though resolved goes by row id. If two rows for a.txt
            // both fail, one entry remains, at the first one's position with the second one's
            // text.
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
