// The S3-compatible server that scripts/test-servers/start s3 runs, as tests
// see it through their environment.
#pragma once

#include <optional>
#include <string>

#include "s3/s3_config.h"
#include "testkit/provider_contract.h"

namespace wendlemark::testkit {

struct S3TestServer {
    S3Config base;  // every field but folderPrefix

    // Absent when the variables are missing.
    static std::optional<S3TestServer> fromEnvironment();

    S3Config config(const std::string& folderPrefix) const;
    // Removes every object below the prefix (plain ASCII), the metadata
    // folder included.
    void removeAll(const std::string& folderPrefix) const;
};

// The server under the provider contract suite.
ContractKind s3ContractKind();

}  // namespace wendlemark::testkit
