#include "sftp/sftp_config.h"

#include <string_view>
#include <vector>

#include "provider/remote_prefix.h"
#include "util/errors.h"

namespace wendlemark {
namespace {

std::vector<std::string_view> nonEmptySegments(std::string_view path) {
    std::vector<std::string_view> segments;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string_view::npos)
            end = path.size();
        if (end > start)
            segments.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    return segments;
}

std::string joinSegments(const std::vector<std::string_view>& segments) {
    std::string out;
    for (std::string_view s : segments) {
        if (!out.empty())
            out.push_back('/');
        out.append(s);
    }
    return out;
}

std::optional<std::string> givenOrAbsent(std::optional<std::string> value) {
    if (value && value->empty())
        return std::nullopt;
    return value;
}

}  // namespace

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
    if (!password_ && !privateKey_) {
        throw ArgumentError("SFTP needs either a password or a private key");
    }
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
    if (parent.empty())
        return child;
    std::string out = parent;
    if (out.back() == '/')
        out.pop_back();
    if (child.front() != '/')
        out.push_back('/');
    out += child;
    return out;
}

}  // namespace wendlemark
