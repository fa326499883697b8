// The provider specification that reaches one of the test servers
// scripts/test-servers started (from the variables its start script
// exported), and its JSON form as tools/sync_run reads it.
#pragma once

#include <cstdlib>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>

#include "http/http_client.h"
#include "http/http_request.h"
#include "services/sync/provider_factory.h"

namespace wendlemark::bench {

// Turns the environment variables of the test servers into a ProviderSpec, and that spec into
// JSON. Both serverSpec and webdavMkcol read their values through serverVariable at the time of
// the call, so the variables must be set before either runs. An unset variable reads as an empty
// string and raises no error here. specJson works from the spec alone and never reads the
// environment.
inline std::string serverVariable(const char* name) {
    const char* v = std::getenv(name);
    return v == nullptr ? std::string() : std::string(v);
}

// `url` with one slash at its end.
inline std::string withSlash(std::string url) {
    // The empty test comes first because back() on an empty string is undefined; an empty url
    // becomes "/".
    if (url.empty() || url.back() != '/')
        url += '/';
    return url;
}

// Makes the collection `path` below the WebDAV test server's root (one that
// exists already is fine), as a user makes a pairing's remote folder once.
inline void webdavMkcol(const std::string& path) {
    HttpClient http;
    HttpRequest r;
    r.method = "MKCOL";
    // The base may come with or without its slash: "/dav" and "/dav/" with path "a" both give
    // "/dav/a/".
    r.url = withSlash(serverVariable("WENDLEMARK_WEBDAV_URL")) + path + "/";
    r.headers.push_back(
        {"authorization", basicAuthorization(serverVariable("WENDLEMARK_WEBDAV_USER"),
                                             serverVariable("WENDLEMARK_WEBDAV_PASS"))});
    const HttpResponse response = http.perform(r);
    // WebDAV answers 201 for a new collection and 405 where one already exists, so repeated calls
    // pass. A missing parent gives 409 and throws, so nested folders must be made from the
    // outermost inwards.
    if (response.status != 201 && response.status != 405)
        throw std::runtime_error("MKCOL " + path + " answered " + std::to_string(response.status));
}

inline ProviderSpec serverSpec(ProviderKind kind, const std::string& prefix) {
    const auto env = serverVariable;
    ProviderSpec spec;
    spec.kind = kind;
    spec.remotePrefix = prefix;
    if (kind == ProviderKind::webdav) {
        spec.settings = {{"baseUrl", env("WENDLEMARK_WEBDAV_URL")},
                         {"username", env("WENDLEMARK_WEBDAV_USER")}};
        spec.secrets = {{"password", env("WENDLEMARK_WEBDAV_PASS")}};
    } else if (kind == ProviderKind::sftp) {
        spec.settings = {{"host", env("WENDLEMARK_SFTP_HOST")},
                         {"port", env("WENDLEMARK_SFTP_PORT")},
                         {"username", env("WENDLEMARK_SFTP_USER")},
                         {"basePath", env("WENDLEMARK_SFTP_BASE_PATH")}};
        spec.secrets = {{"password", env("WENDLEMARK_SFTP_PASSWORD")}};
        spec.trustedHostKey = env("WENDLEMARK_SFTP_HOST_KEY_SHA256");
    } else {
        // Any kind other than webdav and sftp lands here, so a new ProviderKind needs its own
        // branch above.
        spec.settings = {{"endpoint", env("WENDLEMARK_S3_ENDPOINT")},
                         {"port", env("WENDLEMARK_S3_PORT")},
                         {"useSsl", "false"},
                         {"region", env("WENDLEMARK_S3_REGION")},
                         {"bucket", env("WENDLEMARK_S3_BUCKET")}};
        spec.secrets = {{"accessKey", env("WENDLEMARK_S3_ACCESS_KEY")},
                        {"secretKey", env("WENDLEMARK_S3_SECRET_KEY")}};
    }
    return spec;
}

inline nlohmann::ordered_json specJson(const ProviderSpec& spec) {
    nlohmann::ordered_json j;
    j["kind"] = std::string(toName(spec.kind));
    // Set before the loop so that a spec without settings still yields {} instead of lacking the
    // key.
    j["settings"] = nlohmann::ordered_json::object();
    for (const auto& [id, value] : spec.settings)
        j["settings"][id] = value;
    j["secrets"] = nlohmann::ordered_json::object();
    for (const auto& [id, value] : spec.secrets)
        j["secrets"][id] = value;
    j["remotePrefix"] = spec.remotePrefix;
    // The key is left out, not written as null, when the spec carries no host key.
    if (spec.trustedHostKey)
        j["hostKeySha256"] = *spec.trustedHostKey;
    return j;
}

}  // namespace wendlemark::bench
