// sync_run: one sync run of a local folder against a real provider, for
// measurements and for trying a sync by hand. Not part of the application.
//
//   sync_run LOCAL SPEC.json INDEX.db DIRECTION CONCURRENCY [RULES.json]
//            [--preview] [--approve N] [--known-hosts FILE] [--pairing ID] [--device NAME]
//
// SPEC.json holds a provider specification, as scripts/test-servers/start
// prints one:
//   {"kind": "webdav", "settings": {...}, "secrets": {...}, "remotePrefix": "..."}
// An SFTP specification may add "hostKeySha256": "SHA256:..." (ssh-keygen -l
// -E sha256), the server's host key as trusted by whoever wrote the file; it
// goes into the known-hosts file. Without it only a key that file already
// holds is taken, and a server met for the first time is refused.
// RULES.json, when given, is an array of filter rules:
//   [{"action": "exclude", "pattern": "*.tmp", "target": "files", "enabled": true,
//     "minSizeBytes": null, "maxSizeBytes": null, "modifiedAfterMs": null, "modifiedBeforeMs":
//     null}]
// DIRECTION is push, pull or twoWay; CONCURRENCY 1 to 8.
//
// Standard output: the run's report as JSON. A preview reports its plan as
// notes (one "<kind> <path>" per operation); a run stopped by the delete
// guard reports status "attention" and the deletes it would make.
// Standard error: the count of each event kind and the wall time.
// Exit status: 0 ok, 3 attention, 4 partial, 1 failed, 2 bad arguments.
// Ctrl-C cancels the run through its stop token.
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "engine.h"
#include "index/sqlite_index_store.h"
#include "model/sync_report_json.h"
#include "services/sync/provider_factory.h"
#include "util/errors.h"
#include "util/text.h"

namespace fs = std::filesystem;
using namespace wendlemark;
using Json = nlohmann::ordered_json;

namespace {

std::atomic<bool> interrupted{false};

void onSignal(int) {
    interrupted = true;
}

struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct Arguments {
    std::string local;
    std::string specFile;
    std::string indexDb;
    SyncDirection direction = SyncDirection::push;
    int concurrency = 4;
    std::optional<std::string> rulesFile;
    bool preview = false;
    std::optional<std::int64_t> approve;
    std::optional<std::string> knownHosts;
    std::string pairingId = "sync_run";
    std::string device = "sync_run";
};

std::int64_t integerArgument(const std::string& text, const char* what) {
    const auto value = parseDecimalInteger(text);
    if (!value)
        throw UsageError(std::string(what) + " must be an integer: " + text);
    return *value;
}

Arguments parseArguments(int argc, char** argv) {
    Arguments a;
    std::vector<std::string> positional;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        auto next = [&]() -> std::string {
            if (i + 1 >= argc)
                throw UsageError(arg + " needs a value");
            return argv[++i];
        };
        if (arg == "--preview")
            a.preview = true;
        else if (arg == "--approve")
            a.approve = integerArgument(next(), "--approve");
        else if (arg == "--known-hosts")
            a.knownHosts = next();
        else if (arg == "--pairing")
            a.pairingId = next();
        else if (arg == "--device")
            a.device = next();
        else if (arg.rfind("--", 0) == 0)
            throw UsageError("unknown option " + arg);
        else
            positional.push_back(arg);
    }
    if (positional.size() < 5 || positional.size() > 6)
        throw UsageError("expected LOCAL SPEC.json INDEX.db DIRECTION CONCURRENCY [RULES.json]");
    a.local = positional[0];
    a.specFile = positional[1];
    a.indexDb = positional[2];
    const auto direction = syncDirectionFromName(positional[3]);
    if (!direction)
        throw UsageError("DIRECTION must be push, pull or twoWay: " + positional[3]);
    a.direction = *direction;
    const std::int64_t c = integerArgument(positional[4], "CONCURRENCY");
    if (c < 1 || c > 8)
        throw UsageError("CONCURRENCY must be between 1 and 8");
    a.concurrency = static_cast<int>(c);
    if (positional.size() == 6)
        a.rulesFile = positional[5];
    return a;
}

