// Whole two-way runs against a WebDAV server that writes a PUT body straight
// into its target: an upload that stops part-way leaves the target cut short
// under its real name, with a new entity tag. Apache and nginx write to a
// temporary file first, so neither can show it; the small server below does.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "engine.h"
#include "index/sqlite_index_store.h"
#include "testkit/loopback_server.h"
#include "testkit/run_harness.h"
#include "testkit/testkit.h"
#include "util/errors.h"
#include "util/md5.h"
#include "webdav/webdav_provider.h"

namespace wendlemark {
namespace {

namespace fs = std::filesystem;
using testing::LoopbackServer;
using testing::ReceivedRequest;

// Folders and files by request path (plain ASCII names, no encoding), each
// file with an entity tag that changes with every write. A PUT keeps what
// arrived, all of it or not.
// Contents as a failure message shows them: their size and MD5, never the
// megabytes themselves.
std::string digest(const std::optional<std::string>& content) {
    if (!content)
        return "<none>";
    return std::to_string(content->size()) + " bytes, MD5 " +
           Md5::ofBytes(content->data(), content->size());
}

class InPlaceDavServer {
public:
    InPlaceDavServer() : server_([this](const ReceivedRequest& r) { return answer(r); }) {
        folders_.insert("/dav");
        folders_.insert("/dav/root");
    }

    std::string url() const { return server_.url("/dav/"); }
    void setReceivePause(std::chrono::milliseconds pause) { server_.setReceivePause(pause); }
    std::optional<std::string> file(const std::string& relPath) const {
        std::lock_guard lock(mutex_);
        const auto it = files_.find("/dav/root/" + relPath);
        return it == files_.end() ? std::nullopt : std::optional(it->second.content);
    }
    // PUTs whose connection ended before the declared length arrived.
    int cutShortPuts() const {
        std::lock_guard lock(mutex_);
        return cutShort_;
    }

private:
    struct File {
        std::string content;
        int generation = 0;
    };

    static std::string trimmed(std::string target) {
        while (target.size() > 1 && target.back() == '/')
            target.pop_back();
        return target;
    }

    std::string props(const std::string& path) const {
        std::string xml = "<D:response><D:href>" + path + "</D:href><D:propstat><D:prop>";
        if (folders_.contains(path)) {
            xml += "<D:resourcetype><D:collection/></D:resourcetype>";
        } else {
            const File& f = files_.at(path);
            xml += "<D:resourcetype/><D:getcontentlength>" + std::to_string(f.content.size()) +
                   "</D:getcontentlength><D:getetag>\"" + std::to_string(f.generation) +
                   "\"</D:getetag>";
        }
        return xml + "</D:prop><D:status>HTTP/1.1 200 OK</D:status></D:propstat></D:response>";
    }

    std::string answer(const ReceivedRequest& r) {
        std::lock_guard lock(mutex_);
        const std::string path = trimmed(r.target);
        const bool exists = folders_.contains(path) || files_.contains(path);
        if (r.method == "PROPFIND") {
            if (!exists)
                return LoopbackServer::reply(404, "");
            std::string xml =
                "<?xml version=\"1.0\" encoding=\"utf-8\"?><D:multistatus xmlns:D=\"DAV:\">" +
                props(path);
            if (r.header("depth") == "1" && folders_.contains(path)) {
                const std::string below = path + "/";
                for (const std::string& folder : folders_) {
                    if (folder.starts_with(below) &&
                        folder.find('/', below.size()) == std::string::npos)
                        xml += props(folder);
                }
                for (const auto& [name, file] : files_) {
                    if (name.starts_with(below) &&
                        name.find('/', below.size()) == std::string::npos)
                        xml += props(name);
                }
            }
            return LoopbackServer::reply(207, xml + "</D:multistatus>",
                                         {{"Content-Type", "text/xml; charset=\"utf-8\""}});
        }
        if (r.method == "MKCOL") {
            if (exists)
                return LoopbackServer::reply(405, "");
            folders_.insert(path);
            return LoopbackServer::reply(201, "");
        }
        if (r.method == "PUT") {
            // Written in place, as the bytes come: a body cut short stays so.
            File& f = files_[path];
            f.content = r.body;
            f.generation = ++generation_;
            if (r.body.size() < std::stoull(r.header("content-length")))
                ++cutShort_;
            return LoopbackServer::reply(201, "",
                                         {{"ETag", "\"" + std::to_string(f.generation) + "\""}});
        }
        if (r.method == "GET") {
            const auto it = files_.find(path);
            return it == files_.end() ? LoopbackServer::reply(404, "")
                                      : LoopbackServer::reply(200, it->second.content);
        }
        if (r.method == "DELETE") {
            files_.erase(path);
            return LoopbackServer::reply(204, "");
        }
        return LoopbackServer::reply(405, "");
    }

