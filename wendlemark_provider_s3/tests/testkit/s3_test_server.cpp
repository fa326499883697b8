/*
 * Connects the provider contract suite to an S3 server described by environment variables. The
 * settings are read once per target into a base configuration, and each provider under test gets a
 * copy of it with its own folder prefix. Clean-up goes through a plain S3 client instead of the
 * provider, so it also reaches objects the provider would not show. Without the needed variables
 * there is no target.
 */
#include "testkit/s3_test_server.h"

#include "s3/s3_client.h"
#include "s3/s3_provider.h"
#include "util/utf8.h"

namespace wendlemark::testkit {
namespace {

class S3ContractTarget final : public ContractTarget {
public:
    explicit S3ContractTarget(S3TestServer server) : server_(std::move(server)) {}

    std::unique_ptr<RemoteProvider> build(const std::string& root) override {
        return std::make_unique<S3Provider>(server_.config(root));
    }
    void removeAll(const std::string& root) override { server_.removeAll(root); }

    // Returns the reason why a name cannot be stored, or nothing when it can.
    std::optional<std::string> cannotHold(std::string_view name) const override {
        if (!utf8::isValid(name))
            return "S3 keys are UTF-8 text";
        for (const char c : name) {
            // The cast matters where char is signed: the bytes of a non-ASCII character would be
            // negative there and count as control characters.
            if (static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n') {
                return "a listing is XML, which cannot carry control characters and reads a raw "
                       "carriage return as a line feed; S3 escapes them only for a listing that "
                       "asks for URL-encoded keys, which this one does not";
            }
        }
        if (name.size() >= 250) {
            return "the S3 test server stores each object as a file named after the key's last "
                   "segment plus a suffix of its own (\"._S3rver_object\"), which a 255-byte name "
                   "pushes past the file system's 255-byte limit; S3 itself allows keys of 1,024 "
                   "bytes";
        }
        return std::nullopt;
    }

private:
    S3TestServer server_;
};

}  // namespace

// Endpoint, port and bucket are required; the region has a default, and the keys are taken as they
// are, even when empty. A port that is not a number makes std::stoi throw.
std::optional<S3TestServer> S3TestServer::fromEnvironment() {
    S3TestServer s;
    s.base.endpoint = env("WENDLEMARK_S3_ENDPOINT");
    const std::string port = env("WENDLEMARK_S3_PORT");
    s.base.bucket = env("WENDLEMARK_S3_BUCKET");
    if (s.base.endpoint.empty() || port.empty() || s.base.bucket.empty())
        return std::nullopt;
    s.base.port = std::stoi(port);
    s.base.useSsl = false;
    const std::string region = env("WENDLEMARK_S3_REGION");
    s.base.region = region.empty() ? "us-east-1" : region;
    s.base.accessKey = env("WENDLEMARK_S3_ACCESS_KEY");
    s.base.secretKey = env("WENDLEMARK_S3_SECRET_KEY");
    return s;
}

S3Config S3TestServer::config(const std::string& folderPrefix) const {
    S3Config c = base;
    c.folderPrefix = folderPrefix;
    return c;
}

void S3TestServer::removeAll(const std::string& folderPrefix) const {
    // An empty prefix removes nothing, so a caller that forgot its root does not start a deletion.
    if (folderPrefix.empty())
        return;
    S3Client client(base);
    // The slash limits the match to this folder: "run1" alone would also match the keys below
    // "run10".
    const std::string keyPrefix = folderPrefix + "/";
    // Deleting while paging would move the marker; collect first.
    std::vector<std::string> keys;
    // The first request carries no marker; each later one continues where the page before it
    // ended, until a page names no successor.
    std::optional<std::string> marker;
    for (;;) {
        const ListBucketResult page = client.listObjects(base.bucket, keyPrefix, marker, 1000, {});
        for (const ListedObject& o : page.contents) {
            if (o.key)
                keys.push_back(*o.key);
        }
        marker = page.markerOfNextPage();
        if (!marker)
            break;
    }
    for (const std::string& key : keys)
        client.deleteObject(base.bucket, key, {});
}

ContractKind s3ContractKind() {
    // A null target tells the suite that no server is configured. The environment is read when the
    // factory runs, not when the kind is created.
    return {"s3", []() -> std::unique_ptr<ContractTarget> {
                auto server = S3TestServer::fromEnvironment();
                if (!server)
                    return nullptr;
                return std::make_unique<S3ContractTarget>(std::move(*server));
            }};
}

}  // namespace wendlemark::testkit
