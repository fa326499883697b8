// The periodic background task of mobile platforms: one pass over every
// scheduled, unpaused pairing, run in place without the user interface.
//
// Registering and scheduling the task is the platform's business; the
// application only answers it. Linux has no such scheduler, so the entry is a
// plain function that whatever plays the scheduler calls.
#pragma once

#include <QVariantMap>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "data/secrets.h"
#include "services/sync/provider_factory.h"

namespace wendlemark {

inline constexpr std::string_view kMobileSyncTaskName = "wendlemark.periodic-sync";

// What a pass needs from its host.
struct MobileSyncEnvironment {
    // The application-support folder that holds both databases.
    std::filesystem::path supportDirectory;
    // Where the accounts' credentials are read.
    SecretsStore secrets;
    ProviderFactory factory;
};

// The installed application's environment: the application-support folder of
// the running application (created when missing), the system keychain, and
// the SFTP known-hosts file "known_hosts" in that folder.
// throw StateError (no application-support folder can be found or made)
MobileSyncEnvironment standardMobileSyncEnvironment();

// The scheduler's task handler. For kMobileSyncTaskName it builds the
// environment (only then) and runs one pass, answering true when the pass
// completed and false when it failed in any way, the environment included;
// for any other task name it does nothing and answers true. The input data
// is not read. Never throws.
bool mobileTaskHandler(const std::string& taskName, const QVariantMap& input);
bool mobileTaskHandler(const std::string& taskName, const QVariantMap& input,
                       const std::function<MobileSyncEnvironment()>& environment);

// One pass, on the calling thread, which must run an event loop's thread (the
// credential store answers through it; the pass waits for it in a local
// loop). Opens "wendlemark.db" (migrated as at start-up) and
// "sync_index.db" in the support folder, then, pairing by pairing in name
// order, skips the paused, the manual, those without an account and those
// without stored credentials, and runs the others one after another: a
// real run, not a preview, with no approved deletes.
//
// A run's CycleCompleted report and its conflicts are recorded as a desktop
// run's are. A pairing whose provider cannot be built, or whose run fails, is
// recorded as one `failed` report whose only failure carries the error's
// whole text, and the pass goes on. A run stopped by the delete guard deletes
// nothing and records nothing. Both databases are closed however the pass
// ends (the index first).
//
// Answers true when the pass completed.
// throw whatever ends the pass: opening or migrating the database, opening
// the index, reading the accounts, settings, pairings or an account's
// credentials, or recording a failure
bool runMobileSyncCycle(const MobileSyncEnvironment& env);

}  // namespace wendlemark
