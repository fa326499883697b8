#pragma once

#include <cstdint>
#include <functional>
#include <stop_token>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "filter/filter_evaluator.h"
#include "model/local_entry.h"

namespace wendlemark {

// The local side of one run.
struct LocalScanResult {
    // Every regular file the filter rules include, in the order the walk met
    // them.
    std::vector<LocalEntry> includedFiles;
    // Files the run must neither sync nor read as deleted: those the filter
    // rules leave out, those that vanished or could not be examined during
    // the walk, and those in unsafePaths.
    std::unordered_set<std::string> excludedPaths;
    // Files whose relative paths isSafeRelPath rejects (a name holding "\"),
    // in walk order. They are never uploaded: the remote side would list them
    // back and refuse to sync. The run names them in its report.
    std::vector<std::string> unsafePaths;
    // Regular files whose names end in the temporary suffix (downloads that
    // never finished), with their size and time, in walk order. The scan
    // ignores them; a run may remove the old ones.
    std::vector<LocalEntry> temporaryFiles;
};

// Walks the local root depth first, one folder listing and one metadata read
// per file, without following symbolic links and without reading content.
//
// - Only regular files count. Symbolic links, FIFOs, sockets and devices are
//   skipped and recorded nowhere; a linked folder is not entered.
// - The metadata folder at the root is skipped and recorded nowhere; files
//   ending in the temporary suffix take part in nothing and are only named
//   in temporaryFiles.
// - A folder the evaluator explicitly excludes is not entered (so it may be
//   unreadable) and nothing of it is recorded.
// - A file whose metadata cannot be read (it vanished, or it cannot be
//   examined) goes into excludedPaths.
//
// The root is made absolute against the current folder and normalised. A
// root or a folder below it that cannot be listed fails the whole scan with
// FileSystemError (PathNotFoundError when missing) naming that folder's path:
// a missing folder never reads as an empty one. Throws CancelledError once
// stop is requested.
LocalScanResult scanLocalFiltered(std::string_view root, const FilterEvaluator& evaluator,
                                  std::stop_token stop = {});

// Receives one included file as the walk meets it; the path's characters
// live only during the call.
using LocalFileSink =
    std::function<void(std::string_view relPath, std::int64_t size, std::int64_t modifiedMicros)>;

// The same walk, handing every included file to `includedFile` instead of
// keeping it: includedFiles stays empty. For a run, which keeps the files
// in a table of its own.
LocalScanResult scanLocalFiltered(std::string_view root, const FilterEvaluator& evaluator,
                                  const LocalFileSink& includedFile, std::stop_token stop = {});

}  // namespace wendlemark