    mutable std::mutex mutex_;
    std::set<std::string> folders_;
    std::map<std::string, File> files_;
    int generation_ = 0;
    int cutShort_ = 0;
    LoopbackServer server_;
};

// One two-way run of the pairing on a provider of its own; with
// stopOnProgress the run is stopped as soon as a transfer reports its first
// mebibyte.
testkit::EventLog runTwoWay(const std::string& url, const fs::path& local,
                            const fs::path& indexPath, bool stopOnProgress) {
    SqliteIndexStore index(indexPath.string());
    SyncEngine engine(index);
    WebDavProvider provider(WebDavConfig::create(url, "alice", "pw", "root"));
    testkit::EventLog log;
    std::stop_source stop;
    const SyncEventConsumer record = log.consumer();
    const SyncEventConsumer consumer = [&](const SyncEvent& event) {
        record(event);
        if (stopOnProgress && std::holds_alternative<OpProgress>(event))
            stop.request_stop();
    };
    SyncRunOptions options;
    options.retry.firstDelay = std::chrono::milliseconds(5);
    engine.run(1, PairingConfig{"pairing", local.string(), SyncDirection::twoWay, {}, "Laptop"},
               provider, consumer, options, stop.get_token());
    provider.close();
    return log;
}

constexpr const char* kChildVariable = "WENDLEMARK_TORN_UPLOAD_CHILD";

// The run of the kill test, in a process of its own: the test's binary
// again, with only this test and the variable naming the server, the folder
// and the index ("URL|FOLDER|INDEX").
TEST(TornUploadChild, OneTwoWayRun) {
    const std::string spec = testkit::env(kChildVariable);
    if (spec.empty())
        GTEST_SKIP() << "started only by the kill test";
    const std::size_t a = spec.find('|');
    const std::size_t b = spec.find('|', a + 1);
    runTwoWay(spec.substr(0, a), spec.substr(a + 1, b - a - 1), spec.substr(b + 1), false);
}

class TornUploadTest : public ::testing::Test {
protected:
    testkit::EventLog run(bool stopOnProgress = false) {
        return runTwoWay(server_.url(), local_, indexPath(), stopOnProgress);
    }
    fs::path indexPath() const { return scratch_.path() / "sync_index.db"; }

    // A run stopped at its upload's first mebibyte, while the server takes
    // the body slowly enough that most of it is still unsent.
    void stopPartWay() {
        server_.setReceivePause(std::chrono::milliseconds(5));
        EXPECT_THROW(run(/*stopOnProgress=*/true), CancelledError);
        server_.setReceivePause(std::chrono::milliseconds(0));
        waitForCutShortPut();
    }

