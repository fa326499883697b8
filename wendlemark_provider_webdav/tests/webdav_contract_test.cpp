// The provider contract suite against the real Apache mod_dav and nginx.
#include "testkit/provider_contract.h"
#include "testkit/webdav_test_server.h"

namespace wendlemark::testkit {

// Each suite is instantiated once per server. The first argument begins the full test names, so a
// filter starting with WebDav/ picks the Apache tests and one starting with WebDavNginx/ the nginx
// tests, without any change to the suites.
INSTANTIATE_TEST_SUITE_P(WebDav, ProviderContractIntegrationTest,
                         ::testing::Values(webDavContractKind()), contractKindName);
INSTANTIATE_TEST_SUITE_P(WebDav, AwkwardNameIntegrationTest, awkwardNamesFor(webDavContractKind()),
                         awkwardParamName);
INSTANTIATE_TEST_SUITE_P(WebDavNginx, ProviderContractIntegrationTest,
                         ::testing::Values(nginxWebDavContractKind()), contractKindName);
INSTANTIATE_TEST_SUITE_P(WebDavNginx, AwkwardNameIntegrationTest,
                         awkwardNamesFor(nginxWebDavContractKind()), awkwardParamName);

}  // namespace wendlemark::testkit
