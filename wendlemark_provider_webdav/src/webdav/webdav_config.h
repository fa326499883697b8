#pragma once

#include <string>
#include <string_view>

#include "http/url.h"
#include "provider/provider_fields.h"

namespace wendlemark {

// What a WebDavProvider needs to reach one remote root.
struct WebDavConfig {
    // The account's server URL, the WebDAV root of the account. Holds no
    // credentials (Url drops any written into the text).
    Url baseUrl;
    std::string username;
    std::string password;
    // The pairing's remote folder: no leading, trailing or doubled "/"; "" for none.
    std::string folderPrefix;

    // Parses the server URL (FormatError when it is no http or https URL; the
    // message never repeats the URL) and normalises the prefix. User name and
    // password always come from their own fields, never from the URL.
    static WebDavConfig create(std::string_view baseUrl, std::string username, std::string password,
                               std::string_view remotePrefix);
    // create() of an account's field values (webdav_fields). Throws FormatError.
    static WebDavConfig fromFields(const FieldLookup& value, std::string_view remotePrefix);
};

}  // namespace wendlemark
