// A fixture for whole runs: a real local folder, a real index file and the
// fake remote side, with short helpers to arrange files and run the engine.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine.h"
#include "index/sqlite_index_store.h"
#include "testkit/fake_provider.h"
#include "testkit/run_harness.h"
#include "testkit/testkit.h"

namespace wendlemark::testkit {

class RunFixture : public ::testing::Test {
protected:
    RunFixture() : index_(indexPath()) {}

    std::string indexPath() const { return (data_ / "sync_index.db").string(); }
    const std::filesystem::path& root() const { return local_.path(); }
    std::filesystem::path local(std::string_view rel) const { return local_ / rel; }
    void writeLocal(std::string_view rel, std::string_view content) {
        writeFile(local_ / rel, content);
    }
    std::string readLocal(std::string_view rel) const { return readFile(local_ / rel); }

    FakeProvider& provider() { return *provider_; }
    void useProvider(FakeProviderOptions options) {
        provider_ = std::make_unique<FakeProvider>(options);
    }
    SqliteIndexStore& index() { return index_; }
    IndexMap rows() { return index_.loadAll(kPairingId); }

    PairingConfig pairing(SyncDirection direction, std::vector<FilterRule> rules = {}) const {
        return PairingConfig{kPairingId, local_.str(), direction, std::move(rules), kDevice};
    }

    // Options whose retries wait 1 ms instead of 500 ms, to keep tests quick.
    static SyncRunOptions quick() {
        SyncRunOptions options;
        options.retry.firstDelay = std::chrono::milliseconds(1);
        return options;
    }

    // One run; events go to the returned log. Errors pass on.
    EventLog run(SyncDirection direction, SyncRunOptions options = quick(), int concurrency = 4,
                 std::vector<FilterRule> rules = {}, std::stop_token stop = {}) {
        EventLog log;
        runInto(log, direction, std::move(options), concurrency, std::move(rules), stop);
        return log;
    }
    void runInto(EventLog& log, SyncDirection direction, SyncRunOptions options = quick(),
                 int concurrency = 4, std::vector<FilterRule> rules = {},
                 std::stop_token stop = {}) {
        SyncEngine engine(index_);
        engine.run(concurrency, pairing(direction, std::move(rules)), *provider_, log.consumer(),
                   options, stop);
    }

    static constexpr const char* kPairingId = "pairing-1";
    static constexpr const char* kDevice = "Laptop";

private:
    TempDir local_;
    TempDir data_;
    SqliteIndexStore index_;
    std::unique_ptr<FakeProvider> provider_ = std::make_unique<FakeProvider>();
};

}  // namespace wendlemark::testkit
