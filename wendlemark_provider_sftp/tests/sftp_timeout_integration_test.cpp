#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

#include "loopback_proxy.h"
#include "provider/hashing_file_source.h"
#include "sftp/sftp_errors.h"
#include "sftp/sftp_provider.h"
#include "testkit/remote_files.h"
#include "testkit/sftp_test_server.h"
#include "testkit/testkit.h"
#include "util/errors.h"

namespace wendlemark {
namespace {

using Clock = std::chrono::steady_clock;
using ::testing::HasSubstr;
using testkit::LoopbackProxy;

class SftpTimeoutIntegrationTest : public testkit::SftpIntegrationFixture {
protected:
    SftpConfig::Fields through(const LoopbackProxy& proxy) {
        SftpConfig::Fields f = server->fields(folder);
        f.port = proxy.port();
        return f;
    }
};

TEST_F(SftpTimeoutIntegrationTest, CancellingWhileTheServerIsSilentReturnsWithinASecond) {
    LoopbackProxy proxy(server->port, LoopbackProxy::Mode::forward);
    auto provider = makeProvider(through(proxy));
    provider->testConnection();
    proxy.setStalled(true);

    std::stop_source stop;
    auto listing = std::async(std::launch::async, [&] { return provider->list(stop.get_token()); });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const auto requested = Clock::now();
    stop.request_stop();
    EXPECT_THROW(listing.get(), CancelledError);
    EXPECT_LT(Clock::now() - requested, std::chrono::seconds(1));
}

TEST_F(SftpTimeoutIntegrationTest, ASilentServerFailsTheOperationAsANetworkError) {
    LoopbackProxy proxy(server->port, LoopbackProxy::Mode::forward);
    SftpProvider::Options options;
    options.idleTimeout = std::chrono::milliseconds(800);
    auto provider = makeProvider(through(proxy), options);
    provider->testConnection();
    proxy.setStalled(true);
    const auto start = Clock::now();
    try {
        provider->deleteFile("x", {});
        FAIL() << "a silent server answered";
    } catch (const SocketError& e) {
        EXPECT_THAT(e.what(), HasSubstr("timed out"));
        EXPECT_TRUE(provider->isTransientError(e));
    }
    const auto took = Clock::now() - start;
    EXPECT_GE(took, std::chrono::milliseconds(700));
    EXPECT_LT(took, std::chrono::seconds(5));
    // The connection is given up with it: the next operation fails at once.
    EXPECT_THROW(provider->deleteFile("y", {}), SocketError);
}

TEST_F(SftpTimeoutIntegrationTest, ConnectingToAServerThatNeverAnswersTimesOut) {
    LoopbackProxy proxy(server->port, LoopbackProxy::Mode::blackhole);
    SftpProvider::Options options;
    options.connectTimeout = std::chrono::milliseconds(700);
    auto provider = makeProvider(through(proxy), options);
    const auto start = Clock::now();
    try {
        provider->testConnection();
        FAIL() << "connected to a silent server";
    } catch (const SocketError& e) {
        EXPECT_THAT(e.what(), HasSubstr("timed out after 700 ms"));
        EXPECT_TRUE(provider->isTransientError(e));
    }
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(5));
}

TEST_F(SftpTimeoutIntegrationTest, CancellingAConnectionAttemptReturnsWithinASecond) {
    LoopbackProxy proxy(server->port, LoopbackProxy::Mode::blackhole);
    auto provider = makeProvider(through(proxy));
    std::stop_source stop;
    auto test = std::async(std::launch::async, [&] { provider->list(stop.get_token()); });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const auto requested = Clock::now();
    stop.request_stop();
    EXPECT_THROW(test.get(), CancelledError);
    EXPECT_LT(Clock::now() - requested, std::chrono::seconds(1));
}

TEST_F(SftpTimeoutIntegrationTest, OverlappingFirstOperationsShareOneConnection) {
    std::filesystem::create_directories(serverPath(""));
    LoopbackProxy proxy(server->port, LoopbackProxy::Mode::forward);
    auto provider = makeProvider(through(proxy));
    std::vector<std::future<std::vector<RemoteEntry>>> listings;
    for (int i = 0; i < 8; ++i) {
        listings.push_back(std::async(std::launch::async, [&] { return provider->list({}); }));
    }
    for (auto& l : listings)
        EXPECT_TRUE(l.get().empty());
    EXPECT_EQ(proxy.connections(), 1);
}

TEST_F(SftpTimeoutIntegrationTest, KeepAlivesFlowWhileIdleAndTransfersCarryOn) {
    LoopbackProxy proxy(server->port, LoopbackProxy::Mode::forward);
    SftpProvider::Options options;
    options.keepAliveInterval = std::chrono::milliseconds(100);
    auto provider = makeProvider(through(proxy), options);
    provider->testConnection();
    const auto before = proxy.bytesToServer();
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    EXPECT_GT(proxy.bytesToServer(), before);

    const std::string content = testkit::randomContent(8 << 20, 7);
    const auto file = local.path() / "f";
    testkit::writeFile(file, content);
    HashingFileSource source(testkit::openForRead(file), "f",
                             static_cast<std::int64_t>(content.size()));
    provider->upload(source, {});
    EXPECT_TRUE(download(*provider, "f") == content);
}

}  // namespace
}  // namespace wendlemark
