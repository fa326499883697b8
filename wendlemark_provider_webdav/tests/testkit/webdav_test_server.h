// The Apache mod_dav that scripts/test-servers/start webdav runs, as tests
// see it through their environment.
#pragma once

#include <optional>
#include <string>

#include "http/http_response.h"
#include "testkit/provider_contract.h"
#include "webdav/webdav_config.h"

namespace wendlemark::testkit {

struct WebDavTestServer {
    std::string baseUrl;  // ends with "/"
    std::string user;
    std::string password;

    // Absent when the variables are missing.
    static std::optional<WebDavTestServer> fromEnvironment();

    WebDavConfig config(const std::string& remotePrefix) const;
    // A request straight to the server, beside any provider; the path is
    // relative to the base URL and percent-encoded.
    HttpResponse raw(const std::string& method, const std::string& encodedPath) const;
};

// The server under the provider contract suite. A WebDAV provider creates
// its remote root only for the layout marker, where the engine asks for that
// before the listing; the target makes each test's root the way a user would.
ContractKind webDavContractKind();

}  // namespace wendlemark::testkit
