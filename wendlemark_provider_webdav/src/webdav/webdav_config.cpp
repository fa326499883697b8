#include "webdav/webdav_config.h"

#include "provider/remote_prefix.h"

namespace wendlemark {

WebDavConfig WebDavConfig::create(std::string_view baseUrl, std::string username,
                                  std::string password, std::string_view remotePrefix) {
    return WebDavConfig{Url::parse(baseUrl), std::move(username), std::move(password),
                        normalizeRemotePrefix(remotePrefix)};
}

}  // namespace wendlemark
