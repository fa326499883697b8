// Tests of whole runs on worker threads against the WebDAV test server: a
// test folder of its own there and the application's runner, whose workers
// build their providers with that folder's factory.
#pragma once

#include <gtest/gtest.h>

#include <optional>

#include "remote_targets.h"
#include "services/sync/worker_sync_runner.h"

namespace wendlemark::testkit {

class WebDavWorkerRunnerTest : public ::testing::Test, protected RemoteTargetFixture {
protected:
    void SetUp() override {
        open(ProviderKind::webdav);
        if (IsSkipped() || HasFatalFailure())
            return;
        runner_.emplace(workers_, factory());
    }
    void TearDown() override { close(); }

    WorkerRegistry workers_;
    std::optional<WorkerSyncRunner> runner_;
};

}  // namespace wendlemark::testkit
