#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <thread>

#include "provider/hashing_file_source.h"
#include "sftp/sftp_errors.h"
#include "sftp/sftp_provider.h"
#include "sftp_test_server.h"
#include "util/errors.h"

namespace wendlemark {
namespace {

using testkit::randomBytes;
using testkit::readFile;
using testkit::writeFile;
using ::testing::HasSubstr;

class SftpProviderIntegrationTest : public testkit::SftpIntegrationFixture {
protected:
    RemoteEntry uploadText(SftpProvider& provider, const std::string& relPath,
                           const std::string& content) {
        const auto file = local.path() / ("src-" + std::to_string(counter_++));
        writeFile(file, content);
        HashingFileSource source(file.string(), relPath, static_cast<std::int64_t>(content.size()));
        RemoteEntry entry = provider.upload(source, {});
        EXPECT_EQ(source.md5(), md5OfFile(file.string()));
        return entry;
    }

    std::map<std::string, RemoteEntry> listed(SftpProvider& provider) {
        std::map<std::string, RemoteEntry> out;
        for (auto& e : provider.list({})) out.emplace(e.relPath, e);
        return out;
    }

    int counter_ = 0;
};

TEST_F(SftpProviderIntegrationTest, UploadReturnsTheTokenOfTheNextListing) {
    auto provider = makeProvider();
    const RemoteEntry up = uploadText(*provider, "hello.txt", "hello world!");
    EXPECT_EQ(up.relPath, "hello.txt");
    EXPECT_EQ(up.size, 12);
    ASSERT_TRUE(up.modifiedMs);
    const std::string token = "12:" + std::to_string(*up.modifiedMs / 1000);
    EXPECT_EQ(up.versionToken, token);
    EXPECT_FALSE(up.checksum);

    const auto entries = listed(*provider);
    ASSERT_EQ(entries.size(), 1u);
    const RemoteEntry& e = entries.at("hello.txt");
    EXPECT_EQ(e.size, 12);
    EXPECT_EQ(e.versionToken, token);
    EXPECT_EQ(e.modifiedMs, up.modifiedMs);
    EXPECT_EQ(readFile(serverPath("hello.txt")), "hello world!");
}

}  // namespace
}  // namespace wendlemark
