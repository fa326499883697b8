#include "testkit/webdav_test_server.h"

#include "http/http_client.h"
#include "http/http_request.h"
#include "util/errors.h"
#include "webdav/webdav_provider.h"

namespace wendlemark::testkit {
namespace {

class WebDavContractTarget final : public ContractTarget {
public:
    explicit WebDavContractTarget(WebDavTestServer server) : server_(std::move(server)) {}

    // Test roots are plain ASCII, so they need no encoding in a URL.
    void prepare(const std::string& root) override {
        const HttpResponse r = server_.raw("MKCOL", root + "/");
        if (r.status != 201 && r.status != 405)
            throw StateError("cannot create the test folder " + root + " (" +
                             std::to_string(r.status) + ")");
    }
    std::unique_ptr<RemoteProvider> build(const std::string& root) override {
        return std::make_unique<WebDavProvider>(server_.config(root));
    }
    void removeAll(const std::string& root) override { server_.raw("DELETE", root + "/"); }

private:
    WebDavTestServer server_;
};

}  // namespace

std::optional<WebDavTestServer> WebDavTestServer::fromEnvironment() {
    WebDavTestServer s;
    s.baseUrl = env("WENDLEMARK_WEBDAV_URL");
    s.user = env("WENDLEMARK_WEBDAV_USER");
    s.password = env("WENDLEMARK_WEBDAV_PASS");
    if (s.baseUrl.empty() || s.user.empty())
        return std::nullopt;
    if (s.baseUrl.back() != '/')
        s.baseUrl += '/';
    return s;
}

WebDavConfig WebDavTestServer::config(const std::string& remotePrefix) const {
    return WebDavConfig::create(baseUrl, user, password, remotePrefix);
}

HttpResponse WebDavTestServer::raw(const std::string& method,
                                   const std::string& encodedPath) const {
    HttpClient http;
    HttpRequest r;
    r.method = method;
    r.url = baseUrl + encodedPath;
    r.headers.push_back({"authorization", basicAuthorization(user, password)});
    return http.perform(r);
}

ContractKind webDavContractKind() {
    return {"webdav", []() -> std::unique_ptr<ContractTarget> {
                auto server = WebDavTestServer::fromEnvironment();
                if (!server)
                    return nullptr;
                return std::make_unique<WebDavContractTarget>(std::move(*server));
            }};
}

}  // namespace wendlemark::testkit
