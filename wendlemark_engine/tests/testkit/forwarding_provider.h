// A provider that hands every call to another one: the base of test
// decorators that change one operation of a real provider.
#pragma once

#include "provider/remote_provider.h"

namespace wendlemark::testkit {

// Calls that the inner provider makes on itself do not come back through this object: if its
// openDownloadOfSize calls its own openDownload, a subclass that overrides only openDownload here
// does not see that call. A decorator that must catch each download therefore overrides all three
// download methods.
class ForwardingProvider : public RemoteProvider {
public:
    // Only a reference is kept, so `inner` must outlive this object.
    explicit ForwardingProvider(RemoteProvider& inner) : inner_(inner) {}

    void testConnection(std::stop_token stop) override { inner_.testConnection(stop); }
    // Closes the inner provider itself. Destroying the decorator does not close it, since there is
    // no destructor here that would.
    void close() noexcept override { inner_.close(); }
    void ensureLayoutVersion(int version, std::stop_token stop) override {
        inner_.ensureLayoutVersion(version, stop);
    }
    std::vector<RemoteEntry> list(std::stop_token stop) override { return inner_.list(stop); }
    ProviderCapabilities capabilities() const override { return inner_.capabilities(); }
    bool isTransientError(const std::exception& error) const override {
        return inner_.isTransientError(error);
    }
    RemoteEntry upload(HashingFileSource& source, std::stop_token stop) override {
        return inner_.upload(source, stop);
    }
    bool uploadReturnsListedToken() const override { return inner_.uploadReturnsListedToken(); }
    int transfersPerLane() const override { return inner_.transfersPerLane(); }
    std::vector<RemoteEntry> listFolder(const std::string& folder, std::stop_token stop) override {
        return inner_.listFolder(folder, stop);
    }
    void openDownload(const std::string& relPath, const ByteSink& sink,
                      std::stop_token stop) override {
        inner_.openDownload(relPath, sink, stop);
    }
    // Forwarded as a call of its own and not through openDownload, so that the listed size and the
    // inner provider's own handling of it are kept.
    void openDownloadOfSize(const std::string& relPath, std::int64_t listedSize,
                            const ByteSink& sink, std::stop_token stop) override {
        inner_.openDownloadOfSize(relPath, listedSize, sink, stop);
    }
    void openListedDownload(const RemoteEntry& listed, const ByteSink& sink,
                            std::stop_token stop) override {
        inner_.openListedDownload(listed, sink, stop);
    }
    void deleteFile(const std::string& relPath, std::stop_token stop) override {
        inner_.deleteFile(relPath, stop);
    }
    std::optional<RemoteEntry> entryAt(const std::string& relPath, std::stop_token stop) override {
        return inner_.entryAt(relPath, stop);
    }
    std::vector<std::string> removeStaleTemporaryFiles(
        std::chrono::system_clock::time_point olderThan, std::stop_token stop) override {
        return inner_.removeStaleTemporaryFiles(olderThan, stop);
    }

protected:
    // For overrides that still need the real operation: inner().upload(...) reaches the inner
    // provider, while a plain upload(...) would call the override again without end.
    RemoteProvider& inner() { return inner_; }

private:
    RemoteProvider& inner_;
};

}  // namespace wendlemark::testkit
