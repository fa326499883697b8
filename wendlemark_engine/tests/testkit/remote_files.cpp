/*
 * Puts test content on a remote side through a provider and reads it back, checking on the way. An
 * upload goes through a scratch file, because the provider takes a file source and not bytes in
 * memory. The recorded upload builds on the plain one, and the contents map on the listing and one
 * download per path. Checks here are EXPECTs: a mismatch fails the test, but the helper still
 * returns its result.
 */
#include "testkit/remote_files.h"

#include <gtest/gtest.h>

#include <atomic>
#include <random>

#include "provider/hashing_file_source.h"
#include "provider/remote_provider.h"
#include "provider/upload_token.h"
#include "testkit/testkit.h"
#include "util/md5.h"

namespace wendlemark::testkit {

namespace fs = std::filesystem;

std::string randomContent(std::size_t size, unsigned seed) {
    std::mt19937_64 rng(seed);
    std::string out(size, '\0');
    // Each draw fills eight bytes, lowest first; size 10 takes two draws and uses two bytes of the
    // second. Shifting keeps the bytes the same on machines of either byte order.
    for (std::size_t i = 0; i < size; i += 8) {
        const std::uint64_t v = rng();
        for (std::size_t j = 0; j < 8 && i + j < size; ++j)
            out[i + j] = static_cast<char>(v >> (8 * j));
    }
    return out;
}

RemoteEntry uploadBytes(RemoteProvider& provider, const fs::path& scratch,
                        const std::string& relPath, const std::string& content) {
    // Shared by all calls in the process, so uploads into one scratch folder never reuse a file
    // name.
    static std::atomic<int> counter{0};
    const fs::path file = scratch / ("upload-" + std::to_string(counter++));
    writeFile(file, content);
    HashingFileSource source(openForRead(file), relPath, static_cast<std::int64_t>(content.size()));
    RemoteEntry entry = provider.upload(source, {});
    EXPECT_EQ(source.md5(), Md5::ofBytes(content.data(), content.size())) << relPath;
    // What the run counts as sent: every byte, once.
    EXPECT_EQ(source.bytesRead(), static_cast<std::int64_t>(content.size())) << relPath;
    fs::remove(file);
    return entry;
}

RemoteEntry uploadRecorded(RemoteProvider& provider, const fs::path& scratch,
                           const std::string& relPath, const std::string& content) {
    RemoteEntry entry = uploadBytes(provider, scratch, relPath, content);
    // Only the token is replaced; the entry's other fields stay as the upload returned them.
    entry.versionToken = readBackToken(
        provider,
        UploadedFile{relPath, static_cast<std::int64_t>(content.size()),
                     Md5::ofBytes(content.data(), content.size()), entry.versionToken},
        {});
    return entry;
}

std::string downloadBytes(RemoteProvider& provider, const std::string& relPath) {
    std::string out;
    // The sink may be called many times, so each piece is appended.
    provider.openDownload(relPath, [&](const char* data, std::size_t n) { out.append(data, n); },
                          {});
    return out;
}

std::map<std::string, RemoteEntry> listing(RemoteProvider& provider) {
    std::map<std::string, RemoteEntry> out;
    for (RemoteEntry& e : provider.list({})) {
        // Copied first, because `e` is moved from before the failure message needs the path. On a
        // duplicate the first entry stays in the map.
        const std::string path = e.relPath;
        EXPECT_TRUE(out.emplace(path, std::move(e)).second) << "listed twice: " << path;
    }
    return out;
}

std::map<std::string, std::string> remoteContents(RemoteProvider& provider) {
    std::map<std::string, std::string> out;
    for (const auto& [path, entry] : listing(provider))
        out[path] = downloadBytes(provider, path);
    return out;
}

}  // namespace wendlemark::testkit
