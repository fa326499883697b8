// The one conformance suite of the remote provider contract. Every provider
// package runs it against its own real test server on 127.0.0.1:
//
//   INSTANTIATE_TEST_SUITE_P(WebDav, ProviderContractIntegrationTest,
//                            ::testing::Values(webDavContractKind()),
//                            testkit::contractKindName);
//   INSTANTIATE_TEST_SUITE_P(WebDav, AwkwardNameIntegrationTest,
//                            testkit::awkwardNamesFor(webDavContractKind()),
//                            testkit::awkwardParamName);
//
// Each test works below a remote root of its own (removed afterwards), so
// test processes may share one server. The cases themselves are in
// tests/contract/provider_contract_suite.cpp.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "provider/remote_provider.h"
#include "testkit/testkit.h"

namespace wendlemark::testkit {

// One kind of storage as the suite sees it.
class ContractTarget {
public:
    virtual ~ContractTarget() = default;

    // Makes `root` (a plain ASCII folder name) usable as a remote root of its
    // own, as an account's folder would be; most storages need nothing.
    virtual void prepare(const std::string& /*root*/) {}
    // A new provider on `root`, as a run builds one: it connects on first use.
    virtual std::unique_ptr<RemoteProvider> build(const std::string& root) = 0;
    // Removes everything below `root`, the metadata folder included.
    virtual void removeAll(const std::string& root) = 0;

    // Why this storage (or its test server) cannot hold a file of that
    // name; none when it must round-trip it unchanged.
    virtual std::optional<std::string> cannotHold(std::string_view /*name*/) const {
        return std::nullopt;
    }
    // Whether listings carry modification times (all kinds of this system do).
    virtual bool listsModificationTimes() const { return true; }
    // Whether listings show names that begin with "."; a server that hides
    // them still stores and serves such files.
    virtual bool listsDotNames() const { return true; }
};

// How a provider package hands its storage to the suite.
struct ContractKind {
    std::string name;  // "webdav", "sftp", "s3": the suffix of the test names
    // None when the test server's variables are missing: the test is
    // skipped, or fails when WENDLEMARK_REQUIRE_SERVERS=1.
    std::function<std::unique_ptr<ContractTarget>()> fromEnvironment;
};

std::string contractKindName(const ::testing::TestParamInfo<ContractKind>& info);

// A test's use of one target: a fresh remote root and a scratch folder.
class ContractFixture {
protected:
    void open(const ContractKind& kind);
    void close();

    ContractTarget& target() { return *target_; }
    const std::string& root() const { return root_; }
    const TempDir& scratch() const { return scratch_; }
    // A new provider on this test's root; each goes to release() or closes itself.
    std::unique_ptr<RemoteProvider> build() { return target_->build(root_); }

private:
    std::unique_ptr<ContractTarget> target_;
    std::string root_;
    TempDir scratch_;
};

class ProviderContractIntegrationTest : public ::testing::TestWithParam<ContractKind>,
                                        protected ContractFixture {
protected:
    void SetUp() override;
    void TearDown() override;

    RemoteProvider& provider() { return *provider_; }
    RemoteEntry upload(const std::string& relPath, const std::string& content);

    std::unique_ptr<RemoteProvider> provider_;
};

// Names that trip up encodings and servers, each round-tripped as a file's
// name and as a folder's.
struct AwkwardName {
    std::string label;
    std::string name;
};
void PrintTo(const AwkwardName& row, std::ostream* out);
std::vector<AwkwardName> awkwardNames();

using AwkwardParam = std::tuple<ContractKind, AwkwardName>;
// Every awkward name with that kind.
::testing::internal::ParamGenerator<AwkwardParam> awkwardNamesFor(const ContractKind& kind);
std::string awkwardParamName(const ::testing::TestParamInfo<AwkwardParam>& info);

class AwkwardNameIntegrationTest : public ::testing::TestWithParam<AwkwardParam>,
                                   protected ContractFixture {
protected:
    void SetUp() override { open(std::get<0>(GetParam())); }
    void TearDown() override { close(); }
};

}  // namespace wendlemark::testkit
