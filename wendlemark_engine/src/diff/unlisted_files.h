// Some servers leave names out of their listings although the files are
// there (nginx's WebDAV listing omits every name that begins with "."). A run
// that read such an absence as a deletion would delete the local file
// (two-way, pull) or send it again on every run (push). So before a run acts
// on a path that the listing lacks while the local side and the index
// (or, for a pull, the local side alone) know it, it asks the storage for
// that one path; a file still there is left out of the run with a note.
// The paths asked are those the run would delete locally or upload again
// because the remote copy went away: a handful in a normal run, and never
// more than the remote deletions since the last run.
#pragma once

#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "diff/compared_sides.h"
#include "model/sync_direction.h"
#include "provider/remote_provider.h"

namespace wendlemark {

// The report note that names a file the storage holds but its listing
// leaves out, which the run therefore neither deletes nor transfers.
inline constexpr std::string_view kUnlistedRemoteNotePrefix =
    "not synced (left out of the server's listing): ";

// Looks up every path whose absence from the listing the run would act on,
// and takes each one the storage still holds off all three sides. Returns
// one note per such path, in ascending path order. Throws whatever
// entryAt throws (the run then fails rather than act on an absence it could
// not check) and CancelledError once stop is requested.
std::vector<std::string> leaveOutUnlistedFiles(ComparedSides& sides, SyncDirection direction,
                                               RemoteProvider& provider,
                                               const std::stop_token& stop);

}  // namespace wendlemark
