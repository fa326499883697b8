// The demo data of the screens' tests and screenshots: seven accounts (two
// of each of S3, WebDAV and SFTP, one GitHub; the second SFTP account has no
// credentials), six pairings, 58 reports over the three days before `nowMs`
// with notes and failures, open conflicts and a rule of the user's own
// beside the recommended ones. Written through the state's notifiers and
// database; the live statuses (a run in progress, a delete-guard stop, a
// failure) are the fixture's to play, since they need the runner.
#pragma once

#include <cstdint>
#include <string>

namespace wendlemark {

class AppState;
class MemorySecretsBackend;

namespace demo {
// The pairings by the status the fixture gives them.
inline constexpr const char* kIdle = "photos";           // idle, newest report ok, conflicts
inline constexpr const char* kNeverSynced = "sketches";  // no report
inline constexpr const char* kSyncing = "music";
inline constexpr const char* kAttention = "documents";
inline constexpr const char* kError = "code";
inline constexpr const char* kPaused = "archive";
}  // namespace demo

// Expects an empty state; `databasePath` is the state's database file (the
// reports go in through a second connection, in one transaction).
// throw what the writes throw
void storeDemoData(AppState& state, MemorySecretsBackend& keychain, const std::string& databasePath,
                   std::int64_t nowMs);

}  // namespace wendlemark
