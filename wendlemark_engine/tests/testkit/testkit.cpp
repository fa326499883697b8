/*
 * Gives tests temporary folders, whole-file reads and writes, environment lookups, unique remote
 * folder names and a way to run a test's body without root's rights. File helpers throw on
 * failure, while the unprivileged run reports its problems as test failures. That run and the
 * folder names ask GoogleTest for the current test, so they belong inside a running one.
 */
#include "testkit/testkit.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>

#include "local/local_folder.h"
#include "local/local_read_file.h"

namespace wendlemark::testkit {

TempDir::TempDir() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "wendlemark-test-XXXXXX").string();
    // mkdtemp replaces the X's in place, so `pattern` holds the real path afterwards.
    if (::mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempDir::~TempDir() {
    // The error_code overload keeps the destructor from throwing; what cannot be removed is left
    // behind silently.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

void writeFile(const std::filesystem::path& path, std::string_view content) {
    // A bare file name such as "a.txt" has no parent to create.
    if (path.has_parent_path())
        std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    if (!out)
        throw std::runtime_error("cannot write " + path.string());
}

std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path.string());
    std::ostringstream ss;
    // For an empty file this sets the failbit of `ss`, yet str() still gives the right empty
    // string.
    ss << in.rdbuf();
    return ss.str();
}

std::string env(const char* name) {
    const char* value = std::getenv(name);
    // A std::string must not be built from null. Unset and set-but-empty look the same to callers.
    return value ? value : "";
}

bool runBodyUnprivileged() {
    // The child process started below also comes through here, and this return is what lets it run
    // the body.
    if (::geteuid() != 0)
        return true;
    if (::access("/usr/bin/setpriv", X_OK) != 0) {
        ADD_FAILURE() << "setpriv is needed to run permission tests as root";
        return false;
    }
    char exe[4096];
    // readlink adds no terminator, so one byte is kept free for it.
    const ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n <= 0) {
        ADD_FAILURE() << "cannot find the test binary";
        return false;
    }
    exe[n] = '\0';
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // The full "Suite.Name" limits the child to the current test.
    const std::string filter = std::string(info->test_suite_name()) + "." + info->name();
    const std::string command =
        "/usr/bin/setpriv --reuid=nobody --regid=nogroup --clear-groups -- '" + std::string(exe) +
        "' --gtest_filter=" + filter;
    const int status = std::system(command.c_str());
    // A child killed by a signal fails as well, not only one with a non-zero exit code.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "the unprivileged run failed: " << command;
    // False even after success: the body has already run in the child and must not run again as
    // root.
    return false;
}

std::shared_ptr<const LocalReadFile> openForRead(const std::filesystem::path& path) {
    // Made absolute first, since a bare file name would leave the parent folder empty.
    const std::filesystem::path absolute = std::filesystem::absolute(path);
    const LocalFolder folder(absolute.parent_path().string());
    return std::make_shared<const LocalReadFile>(folder.openRead(absolute.filename().string()));
}

std::string testFolderName(std::string_view tag) {
    static std::atomic<int> counter{0};
    // Null outside a running test, so this must not be called from global set-up.
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // The process id separates test processes on one machine, the counter separates calls within
    // one process.
    std::string name = std::string(tag) + "-" + info->test_suite_name() + "-" + info->name() + "-" +
                       std::to_string(::getpid()) + "-" + std::to_string(counter++);
    for (char& c : name) {
        // Parameterized tests have "/" in their names, so "WebDav/Suite" becomes "WebDav_Suite"
        // and stays one folder level. The ranges are spelled out because isalnum depends on the
        // locale.
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                           (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.';
        if (!plain)
            c = '_';
    }
    return name;
}

std::string md5OfPath(const std::filesystem::path& path) {
    return md5OfFile(*openForRead(path));
}

}  // namespace wendlemark::testkit
