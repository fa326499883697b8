// The WebDAV servers that scripts/test-servers/start runs (Apache mod_dav as
// kind webdav, nginx as kind webdav-nginx), as tests see them through their
// environment.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "http/http_response.h"
#include "testkit/provider_contract.h"
#include "webdav/webdav_config.h"

namespace wendlemark::testkit {

struct WebDavTestServer {
    std::string baseUrl;  // ends with "/"
    std::string user;
    std::string password;

    // Absent when the variables are missing. The variables are the prefix
    // followed by URL, USER and PASS.
    static std::optional<WebDavTestServer> fromEnvironment(
        std::string_view prefix = kApacheVariables);

    static constexpr std::string_view kApacheVariables = "WENDLEMARK_WEBDAV_";
    static constexpr std::string_view kNginxVariables = "WENDLEMARK_WEBDAV_NGINX_";

    WebDavConfig config(const std::string& remotePrefix) const;
    // A request straight to the server, beside any provider; the path is
    // relative to the base URL and percent-encoded.
    HttpResponse raw(const std::string& method, const std::string& encodedPath) const;
};

// The server under the provider contract suite. A WebDAV provider creates
// its remote root only for the layout marker, where the engine asks for that
// before the listing; the target makes each test's root the way a user would.
ContractKind webDavContractKind();
// The same suite on nginx, whose listings leave out every name that begins
// with "." (its dav-ext module's documented behaviour).
ContractKind nginxWebDavContractKind();

}  // namespace wendlemark::testkit