    // The server sees the end of a cut-short body a moment after the client
    // gave up.
    void waitForCutShortPut() {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (server_.cutShortPuts() == 0 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ASSERT_EQ(server_.cutShortPuts(), 1);
    }

    // The local files by path, as digests.
    std::map<std::string, std::string> localFiles() const {
        std::map<std::string, std::string> out;
        for (const auto& e : fs::recursive_directory_iterator(local_)) {
            if (e.is_regular_file())
                out[fs::relative(e.path(), local_).generic_string()] =
                    digest(testkit::readFile(e.path()));
        }
        return out;
    }

    testkit::TempDir scratch_;
    fs::path local_ = scratch_.path() / "local";
    InPlaceDavServer server_;
};

TEST_F(TornUploadTest, AnUploadStoppedPartWayIsSentAgainAndNeverComesBackAsARemoteEdit) {
    const std::string first = testkit::randomContent(3 << 20, 1);
    const std::string edited = testkit::randomContent((16 << 20) + 100, 2);
    testkit::writeFile(local_ / "big.bin", first);
    EXPECT_EQ(run().report().status, SyncStatus::ok);
    ASSERT_EQ(digest(server_.file("big.bin")), digest(first));

    // An edit whose upload is stopped part-way: the server keeps what came.
    testkit::writeFile(local_ / "big.bin", edited);
    stopPartWay();
    const std::string torn = server_.file("big.bin").value();
    ASSERT_LT(torn.size(), edited.size());

    // The next run sends the edit again: no conflict copy, no download of
    // the cut-short file over the edit.
    const testkit::EventLog again = run();
    const SyncReport& report = again.report();
    EXPECT_EQ(report.status, SyncStatus::ok) << report.toJsonText();
    EXPECT_TRUE(report.conflicts.empty()) << report.toJsonText();
    EXPECT_EQ(again.opEvents("OpCompleted"),
              std::vector<std::string>{"OpCompleted upload big.bin"});
    EXPECT_EQ(localFiles(), (std::map<std::string, std::string>{{"big.bin", digest(edited)}}));
    EXPECT_EQ(digest(server_.file("big.bin")), digest(edited));

    // And the one after that has nothing to do.
    const testkit::EventLog settled = run();
    EXPECT_TRUE(settled.opEvents().empty()) << settled.report().toJsonText();
}

TEST_F(TornUploadTest, AnUploadKilledPartWayIsSentAgainByTheNextRun) {
    testkit::writeFile(local_ / "big.bin", "the first version");
    EXPECT_EQ(run().report().status, SyncStatus::ok);

    // The edit's run in a process of its own, killed once its upload is
    // under way; the server takes the body slowly, so most of it is unsent.
    const std::string edited = testkit::randomContent(32 << 20, 4);
    testkit::writeFile(local_ / "big.bin", edited);
    server_.setReceivePause(std::chrono::milliseconds(5));
    char exe[4096];
    const ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
    ASSERT_GT(n, 0);
    exe[n] = '\0';
    std::string filter = "--gtest_filter=TornUploadChild.OneTwoWayRun";
    std::string variable = std::string(kChildVariable) + "=" + server_.url() + "|" +
                           local_.string() + "|" + indexPath().string();
    std::vector<char*> environment;
    for (char** e = environ; *e != nullptr; ++e)
        environment.push_back(*e);
    environment.push_back(variable.data());
    environment.push_back(nullptr);
    char* argv[] = {exe, filter.data(), nullptr};
    pid_t child = 0;
    ASSERT_EQ(::posix_spawn(&child, exe, nullptr, nullptr, argv, environment.data()), 0);
    {
        // The marks are written before the first byte goes out.
        SqliteIndexStore index(indexPath().string());
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (index.loadUnfinishedUploads("pairing").empty() &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ::kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the run ended before it was killed";
    server_.setReceivePause(std::chrono::milliseconds(0));
    waitForCutShortPut();
    ASSERT_LT(server_.file("big.bin").value().size(), edited.size());

    const testkit::EventLog again = run();
    EXPECT_EQ(again.report().status, SyncStatus::ok) << again.report().toJsonText();
    EXPECT_TRUE(again.report().conflicts.empty()) << again.report().toJsonText();
    EXPECT_EQ(localFiles(), (std::map<std::string, std::string>{{"big.bin", digest(edited)}}));
    EXPECT_EQ(digest(server_.file("big.bin")), digest(edited));
}

TEST_F(TornUploadTest, ANewFileStoppedPartWayIsSentAgainWithoutAConflictCopy) {
    const std::string content = testkit::randomContent(16 << 20, 3);
    testkit::writeFile(local_ / "new.bin", content);
    stopPartWay();

    const testkit::EventLog again = run();
    EXPECT_EQ(again.report().status, SyncStatus::ok) << again.report().toJsonText();
    EXPECT_TRUE(again.report().conflicts.empty()) << again.report().toJsonText();
    EXPECT_EQ(localFiles(), (std::map<std::string, std::string>{{"new.bin", digest(content)}}));
    EXPECT_EQ(digest(server_.file("new.bin")), digest(content));
}

}  // namespace
}  // namespace wendlemark
