// The provider contract suite against the real OpenSSH server, also on its
// skewed port, and ProFTPD's mod_sftp.
#include "testkit/provider_contract.h"
#include "testkit/sftp_test_server.h"

namespace wendlemark::testkit {

INSTANTIATE_TEST_SUITE_P(Sftp, ProviderContractIntegrationTest,
                         ::testing::Values(sftpContractKind(), proftpdContractKind()),
                         contractKindName);
INSTANTIATE_TEST_SUITE_P(Sftp, AwkwardNameIntegrationTest, awkwardNamesFor(sftpContractKind()),
                         awkwardParamName);
INSTANTIATE_TEST_SUITE_P(Proftpd, AwkwardNameIntegrationTest,
                         awkwardNamesFor(proftpdContractKind()), awkwardParamName);
// A server whose attributes of a file just written are a second off its
// listing keeps the contract too, through the tokens read back.
INSTANTIATE_TEST_SUITE_P(SftpSkewed, ProviderContractIntegrationTest,
                         ::testing::Values(sftpSkewedContractKind()), contractKindName);

}  // namespace wendlemark::testkit
