// Provider work on workers: the main thread goes on serving its event loop
// while a server keeps a connection test waiting, quitting joins the worker
// promptly, failures arrive as their text form, and a resolution holds its
// pairing from the call until it has ended.
#include "services/sync/provider_workers.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QPromise>
#include <QTimer>
#include <chrono>
#include <memory>
#include <optional>

#include "testkit/testkit.h"
#include "util/errors.h"
#include "wait_for.h"

namespace wendlemark {
namespace {

using Clock = std::chrono::steady_clock;

// A loopback port whose connections the kernel accepts and nobody answers:
// the socket listens and never accepts.
class SilentPort {
public:
    SilentPort() {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof addr;
        if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), len) != 0 ||
            ::listen(fd_, 8) != 0 || ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len)) {
            ADD_FAILURE() << "cannot listen on a loopback port";
        }
        port_ = ntohs(addr.sin_port);
    }
    ~SilentPort() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    int port() const { return port_; }

private:
    int fd_ = -1;
    int port_ = 0;
};

ProviderSpec webDavAt(int port) {
    ProviderSpec spec;
    spec.kind = ProviderKind::webdav;
    spec.settings = {{"baseUrl", "http://127.0.0.1:" + std::to_string(port) + "/dav/"},
                     {"username", "u"}};
    spec.secrets = {{"password", "p"}};
    return spec;
}

class ProviderWorkersTest : public ::testing::Test {
protected:
    ProviderFactory factory() const {
        return ProviderFactory({(scratch_ / "known_hosts").string()});
    }

    testkit::TempDir scratch_;
    std::unique_ptr<WorkerRegistry> registry_ = std::make_unique<WorkerRegistry>();
    std::shared_ptr<SyncAdmissionGate> gate_ = std::make_shared<SyncAdmissionGate>();
};

// SFTP looks at its stop token every 10 ms while it connects. (A WebDAV
// request notices it at libcurl's progress call, once a second while the
// server is silent.)
TEST_F(ProviderWorkersTest, AConnectionTestKeepsTheLoopFreeAndQuittingJoinsItWithinASecond) {
    SilentPort server;
    ProviderWorkers workers(*registry_, factory(), gate_);
    ProviderSpec sftp;
    sftp.kind = ProviderKind::sftp;
    sftp.settings = {
        {"host", "127.0.0.1"}, {"port", std::to_string(server.port())}, {"username", "u"}};
    sftp.secrets = {{"password", "p"}};
    QFuture<void> test = workers.testConnection(sftp);
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start(10);
    testkit::waitUntil([] { return false; }, 300);
    EXPECT_GE(ticks, 15) << "the main thread kept serving its timer";
    EXPECT_FALSE(test.isFinished());
    EXPECT_EQ(registry_->runningCount(), 1u);

    const auto before = Clock::now();
    registry_.reset();  // what quitting does: stop and join every worker
    const auto joined = Clock::now() - before;
    EXPECT_LT(joined, std::chrono::seconds(1));
    EXPECT_TRUE(test.isCanceled());
}

// A stop asked for by the caller (the account sheet closing) ends a test
// that a silent server keeps waiting: SFTP at its next 10 ms look, WebDAV at
// libcurl's next progress call. The worker is joined and the future fails
// with the cancellation's text; the registry itself keeps running.
TEST_F(ProviderWorkersTest, AStopRequestedByTheCallerEndsAWaitingTestPromptly) {
    SilentPort server;
    ProviderWorkers workers(*registry_, factory(), gate_);
    ProviderSpec sftp;
    sftp.kind = ProviderKind::sftp;
    sftp.settings = {
        {"host", "127.0.0.1"}, {"port", std::to_string(server.port())}, {"username", "u"}};
    sftp.secrets = {{"password", "p"}};
    struct Case {
        const char* name;
        ProviderSpec spec;
    };
    for (const Case& c : {Case{"sftp", sftp}, Case{"webdav", webDavAt(server.port())}}) {
        SCOPED_TRACE(c.name);
        std::stop_source stop;
        QFuture<void> test = workers.testConnection(c.spec, stop);
        testkit::waitUntil([] { return false; }, 300);
        ASSERT_FALSE(test.isFinished()) << "the server is silent";

        const auto before = Clock::now();
        stop.request_stop();
        try {
            testkit::waitFor(test, 10000);
            ADD_FAILURE() << "the test passed";
        } catch (const WorkerError& error) {
            EXPECT_STREQ(error.what(), CancelledError().what());
        }
        EXPECT_LT(Clock::now() - before, std::chrono::milliseconds(2500));
        EXPECT_TRUE(testkit::waitUntil([&] { return registry_->runningCount() == 0; }, 1000))
            << "the worker was joined";
    }
    // An already stopped source makes a test that ends at once.
    std::stop_source stopped;
    stopped.request_stop();
    EXPECT_THROW(testkit::waitFor(workers.testConnection(sftp, stopped), 2000), WorkerError);
}