Json readJsonFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw UsageError("cannot read " + path);
    std::stringstream text;
    text << in.rdbuf();
    try {
        return Json::parse(text.str());
    } catch (const Json::parse_error& e) {
        throw UsageError(path + ": " + e.what());
    }
}

// Field values are text; numbers and booleans written bare are taken as
// their text so that a hand-written file may say "port": 2222.
FieldValues fieldValues(const Json& object, const std::string& where) {
    FieldValues values;
    if (object.is_null())
        return values;
    if (!object.is_object())
        throw UsageError(where + " must be an object");
    for (const auto& [id, value] : object.items()) {
        if (value.is_string())
            values.set(id, value.get<std::string>());
        else if (value.is_number_integer() || value.is_boolean())
            values.set(id, value.dump());
        else
            throw UsageError(where + "." + id + " must be a string");
    }
    return values;
}

ProviderSpec readSpec(const std::string& path) {
    const Json json = readJsonFile(path);
    if (!json.is_object() || !json.contains("kind") || !json["kind"].is_string())
        throw UsageError(path + ": \"kind\" must be a string");
    const auto kind = providerKindFromName(json["kind"].get<std::string>());
    if (!kind)
        throw UsageError(path + ": unknown kind " + json["kind"].get<std::string>());
    ProviderSpec spec;
    spec.kind = *kind;
    spec.settings = fieldValues(json.value("settings", Json()), "settings");
    spec.secrets = fieldValues(json.value("secrets", Json()), "secrets");
    const Json prefix = json.value("remotePrefix", Json(""));
    if (!prefix.is_string())
        throw UsageError(path + ": \"remotePrefix\" must be a string");
    spec.remotePrefix = prefix.get<std::string>();
    if (json.contains("hostKeySha256")) {
        if (!json["hostKeySha256"].is_string())
            throw UsageError(path + ": \"hostKeySha256\" must be a string");
        spec.trustedHostKey = json["hostKeySha256"].get<std::string>();
    }
    return spec;
}

std::optional<std::int64_t> optionalInteger(const Json& rule, const char* key) {
    if (!rule.contains(key) || rule[key].is_null())
        return std::nullopt;
    if (!rule[key].is_number_integer())
        throw UsageError(std::string("filter rule ") + key + " must be an integer");
    return rule[key].get<std::int64_t>();
}

std::vector<FilterRule> readRules(const std::string& path) {
    const Json json = readJsonFile(path);
    if (!json.is_array())
        throw UsageError(path + ": filter rules must be an array");
    std::vector<FilterRule> rules;
    for (const Json& r : json) {
        if (!r.is_object())
            throw UsageError(path + ": each filter rule must be an object");
        const auto action = filterActionFromName(r.value("action", ""));
        const auto target = filterTargetFromName(r.value("target", "both"));
        if (!action || !target)
            throw UsageError(path + ": a rule needs an action (include, exclude) and a target");
        FilterRuleOptions options;
        options.enabled = r.value("enabled", true);
        options.minSizeBytes = optionalInteger(r, "minSizeBytes");
        options.maxSizeBytes = optionalInteger(r, "maxSizeBytes");
        options.modifiedAfterMs = optionalInteger(r, "modifiedAfterMs");
        options.modifiedBeforeMs = optionalInteger(r, "modifiedBeforeMs");
        rules.emplace_back(*action, r.value("pattern", ""), *target,
                           options);  // throw ArgumentError
    }
    return rules;
}

std::int64_t nowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

std::vector<std::string> planNotes(const SyncPlan& plan) {
    std::vector<std::string> notes;
    for (const SyncOp& op : plan.ops()) {
        std::string line = std::string(toName(op.kind)) + " " + op.relPath;
        if (op.conflictRelPath)
            line += " -> " + *op.conflictRelPath;
        notes.push_back(std::move(line));
    }
    return notes;
}

