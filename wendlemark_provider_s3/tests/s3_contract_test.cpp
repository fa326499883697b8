// The provider contract suite against the real S3-compatible test server,
// which verifies every signature.
#include "testkit/provider_contract.h"
#include "testkit/s3_test_server.h"

namespace wendlemark::testkit {

INSTANTIATE_TEST_SUITE_P(S3, ProviderContractIntegrationTest, ::testing::Values(s3ContractKind()),
                         contractKindName);
INSTANTIATE_TEST_SUITE_P(S3, AwkwardNameIntegrationTest, awkwardNamesFor(s3ContractKind()),
                         awkwardParamName);

}  // namespace wendlemark::testkit
