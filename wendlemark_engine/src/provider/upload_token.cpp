/*
 * Chooses the version token to record for a file just uploaded. readBackToken has the provider
 * list the file's folder, indexes the entries with byRelPath and lets recordedToken compare the
 * listed entry with what was sent; a listing that fails, or an entry that is absent or differs,
 * leaves the upload's token in place. RemoteProvider::listFolder finds a folder's entries by
 * filtering a full listing.
 */
#include "provider/upload_token.h"

#include <utility>

#include "provider/remote_provider.h"

namespace wendlemark {

std::string folderOfRelPath(const std::string& relPath) {
    const std::size_t slash = relPath.rfind('/');
    return slash == std::string::npos ? std::string() : relPath.substr(0, slash);
}

std::optional<std::string> recordedToken(const UploadedFile& file,
                                         const std::map<std::string, RemoteEntry>& listed) {
    const auto found = listed.find(file.relPath);
    if (found == listed.end())
        return file.uploadToken;
    const RemoteEntry& entry = found->second;
    if (!entry.versionToken)
        return file.uploadToken;
    if (entry.sizeKnown && entry.size != file.size)
        return file.uploadToken;
    // Compared only when both sides have a checksum, and as plain strings, so a difference in
    // letter case alone counts as a mismatch.
    if (entry.checksum && file.md5 && *entry.checksum != *file.md5)
        return file.uploadToken;
    return entry.versionToken;
}

std::map<std::string, RemoteEntry> byRelPath(std::vector<RemoteEntry> entries) {
    std::map<std::string, RemoteEntry> out;
    for (RemoteEntry& entry : entries) {
        // Copied, not moved, so the stored entry keeps its own relPath. When a path is listed
        // twice, the later entry wins.
        std::string path = entry.relPath;
        out.insert_or_assign(std::move(path), std::move(entry));
    }
    return out;
}

std::optional<std::string> readBackToken(RemoteProvider& provider, const UploadedFile& file,
                                         std::stop_token stop) {
    if (provider.uploadReturnsListedToken())
        return file.uploadToken;
    std::map<std::string, RemoteEntry> listed;
    try {
        listed = byRelPath(provider.listFolder(folderOfRelPath(file.relPath), stop));
    } catch (...) {
        // The file is stored, and its row must still say so; only its token
        // stays the upload's.
        return file.uploadToken;
    }
    return recordedToken(file, listed);
}

std::vector<RemoteEntry> RemoteProvider::listFolder(const std::string& folder,
                                                    std::stop_token stop) {
    std::vector<RemoteEntry> all;
    try {
        all = list(stop);
    } catch (const RemoteRootMissingError&) {
        // A missing remote root counts as an empty listing; other errors reach the caller.
        return {};
    }
    std::vector<RemoteEntry> inFolder;
    for (RemoteEntry& entry : all) {
        // Direct children only: for folder "a", "a/b.txt" is kept but "a/b/c.txt" is not.
        if (folderOfRelPath(entry.relPath) == folder)
            inFolder.push_back(std::move(entry));
    }
    return inFolder;
}

}  // namespace wendlemark