TEST_F(ProviderWorkersTest, AFailedTestArrivesAsTheTextOfItsError) {
    ProviderWorkers workers(*registry_, factory(), gate_);
    ProviderSpec github;
    github.kind = ProviderKind::github;
    try {
        testkit::waitFor(workers.testConnection(github));
        ADD_FAILURE() << "the test passed";
    } catch (const WorkerError& error) {
        EXPECT_STREQ(error.what(),
                     "Unsupported operation: The GitHub provider is not connected yet");
    }
}

TEST_F(ProviderWorkersTest, AResolutionHoldsItsPairingFromTheCallUntilItHasEnded) {
    auto idle = std::make_shared<QPromise<void>>();
    idle->start();
    std::vector<std::string> waitedFor;
    ProviderWorkers workers(*registry_, factory(), gate_, [&](const std::string& id) {
        waitedFor.push_back(id);
        return idle->future();
    });
    ProviderSpec github;  // fails to build: the worker ends as soon as it starts
    github.kind = ProviderKind::github;
    QFuture<ConflictResolutionResult> resolution =
        workers.runConflictResolution({"p1", github, scratch_.str(), {}, {}, ""});
    EXPECT_TRUE(gate_->isSuspendedFor("p1"));
    EXPECT_FALSE(gate_->isSuspendedFor("p2"));
    EXPECT_EQ(waitedFor, std::vector<std::string>{"p1"});
    testkit::waitUntil([] { return false; }, 50);
    EXPECT_EQ(registry_->runningCount(), 0u) << "no work while the pairing's run goes on";
    EXPECT_FALSE(resolution.isFinished());

    idle->finish();
    try {
        testkit::waitFor(resolution);
        ADD_FAILURE() << "the resolution passed";
    } catch (const WorkerError& error) {
        EXPECT_STREQ(error.what(),
                     "Unsupported operation: The GitHub provider is not connected yet");
    }
    EXPECT_FALSE(gate_->isSuspendedFor("p1")) << "released on failure too";

    try {
        testkit::waitFor(workers.runConflictResolution({"", github, scratch_.str(), {}, {}, ""}));
        ADD_FAILURE() << "an empty pairing id was taken";
    } catch (const ArgumentError&) {
    }
    EXPECT_EQ(waitedFor.size(), 1u);
}

TEST_F(ProviderWorkersTest, AResolutionLeftPendingAtQuitReleasesItsHold) {
    auto idle = std::make_shared<QPromise<void>>();
    idle->start();
    std::optional<ProviderWorkers> workers;
    workers.emplace(*registry_, factory(), gate_,
                    [&](const std::string&) { return idle->future(); });
    QFuture<ConflictResolutionResult> resolution =
        workers->runConflictResolution({"p1", webDavAt(1), scratch_.str(), {}, {}, ""});
    EXPECT_TRUE(gate_->isSuspendedFor("p1"));
    workers.reset();
    EXPECT_FALSE(gate_->isSuspendedFor("p1"));
    EXPECT_TRUE(resolution.isCanceled());
}

}  // namespace
}  // namespace wendlemark
