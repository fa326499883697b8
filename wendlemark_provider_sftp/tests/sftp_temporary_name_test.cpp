#include "sftp/sftp_temporary_name.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace wendlemark {
namespace {

using Kind = SftpTemporaryName::Kind;

TEST(SftpTemporaryNameTest, TellsTheProvidersOwnFilesFromEverythingElse) {
    struct Case {
        const char* why;
        std::string name;
        std::optional<Kind> kind;  // none: a file of the user's
        std::string of;
    };
    const Case cases[] = {
        {"an upload's bytes", "a.txt.upload-0123456789abcdef.wendlemark-tmp", Kind::upload,
         "a.txt"},
        {"a target moved aside", "a.txt.replaced-0123456789abcdef.wendlemark-tmp", Kind::replaced,
         "a.txt"},
        {"a hidden file's", ".profile.replaced-0123456789abcdef.wendlemark-tmp", Kind::replaced,
         ".profile"},
        {"an upload of an earlier version, in the metadata folder",
         "upload-0123456789abcdef.wendlemark-tmp", Kind::upload, ""},
        {"a target moved aside must say whose it is", "replaced-0123456789abcdef.wendlemark-tmp",
         std::nullopt, ""},
        {"a download's temporary file", "a.txt.wendlemark-tmp", std::nullopt, ""},
        {"upper-case digits", "a.txt.upload-0123456789ABCDEF.wendlemark-tmp", std::nullopt, ""},
        {"fifteen digits", "a.txt.upload-0123456789abcde.wendlemark-tmp", std::nullopt, ""},
        {"no dot before the tag", "a.txtupload-0123456789abcdef.wendlemark-tmp", std::nullopt, ""},
        {"another suffix", "a.txt.upload-0123456789abcdef.tmp", std::nullopt, ""},
        {"a file named like the tag", "upload-notes.txt", std::nullopt, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        const auto parsed = SftpTemporaryName::parse(c.name);
        ASSERT_EQ(parsed.has_value(), c.kind.has_value());
        if (parsed) {
            EXPECT_EQ(parsed->kind, *c.kind);
            EXPECT_EQ(parsed->of, c.of);
        }
    }
}

TEST(SftpTemporaryNameTest, FreshNamesAreRecognisedDifferAndFitTheNameLimit) {
    const std::string name = "report.pdf";
    const std::string upload = SftpTemporaryName::uploadFor(name);
    EXPECT_NE(upload, SftpTemporaryName::uploadFor(name));
    EXPECT_EQ(SftpTemporaryName::parse(upload)->kind, Kind::upload);
    EXPECT_EQ(SftpTemporaryName::parse(upload)->of, name);
    const auto replaced = SftpTemporaryName::replacedFor(name);
    ASSERT_TRUE(replaced);
    EXPECT_EQ(SftpTemporaryName::parse(*replaced)->kind, Kind::replaced);
    EXPECT_EQ(SftpTemporaryName::parse(*replaced)->of, name);

    // 255 bytes of two-byte characters: the upload's name is cut between
    // characters, a name moved aside would not say whose it is.
    std::string longName(1, 'x');
    while (longName.size() < 255)
        longName += "\xc3\xa9";
    const std::string cut = SftpTemporaryName::uploadFor(longName);
    EXPECT_LE(cut.size(), 255u);
    EXPECT_EQ(SftpTemporaryName::parse(cut)->kind, Kind::upload);
    const std::string_view kept = SftpTemporaryName::parse(cut)->of;
    EXPECT_EQ(longName.compare(0, kept.size(), kept), 0);
    EXPECT_EQ(kept.size() % 2, 1u) << "cut inside a character";
    EXPECT_FALSE(SftpTemporaryName::replacedFor(longName));
}

}  // namespace
}  // namespace wendlemark
