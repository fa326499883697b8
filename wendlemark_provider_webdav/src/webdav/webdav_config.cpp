#include "webdav/webdav_config.h"

#include "provider/remote_prefix.h"
#include "webdav/webdav_fields.h"

namespace wendlemark {

WebDavConfig WebDavConfig::create(std::string_view baseUrl, std::string username,
                                  std::string password, std::string_view remotePrefix) {
    return WebDavConfig{Url::parse(baseUrl), std::move(username), std::move(password),
                        normalizeRemotePrefix(remotePrefix)};
}

WebDavConfig WebDavConfig::fromFields(const FieldLookup& value, std::string_view remotePrefix) {
    return create(value(webdav_fields::kBaseUrl), value(webdav_fields::kUsername),
                  value(webdav_fields::kPassword), remotePrefix);
}

}  // namespace wendlemark