int exitCodeOf(SyncStatus status) {
    switch (status) {
        case SyncStatus::ok:
            return 0;
        case SyncStatus::attention:
            return 3;
        case SyncStatus::partial:
            return 4;
        case SyncStatus::failed:
            return 1;
    }
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    Arguments args;
    ProviderSpec spec;
    std::vector<FilterRule> rules;
    try {
        args = parseArguments(argc, argv);
        spec = readSpec(args.specFile);
        if (args.rulesFile)
            rules = readRules(*args.rulesFile);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "sync_run: %s\n", e.what());
        std::fprintf(stderr,
                     "usage: sync_run LOCAL SPEC.json INDEX.db push|pull|twoWay CONCURRENCY "
                     "[RULES.json] [--preview] [--approve N] [--known-hosts FILE] [--pairing ID] "
                     "[--device NAME]\n");
        return 2;
    }

    const std::string knownHosts = args.knownHosts.value_or(
        (fs::absolute(args.indexDb).parent_path() / "known_hosts").string());
    const ProviderFactory factory(ProviderFactorySettings{knownHosts});

    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    std::stop_source stop;
    std::jthread watcher([&stop](std::stop_token done) {
        while (!done.stop_requested()) {
            if (interrupted) {
                stop.request_stop();
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    });

    std::map<SyncEventKind, long> counts;
    std::optional<SyncReport> finalReport;
    std::optional<SyncPlan> plan;
    bool attention = false;
    SyncReport report;
    report.pairingId = args.pairingId;
    report.startedAtMs = nowMs();
    const auto start = std::chrono::steady_clock::now();

    std::unique_ptr<RemoteProvider> provider;
    try {
        provider = factory.buildProvider(spec);
        SqliteIndexStore index(args.indexDb);
        SyncEngine engine(index);
        SyncRunOptions options;
        options.previewOnly = args.preview;
        options.approvedDeleteCount = args.approve;
        engine.run(
            args.concurrency,
            PairingConfig{args.pairingId, args.local, args.direction, rules, args.device},
            *provider,
            [&](const SyncEvent& event) {
                ++counts[kindOf(event)];
                if (const auto* ready = std::get_if<PlanReady>(&event))
                    plan = ready->plan;
                else if (std::holds_alternative<NeedsAttention>(event))
                    attention = true;
                else if (const auto* done = std::get_if<CycleCompleted>(&event))
                    finalReport = done->report;
            },
            options, stop.get_token());
        index.close();
        if (finalReport) {
            report = *finalReport;
        } else if (plan) {
            report.status = attention ? SyncStatus::attention : SyncStatus::ok;
            report.notes = planNotes(*plan);
            if (attention) {
                // As the application records a run stopped at the guard: the
                // deletes the plan wanted, every other count 0.
                report.filesDeleted = plan->deleteCount();
                report.notes.insert(report.notes.begin(),
                                    "delete guard: " + std::to_string(plan->deleteCount()) +
                                        " deletes of " + std::to_string(plan->targetFileCount()) +
                                        " files; run again with --approve " +
                                        std::to_string(plan->deleteCount()));
            }
        }
    } catch (const std::exception& e) {
        report.status = SyncStatus::failed;
        report.failures.push_back(FileFailure{"", errorText(e), failureCategoryOf(e)});
        std::fprintf(stderr, "sync_run: %s\n", errorText(e).c_str());
    }
    ProviderFactory::disposeProvider(std::move(provider));
    watcher.request_stop();

    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!finalReport)
        report.durationMs = static_cast<std::int64_t>(seconds * 1000);
    std::cout << toJson(report).dump(2) << std::endl;

    std::string line = "events:";
    for (std::size_t k = 0; k < kSyncEventKindNames.size(); ++k) {
        const auto kind = static_cast<SyncEventKind>(k);
        line += " " + std::string(toName(kind)) + "=" + std::to_string(counts[kind]);
    }
    std::fprintf(stderr, "%s\nwall: %.3f s\n", line.c_str(), seconds);
    return exitCodeOf(report.status);
}
