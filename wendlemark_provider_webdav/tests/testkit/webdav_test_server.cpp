/*
 * Puts real WebDAV servers, found through environment variables, under the provider contract
 * suite. A ContractKind carries a name and a factory; the factory reads the environment when it is
 * called and returns null when the server is not configured. The target it makes then creates a
 * test root, builds providers on it and removes it, using raw requests for the first and last so
 * that they do not depend on the provider under test.
 */
#include "testkit/webdav_test_server.h"

#include "http/http_client.h"
#include "http/http_request.h"
#include "util/errors.h"
#include "webdav/webdav_provider.h"

namespace wendlemark::testkit {
namespace {

class WebDavContractTarget final : public ContractTarget {
public:
    WebDavContractTarget(WebDavTestServer server, bool listsDotNames)
        : server_(std::move(server)), listsDotNames_(listsDotNames) {}

    // Test roots are plain ASCII, so they need no encoding in a URL.
    void prepare(const std::string& root) override {
        const HttpResponse r = server_.raw("MKCOL", root + "/");
        // 201 means the folder was created and 405 that it already exists; either leaves a usable
        // root.
        if (r.status != 201 && r.status != 405)
            throw StateError("cannot create the test folder " + root + " (" +
                             std::to_string(r.status) + ")");
    }
    std::unique_ptr<RemoteProvider> build(const std::string& root) override {
        return std::make_unique<WebDavProvider>(server_.config(root));
    }
    // The reply's status is not looked at, so a root that is already gone raises no error here.
    void removeAll(const std::string& root) override { server_.raw("DELETE", root + "/"); }
    bool listsDotNames() const override { return listsDotNames_; }

private:
    WebDavTestServer server_;
    bool listsDotNames_;
};

ContractKind contractKind(std::string name, std::string_view variables, bool listsDotNames) {
    // The view is captured without its characters, so they must outlive the kind; both callers
    // pass static constants.
    return {std::move(name), [variables, listsDotNames]() -> std::unique_ptr<ContractTarget> {
                auto server = WebDavTestServer::fromEnvironment(variables);
                if (!server)
                    return nullptr;
                return std::make_unique<WebDavContractTarget>(std::move(*server), listsDotNames);
            }};
}

}  // namespace

std::optional<WebDavTestServer> WebDavTestServer::fromEnvironment(std::string_view prefix) {
    const std::string p(prefix);
    WebDavTestServer s;
    s.baseUrl = env((p + "URL").c_str());
    s.user = env((p + "USER").c_str());
    s.password = env((p + "PASS").c_str());
    // An empty password is accepted; only the URL and the user are required.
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
    return contractKind("webdav", WebDavTestServer::kApacheVariables, true);
}

ContractKind nginxWebDavContractKind() {
    return contractKind("webdav_nginx", WebDavTestServer::kNginxVariables, false);
}

}  // namespace wendlemark::testkit
