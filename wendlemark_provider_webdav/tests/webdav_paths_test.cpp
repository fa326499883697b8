#include "webdav/webdav_paths.h"

#include <gtest/gtest.h>

#include "provider/remote_prefix.h"
#include "util/errors.h"
#include "webdav/webdav_config.h"

namespace wendlemark {
namespace {

TEST(WebDavPathsTest, UrlsOfRelativePaths) {
    const WebDavPaths paths(Url::parse("https://h.example:8443/remote.php/dav/files/m%C3%A9/"),
                            "photos/2024");
    struct Case {
        const char* relPath;
        bool withPrefix;
        bool collection;
        const char* url;
    };
    const Case cases[] = {
        {"", true, true, "https://h.example:8443/remote.php/dav/files/m%C3%A9/photos/2024/"},
        {"", false, true, "https://h.example:8443/remote.php/dav/files/m%C3%A9/"},
        {"a.txt", true, false,
         "https://h.example:8443/remote.php/dav/files/m%C3%A9/photos/2024/a.txt"},
        {"a/b", true, true, "https://h.example:8443/remote.php/dav/files/m%C3%A9/photos/2024/a/b/"},
        {"sub dir/x+y=z#1?.txt", true, false,
         "https://h.example:8443/remote.php/dav/files/m%C3%A9/photos/2024/sub%20dir/"
         "x%2By%3Dz%231%3F.txt"},
        {"%41/\xC3\xBC", true, false,
         "https://h.example:8443/remote.php/dav/files/m%C3%A9/photos/2024/%2541/%C3%BC"},
        {".wendlemark/format", true, false,
         "https://h.example:8443/remote.php/dav/files/m%C3%A9/photos/2024/.wendlemark/format"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(paths.urlFor(c.relPath, c.withPrefix, c.collection), c.url) << c.relPath;
    }
    EXPECT_THROW(paths.urlFor("a/../../b"), ArgumentError);
    EXPECT_THROW(paths.urlFor("./a"), ArgumentError);
}

TEST(WebDavPathsTest, ServerRootAndQueryStay) {
    const WebDavPaths root(Url::parse("http://127.0.0.1:8080"), "");
    EXPECT_EQ(root.urlFor("", true, true), "http://127.0.0.1:8080/");
    EXPECT_EQ(root.urlFor("", true, false), "http://127.0.0.1:8080/");
    EXPECT_EQ(root.urlFor("a/b.txt"), "http://127.0.0.1:8080/a/b.txt");
    const WebDavPaths query(Url::parse("http://127.0.0.1/dav?x=1"), "p");
    EXPECT_EQ(query.urlFor("f", true, false), "http://127.0.0.1/dav/p/f?x=1");
}

TEST(WebDavPathsTest, RelativePathsOfHrefs) {
    const WebDavPaths paths(Url::parse("http://127.0.0.1:8080/dav/"), "Team Docs/2024");
    struct Case {
        const char* href;
        std::optional<std::string> relPath;
    };
    const Case cases[] = {
        {"/dav/Team%20Docs/2024/", ""},
        {"/dav/Team%20Docs/2024", ""},
        {"/dav/Team%20Docs/2024/a.txt", "a.txt"},
        {"http://127.0.0.1:8080/dav/Team%20Docs/2024/sub/b.txt", "sub/b.txt"},
        {"https://other.example/dav/Team%20Docs/2024/sub/", "sub"},
        {"  /dav/Team%20Docs/2024/x.txt\n", "x.txt"},
        {"/dav/Team Docs/2024/unescaped space.txt", "unescaped space.txt"},
        {"/dav/Team%20Docs/2024/%c3%bc%E5%90%8D.txt", "\xC3\xBC\xE5\x90\x8D.txt"},
        {"/dav/Team%20Docs/2024/%2541+%3D%23.txt", "%41+=#.txt"},
        {"/dav/Team%20Docs/2024/q.txt?version=2#frag", "q.txt"},
        {"/dav//Team%20Docs///2024//c.txt", "c.txt"},
        // Nothing is resolved or dropped: the run's listing check sees these
        // segments and refuses the listing.
        {"/dav/Team%20Docs/2024/./d.txt", "./d.txt"},
        {"/dav/Team%20Docs/2024/sub/../e.txt", "sub/../e.txt"},
        {"/dav/Team%20Docs/2024/../2023/a.txt", "../2023/a.txt"},
        {"/dav/Team%20Docs/2024/%2e%2e/2023/a.txt", "../2023/a.txt"},
        {"/dav/Team%20Docs/2024/../../../../etc/passwd", "../../../../etc/passwd"},
        {"/dav/Team%20Docs/2024/a%00b.txt", std::string("a\0b.txt", 7)},
        {"/dav/Team%20Docs/2024/a%2F..%2F..%2Fb.txt", "a/../../b.txt"},
        {"/dav/Team%20Docs/2024/%2F.txt", "/.txt"},
        // A decoded "/" that breaks no rule names the nested path.
        {"/dav/Team%20Docs/2024/a%2Fb.txt", "a/b.txt"},
        // outside the root
        {"/dav/Team%20Docs/", std::nullopt},
        {"/dav/", std::nullopt},
        {"/other/Team%20Docs/2024/a.txt", std::nullopt},
        {"/DAV/Team%20Docs/2024/a.txt", std::nullopt},
        {"/dav/team%20docs/2024/a.txt", std::nullopt},
        {"/../dav/Team%20Docs/2024/a.txt", std::nullopt},
        {"/dav/../dav/Team%20Docs/2024/a.txt", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(paths.relPathOf(c.href), c.relPath) << c.href;

    const WebDavPaths serverRoot(Url::parse("http://127.0.0.1:8080"), "");
    EXPECT_EQ(serverRoot.relPathOf("/"), "");
    EXPECT_EQ(serverRoot.relPathOf("/a/b"), "a/b");

    EXPECT_EQ(paths.rootPath(), "/dav/Team Docs/2024");
    EXPECT_EQ(serverRoot.rootPath(), "/");
}

TEST(WebDavConfigTest, NormalisesThePrefixAndKeepsCredentialsOutOfTheUrl) {
    struct Case {
        const char* prefix;
        const char* normalised;
    };
    const Case cases[] = {
        {"", ""},   {"  ", ""},       {"///", ""},        {" /photos//2024/ ", "photos/2024"},
        {"a", "a"}, {"./..", "./.."}, {"a b/c", "a b/c"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(normalizeRemotePrefix(c.prefix), c.normalised) << c.prefix;

    const WebDavConfig config =
        WebDavConfig::create("https://urluser:urlpass@h.example/dav/", "me", "pw", "/x/");
    EXPECT_EQ(config.baseUrl.toString(), "https://h.example/dav/");
    EXPECT_EQ(config.username, "me");
    EXPECT_EQ(config.password, "pw");
    EXPECT_EQ(config.folderPrefix, "x");

    try {
        WebDavConfig::create("https://urluser:urlpass@h.example:notaport/", "me", "pw", "");
        FAIL() << "a bad port must not parse";
    } catch (const FormatError& e) {
        EXPECT_EQ(std::string(e.what()).find("urlpass"), std::string::npos) << e.what();
    }
}

}  // namespace
}  // namespace wendlemark
