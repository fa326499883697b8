// The version token recorded for a file this device has just uploaded.
//
// A provider whose upload() does not return the token its listings report
// (RemoteProvider::uploadReturnsListedToken) is asked for a listing of the
// uploaded files' folder once the uploads into it are done: the token the
// next run compares against must be the one the next listing gives, or the
// device's own upload reads as someone else's change (a transfer again, or
// a conflict in which the older remote copy takes the path).
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "model/remote_entry.h"

namespace wendlemark {

class RemoteProvider;

// The folder part of a relative path: "a/b" for "a/b/c.txt", "" for "c.txt".
std::string folderOfRelPath(const std::string& relPath);

// What was uploaded, as the row that records it knows it.
struct UploadedFile {
    std::string relPath;
    std::int64_t size = 0;
    std::optional<std::string> md5;          // of the bytes sent
    std::optional<std::string> uploadToken;  // what upload() returned
};

// The token to record for `file`, given the entries of its folder's listing
// by relative path: the listed token when the listing shows the file as it
// was sent (the same size where the listing gives one, the same MD5 where
// it gives a checksum), otherwise the upload's own token. A file the listing
// does not show (a server that hides some names, a file removed meanwhile)
// or shows otherwise (another client wrote it meanwhile) keeps the upload's
// token: a listing never lends a token of someone else's version to this
// device's upload.
std::optional<std::string> recordedToken(const UploadedFile& file,
                                         const std::map<std::string, RemoteEntry>& listed);

// The entries of one folder listing by relative path.
std::map<std::string, RemoteEntry> byRelPath(std::vector<RemoteEntry> entries);

// For a single upload outside a run: the token to record, read back from
// the listing of the file's folder where the provider needs that. It fails
// only for memory: a listing that fails or is stopped keeps the upload's token.
std::optional<std::string> readBackToken(RemoteProvider& provider, const UploadedFile& file,
                                         std::stop_token stop);

}  // namespace wendlemark
