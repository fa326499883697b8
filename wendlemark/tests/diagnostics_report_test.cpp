/*
 * Checks the plain-text diagnostics report, built either from prepared lists or from accounts,
 * pairings and their statuses. Raw error messages go in and only category words come out, so paths
 * and server texts are absent from the expected reports. Provider kinds and categories appear once
 * each, in the order they are first met. The expected texts contain "OS: linux" and so hold only
 * where the builder reports that system.
 */
#include "services/shell/diagnostics_report.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace wendlemark {
namespace {

using Kinds = std::vector<ProviderKind>;
using Texts = std::vector<std::string>;

// The last line of a report, after "Errors: ".
std::string errorsLine(const Texts& errors) {
    // The pairing count is just a filler here, since the caller gets the last line alone.
    const std::string report = buildDiagnostics("1.0.0", errors, errors.size(), {});
    // Skips 9 characters: the line break and the 8 of "Errors: ".
    return report.substr(report.rfind("\nErrors: ") + 9);
}

TEST(DiagnosticsReportTest, SixLinesWithNoneForNothing) {
    EXPECT_EQ(buildDiagnostics("1.4.2+17", Texts{}, 0, Kinds{}),
              "Wendlemark diagnostics\n"
              "App version: 1.4.2+17\n"
              "OS: linux\n"
              "Provider: none\n"
              "Pairings: 0\n"
              "Errors: none");
    // Three times s3 and one webdav shrink to "s3, webdav". The 12 pairings are passed separately
    // and depend on neither list.
    const Kinds kinds = {ProviderKind::s3, ProviderKind::s3, ProviderKind::s3,
                         ProviderKind::webdav};
    const std::string report = buildDiagnostics("2.0", Texts{"Folder unreachable"}, 12, kinds);
    EXPECT_EQ(report,
              "Wendlemark diagnostics\nApp version: 2.0\nOS: linux\nProvider: s3, webdav\n"
              "Pairings: 12\nErrors: files");
}

TEST(DiagnosticsReportTest, EachErrorIsReducedToTheFirstCategoryItsWordsMatch) {
    // Some messages fit several categories, so the rows pin the precedence: "WebDAV rejected these
    // credentials" is credentials although WebDAV alone gives network, and the message with a web
    // address is network although a slash alone gives files. Upper-case words match too, and an
    // empty message falls to other.
    const struct {
        const char* error;
        const char* category;
    } cases[] = {
        {"Folder unreachable", "files"},
        {"Account not found or credentials missing", "credentials"},
        {"Bad state: WebDAV answered 500 for https://dav.example.com/x", "network"},
        {"SocketError: Connection refused", "network"},
        {"The request hit a TIMEOUT", "network"},
        {"WebDAV rejected these credentials", "credentials"},
        {"403 Forbidden", "credentials"},
        {"Wrong PASSWORD", "credentials"},
        {"Cannot create directory", "files"},
        {"bad/thing", "files"},
        {"Unsupported operation: The GitHub provider is not connected yet", "configuration"},
        {"Account settings are incomplete", "configuration"},
        {"Bad state: Sync ended without a result", "other"},
        {"", "other"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(errorsLine({c.error}), c.category) << c.error;
    // Five messages give three words, as the first, second and fourth are all files.
    EXPECT_EQ(errorsLine({"Folder unreachable", "Cannot open file", "timeout", "x/y", "?"}),
              "files, network, other");
}

TEST(DiagnosticsReportTest, TheCurrentStateGivesKindsInAccountOrderAndErrorsInPairingOrder) {
    auto account = [](ProviderKind kind) { return Account{"id", "label", kind, {}}; };
    auto pairing = [](const std::string& id) {
        Pairing p;
        p.id = id;
        return p;
    };
    const std::vector<Account> accounts = {account(ProviderKind::sftp), account(ProviderKind::s3),
                                           account(ProviderKind::sftp)};
    const std::vector<Pairing> pairings = {pairing("a"), pairing("b"), pairing("c"), pairing("d")};
    // Only "a" and "c" add an error: "b" is idle, "d" has no status but still counts as a pairing,
    // and "z" would add credentials if the report walked the statuses instead of the pairings.
    const std::map<std::string, PairingStatus> statuses = {
        {"a", StatusError{"SocketError: reset"}},
        {"b", StatusIdle{}},
        {"c", StatusError{"Folder unreachable"}},
        {"z", StatusError{"Account not found or credentials missing"}},  // not a pairing
    };
    EXPECT_EQ(buildDiagnostics("3.1", accounts, pairings, statuses),
              "Wendlemark diagnostics\nApp version: 3.1\nOS: linux\nProvider: sftp, s3\n"
              "Pairings: 4\nErrors: network, files");
}

}  // namespace
}  // namespace wendlemark
