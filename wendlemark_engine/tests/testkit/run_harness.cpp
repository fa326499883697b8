/*
 * Records the events of a run and turns them, and the states of a local tree and of the fake
 * remote side, into plain strings and maps that tests can compare. A log's consumer goes to the
 * engine and fills the log during the run; the query methods then read the recorded events in
 * order of arrival. The snapshot functions keep no state, so a test takes one before and one after
 * a run and compares the two.
 */
#include "testkit/run_harness.h"

#include <gtest/gtest.h>

#include "testkit/testkit.h"

namespace wendlemark::testkit {
namespace fs = std::filesystem;

namespace {

// Null for events that are not about one operation. The pointer leads into `event` and is valid
// only as long as that is.
const SyncOp* opOf(const SyncEvent& event) {
    return std::visit(
        [](const auto& e) -> const SyncOp* {
            using T = std::decay_t<decltype(e)>;
            // Must be `if constexpr`: the other event types need no `op` member for this to
            // compile.
            if constexpr (std::is_same_v<T, OpStarted> || std::is_same_v<T, OpProgress> ||
                          std::is_same_v<T, OpCompleted> || std::is_same_v<T, OpFailed>) {
                return &e.op;
            } else {
                return nullptr;
            }
        },
        event);
}

}  // namespace

SyncEventConsumer EventLog::consumer() {
    // Captures `this`, so the log must neither move nor go away while a run can still call the
    // consumer.
    return [this](const SyncEvent& event) {
        if (std::this_thread::get_id() != thread_)
            wrongThread_ = true;
        events_.push_back(event);
    };
}

std::vector<std::string> EventLog::kinds() const {
    std::vector<std::string> out;
    for (const SyncEvent& event : events_)
        out.emplace_back(toName(kindOf(event)));
    return out;
}

// `kind` must match the whole name; an unknown one gives an empty list, not a failure. Progress
// lines end with the bytes done, as in "a.txt 10".
std::vector<std::string> EventLog::opEvents(std::string_view kind) const {
    std::vector<std::string> out;
    for (const SyncEvent& event : events_) {
        const SyncOp* op = opOf(event);
        if (op == nullptr)
            continue;
        const std::string_view name = toName(kindOf(event));
        if (!kind.empty() && name != kind)
            continue;
        std::string line =
            std::string(name) + " " + std::string(toName(op->kind)) + " " + op->relPath;
        if (const auto* progress = std::get_if<OpProgress>(&event)) {
            line += " " + std::to_string(progress->bytesDone);
        }
        out.push_back(std::move(line));
    }
    return out;
}

int EventLog::count(SyncEventKind kind) const {
    int n = 0;
    for (const SyncEvent& event : events_)
        n += kindOf(event) == kind ? 1 : 0;
    return n;
}

// Only the last event counts, so any event after CycleCompleted makes this false.
bool EventLog::hasReport() const {
    return !events_.empty() && std::holds_alternative<CycleCompleted>(events_.back());
}

const SyncReport& EventLog::report() const {
    // ADD_FAILURE does not leave the function, so an empty report that outlives the call is there
    // to be returned by reference.
    static const SyncReport none;
    if (!hasReport()) {
        ADD_FAILURE() << "the run did not end with CycleCompleted";
        return none;
    }
    return std::get<CycleCompleted>(events_.back()).report;
}

std::map<std::string, std::string> snapshotTree(const fs::path& root) {
    std::map<std::string, std::string> out;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator();
         ++it) {
        const std::string rel = fs::relative(it->path(), root).generic_string();
        // Asked first, because is_directory() follows links and would record a link to a folder as
        // "<dir>". The iterator itself does not descend into linked folders, so links cannot make
        // it loop.
        if (it->is_symlink()) {
            out[rel] = "-> " + fs::read_symlink(it->path()).string();
        } else if (it->is_directory()) {
            out[rel] = "<dir>";
        } else {
            out[rel] = readFile(it->path());
        }
    }
    return out;
}

TreeState treeState(const fs::path& root) {
    TreeState state;
    state.contents = snapshotTree(root);
    for (const auto& [rel, content] : state.contents) {
        // last_write_time follows links and throws when the target is missing, so links get no
        // time.
        if (content.starts_with("-> "))
            continue;
        // Folders get a time too, so a file created and removed again can show up as a changed
        // folder time although the contents are equal.
        state.times[rel] = fs::last_write_time(root / rel);
    }
    return state;
}

std::map<std::string, std::string> snapshotRemote(const FakeProvider& provider) {
    std::map<std::string, std::string> out;
    for (const std::string& path : provider.paths()) {
        const auto entry = provider.entry(path);
        // Content "abc" with token "5" gives "abc @5", and without a token "abc @-". Equal content
        // under a new token therefore still counts as a change.
        out[path] = provider.content(path).value_or("?") + " @" +
                    (entry && entry->versionToken ? *entry->versionToken : "-");
    }
    return out;
}

std::vector<std::string> temporaryFiles(const fs::path& root) {
    std::vector<std::string> out;
    // The iterator would throw on a missing root; here that simply means no files.
    if (!fs::exists(root))
        return out;
    // The order of the result is unspecified, so sort it before comparing several paths.
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator();
         ++it) {
        if (it->path().filename().string().ends_with(".wendlemark-tmp")) {
            out.push_back(fs::relative(it->path(), root).generic_string());
        }
    }
    return out;
}

}  // namespace wendlemark::testkit
