// The provider contract suite against the real OpenSSH server.
#include "testkit/provider_contract.h"
#include "testkit/sftp_test_server.h"

namespace wendlemark::testkit {

INSTANTIATE_TEST_SUITE_P(Sftp, ProviderContractIntegrationTest,
                         ::testing::Values(sftpContractKind()), contractKindName);
INSTANTIATE_TEST_SUITE_P(Sftp, AwkwardNameIntegrationTest, awkwardNamesFor(sftpContractKind()),
                         awkwardParamName);

}  // namespace wendlemark::testkit
