/*
 * Turns the texts of an account and a pairing into one checked configuration. The factory only
 * fills the plain fields; empty secrets are dropped, paths normalised and the root joined in the
 * constructor, so a config built directly keeps the same rules.
 */
#include "sftp/sftp_config.h"

#include <string_view>
#include <vector>

#include "provider/remote_prefix.h"
#include "sftp/sftp_fields.h"
#include "util/errors.h"

namespace wendlemark {
namespace {

std::optional<std::string> givenOrAbsent(std::optional<std::string> value) {
    if (value && value->empty())
        return std::nullopt;
    return value;
}

}  // namespace

// remoteRoot_ is joined from two other members, so basePath_ and folderPrefix_ must stay declared
// before it in the class: members are initialised in that order.
SftpConfig::SftpConfig(Fields fields)
    : host_(std::move(fields.host)),
      port_(fields.port),
      username_(std::move(fields.username)),
      password_(givenOrAbsent(std::move(fields.password))),
      privateKey_(givenOrAbsent(std::move(fields.privateKey))),
      privateKeyPassphrase_(givenOrAbsent(std::move(fields.privateKeyPassphrase))),
      basePath_(normaliseBasePath(fields.basePath)),
      folderPrefix_(normalizeRemotePrefix(fields.folderPrefix)),
      remoteRoot_(joinPath(basePath_, folderPrefix_)) {
    // Tests the members, since the fields are moved from by now and empty texts have become
    // absent. A passphrase alone does not count.
    if (!password_ && !privateKey_) {
        throw ArgumentError("SFTP needs either a password or a private key");
    }
}

SftpConfig SftpConfig::fromFields(const FieldLookup& value, std::string_view remotePrefix) {
    const auto optional = [&](std::string_view id) -> std::optional<std::string> {
        std::string v = value(id);
        if (v.empty())
            return std::nullopt;
        return v;
    };
    Fields fields;
    fields.host = value(sftp_fields::kHost);
    fields.port = portOf(value(sftp_fields::kPort)).value_or(22);  // throw ArgumentError
    fields.username = value(sftp_fields::kUsername);
    fields.password = optional(sftp_fields::kPassword);
    fields.privateKey = optional(sftp_fields::kPrivateKey);
    fields.privateKeyPassphrase = optional(sftp_fields::kPrivateKeyPassphrase);
    fields.basePath = optional(sftp_fields::kBasePath).value_or("/");
    fields.folderPrefix = std::string(remotePrefix);  // normalised by the constructor
    return SftpConfig(std::move(fields));             // throw ArgumentError
}

std::string SftpConfig::absolutePath(const std::string& relPath) const {
    return joinPath(remoteRoot_, relPath);
}

std::string SftpConfig::normaliseBasePath(const std::string& path) {
    return "/" + joinSegments(nonEmptySegments(path));
}

std::string SftpConfig::joinPath(const std::string& parent, const std::string& child) {
    if (child.empty())
        return parent;
    // An empty parent adds no slash, so a relative child stays relative.
    if (parent.empty())
        return child;
    std::string out = parent;
    // The parent's final slash goes first, so that the child or the next step supplies it: "/" and
    // "docs" give "/docs", "/a/" and "/b" give "/a/b".
    if (out.back() == '/')
        out.pop_back();
    if (child.front() != '/')
        out.push_back('/');
    out += child;
    return out;
}

}  // namespace wendlemark
