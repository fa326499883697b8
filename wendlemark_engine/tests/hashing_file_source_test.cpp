/*
 * Tests reading an already opened file in chunks while its MD5 is computed along the way. The
 * source is built from an open file, a name and the size the caller expects; openRead starts an
 * attempt and hands out a reader, and md5() on the source stays empty until that attempt has
 * delivered the expected bytes. Later tests compare the result with md5OfFile, which hashes an
 * open file in one call, and check which paths can be opened at all.
 */
#include "provider/hashing_file_source.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "testkit/remote_files.h"
#include "testkit/testkit.h"
#include "util/errors.h"
#include "util/md5.h"

namespace wendlemark {
namespace {

using testkit::TempDir;
using testkit::writeFile;

// An empty file has this digest, which is different from having no hash yet.
constexpr const char* kMd5OfNothing = "d41d8cd98f00b204e9800998ecf8427e";

// Drains the reader until it returns 0, so the step at the end of the file runs too and a wrong
// size can surface there. The small default chunk makes even a short file take more than one call,
// and an exception from read passes straight to the caller.
std::string readAll(HashingFileSource::Reader& reader, std::size_t chunk = 3) {
    std::string out;
    std::vector<char> buffer(chunk);
    for (;;) {
        const std::size_t n = reader.read(buffer.data(), buffer.size());
        if (n == 0)
            break;
        // The last read is usually shorter than the buffer, so just the n bytes delivered count.
        out.append(buffer.data(), n);
    }
    return out;
}

TEST(HashingFileSourceTest, HashesWhatItDeliversAndReportsProgress) {
    TempDir dir;
    writeFile(dir / "f.txt", "hello world");
    std::vector<std::int64_t> progress;
    HashingFileSource source(testkit::openForRead(dir / "f.txt"), "f.txt", 11,
                             [&](std::int64_t n) { progress.push_back(n); });
    EXPECT_FALSE(source.md5());
    auto reader = source.openRead();
    EXPECT_EQ(readAll(reader, 4), "hello world");
    ASSERT_TRUE(source.md5());
    EXPECT_EQ(*source.md5(), "5eb63bbbe01eeed093cb22bb8f5acdc3");
    EXPECT_EQ(*source.md5(), testkit::md5OfPath(dir / "f.txt"));
    // Progress is a running total: 11 bytes in chunks of 4 arrive as 4, 4 and 3. The closing read
    // that returns 0 adds no report.
    EXPECT_EQ(progress, (std::vector<std::int64_t>{4, 8, 11}));

    // A second read starts again from zero and clears the hash until it ends.
    progress.clear();
    auto again = source.openRead();
    // Opening alone drops the old hash, before a byte of the new attempt is read.
    EXPECT_FALSE(source.md5());
    EXPECT_EQ(readAll(again, 100), "hello world");
    EXPECT_EQ(progress, (std::vector<std::int64_t>{11}));
    EXPECT_TRUE(source.md5());
}

TEST(HashingFileSourceTest, ConsumerStoppingAtTheAnnouncedSizeStillCompletes) {
    TempDir dir;
    writeFile(dir / "f", "abcdef");
    HashingFileSource source(testkit::openForRead(dir / "f"), "f", 6);
    auto reader = source.openRead();
    char buf[6];
    // This consumer knows the size and never makes the extra read that would return 0.
    EXPECT_EQ(reader.read(buf, 6), 6u);
    EXPECT_TRUE(source.md5()) << "complete as soon as the announced bytes are delivered";

    writeFile(dir / "empty", "");
    HashingFileSource empty(testkit::openForRead(dir / "empty"), "empty", 0);
    auto emptyReader = empty.openRead();
    EXPECT_FALSE(empty.md5());
    // With a size of 0 there is no last byte to complete the attempt, so finish() ends it without
    // a read.
    emptyReader.finish();
    EXPECT_EQ(empty.md5(), std::optional<std::string>(kMd5OfNothing));
}

TEST(HashingFileSourceTest, SizeChangesDuringTheReadFailIt) {
    TempDir dir;
    writeFile(dir / "grew", "0123456789");
    // Ten bytes are present where four are announced, so draining meets more data than promised.
    HashingFileSource grew(testkit::openForRead(dir / "grew"), "grew", 4);
    auto r1 = grew.openRead();
    EXPECT_THROW(readAll(r1), FileSystemError);
    EXPECT_FALSE(grew.md5());

    writeFile(dir / "shrank", "01");
    // The file ends after two of four bytes. That must throw, since a plain 0 would look like a
    // normal end to the consumer.
    HashingFileSource shrank(testkit::openForRead(dir / "shrank"), "shrank", 4);
    auto r2 = shrank.openRead();
    EXPECT_THROW(readAll(r2), FileSystemError);
    EXPECT_FALSE(shrank.md5());
}

TEST(HashingFileSourceTest, LargeFilesHashBesideTheReadWithTheSameResults) {
    // Large enough to be hashed on the second thread; odd chunk sizes so the
    // chunks the hashing thread holds never line up with its blocks.
    TempDir dir;
    // Both chunk sizes leave a short tail: 1 MiB reads give nine full chunks and 7 bytes,
    // 65537-byte reads give 143 full chunks and 65400 bytes.
    const std::string content = testkit::randomContent(9 * 1024 * 1024 + 7, 11);
    writeFile(dir / "big", content);
    HashingFileSource source(testkit::openForRead(dir / "big"), "big",
                             static_cast<std::int64_t>(content.size()));
    for (const std::size_t chunk : {std::size_t{65537}, std::size_t{1} << 20}) {
        auto reader = source.openRead();
        EXPECT_EQ(readAll(reader, chunk), content);
        ASSERT_TRUE(source.md5());
        EXPECT_EQ(*source.md5(), testkit::md5OfPath(dir / "big"));
    }

    // A read given up half way, and one that finds the file longer than
    // announced, leave no hash and no thread behind.
    {
        // Leaving this scope destroys the reader after one of more than nine MiB, which is how an
        // attempt is given up.
        auto reader = source.openRead();
        std::vector<char> buffer(1 << 20);
        EXPECT_EQ(reader.read(buffer.data(), buffer.size()), buffer.size());
    }
    EXPECT_FALSE(source.md5());
    // The surplus byte sits in the tail: after nine full chunks 7 bytes remain where 6 are
    // announced.
    HashingFileSource grew(testkit::openForRead(dir / "big"), "big",
                           static_cast<std::int64_t>(content.size()) - 1);
    auto reader = grew.openRead();
    EXPECT_THROW(readAll(reader, 1 << 20), FileSystemError);
    EXPECT_FALSE(grew.md5());
}

TEST(HashingFileSourceTest, ReadErrorClearsAnEarlierHash) {
    TempDir dir;
    writeFile(dir / "f", "abc");
    HashingFileSource source(testkit::openForRead(dir / "f"), "f", 3);
    auto r1 = source.openRead();
    readAll(r1);
    ASSERT_TRUE(source.md5());
    // The open file is cut short before the next attempt reads it.
    std::filesystem::resize_file(dir / "f", 1);
    // The resize acts on the same file the source holds open, so this attempt finds 1 byte where 3
    // are announced.
    auto r2 = source.openRead();
    EXPECT_FALSE(source.md5());
    EXPECT_THROW(readAll(r2), FileSystemError);
    EXPECT_FALSE(source.md5());
}

TEST(HashingFileSourceTest, AnOpenFileIsReadAgainFromItsStartWhateverHappensToItsName) {
    TempDir dir;
    writeFile(dir / "f", "original");
    HashingFileSource source(testkit::openForRead(dir / "f"), "f", 8);
    EXPECT_EQ(source.file(), (dir / "f").string());
    std::filesystem::rename(dir / "f", dir / "moved");
    // The replacement is also 8 bytes long, so a size check could not tell the two apart; the
    // content does.
    writeFile(dir / "f", "replaced");
    // The second round shows that an attempt starts at offset 0 and not where the previous one
    // stopped.
    for (int attempt = 0; attempt < 2; ++attempt) {
        auto reader = source.openRead();
        EXPECT_EQ(readAll(reader), "original") << attempt;
        EXPECT_EQ(source.md5(), testkit::md5OfPath(dir / "moved"));
    }
}

TEST(HashingFileSourceTest, Md5OfFile) {
    TempDir dir;
    writeFile(dir / "empty", "");
    EXPECT_EQ(testkit::md5OfPath(dir / "empty"), kMd5OfNothing);
    std::string big(3 * 1024 * 1024 + 17, 'x');
    writeFile(dir / "big", big);
    const auto file = testkit::openForRead(dir / "big");
    HashingFileSource source(file, "big", static_cast<std::int64_t>(big.size()));
    auto reader = source.openRead();
    EXPECT_EQ(readAll(reader, 65536).size(), big.size());
    // The source has just drained this same open file, so md5OfFile must not depend on where that
    // read left off.
    EXPECT_EQ(*source.md5(), md5OfFile(*file));
    EXPECT_THROW(testkit::openForRead(dir / "missing"), PathNotFoundError);

    std::stop_source stop;
    // A token that has not been stopped leaves the result unchanged.
    EXPECT_EQ(md5OfFile(*file, stop.get_token()), *source.md5());
    stop.request_stop();
    EXPECT_THROW(md5OfFile(*file, stop.get_token()), CancelledError);
}

// One thread hashes files of every size through the one buffer it keeps:
// sizes on either side of the chunks the reads grow by, and small files
// after large ones.
TEST(HashingFileSourceTest, Md5OfFileOfEverySizeThroughOneBuffer) {
    TempDir dir;
    constexpr std::size_t kChunk = 64 * 1024;
    constexpr std::size_t kMiB = 1024 * 1024;
    // The closing 10 comes after much longer files, so bytes left in the buffer from those would
    // show up as a wrong hash.
    const std::size_t sizes[] = {0,    1,        kChunk - 1,   kChunk,         kChunk + 1, kMiB - 1,
                                 kMiB, kMiB + 1, 5 * kMiB + 3, 3 * kChunk + 5, 10};
    unsigned seed = 0;
    for (const std::size_t size : sizes) {
        const std::string content = testkit::randomContent(size, ++seed);
        const auto path = dir / ("f" + std::to_string(seed));
        writeFile(path, content);
        EXPECT_EQ(md5OfFile(*testkit::openForRead(path)),
                  Md5::ofBytes(content.data(), content.size()))
            << size << " bytes";
    }
}

TEST(HashingFileSourceTest, RefusesFifosAndDevicesInsteadOfHanging) {
    TempDir dir;
    const std::string fifo = (dir / "fifo").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // A writer that holds the FIFO open without writing would block a read
    // for good.
    const int writer = ::open(fifo.c_str(), O_RDWR | O_NONBLOCK);
    // On Linux, opening a FIFO with O_RDWR succeeds without waiting for another process.
    ASSERT_GE(writer, 0);
    EXPECT_THROW(testkit::openForRead(fifo), FileSystemError);
    ::close(writer);

    EXPECT_THROW(testkit::openForRead("/dev/zero"), FileSystemError) << "a device never ends";
    // A plain read-only open(2) accepts a directory, so the refusal needs a check of the file
    // type.
    EXPECT_THROW(testkit::openForRead(dir.path()), FileSystemError);
}

}  // namespace
}  // namespace wendlemark
