// A small, valid setup document and helpers to build setup-code payloads by
// hand (gzip through zlib, Base64 through Qt) in the setup tests.
#pragma once

#include <zlib.h>

#include <QByteArray>
#include <stdexcept>
#include <string>

#include "data/setup_document.h"

namespace wendlemark::test {

// The count is in microseconds; a value in milliseconds, such as the filter bounds below, needs a
// factor of 1000 before it is passed here.
inline SetupTime setupTime(std::int64_t micros) {
    return SetupTime(std::chrono::microseconds(micros));
}

inline SetupDocument sampleDocument() {
    SetupDocument doc;
    doc.exportedAt = setupTime(1'714'555'800'250'000);  // 2024-05-01T09:30:00.250Z
    doc.settings = AppSettings{.notificationsEnabled = false, .themeMode = AppThemeMode::dark};
    doc.accounts = {
        Account{.id = "acc-1",
                .label = "Home NAS",
                .kind = ProviderKind::webdav,
                .settings = {{"url", "https://nas.local/dav/"}, {"username", "ann"}}},
        Account{.id = "acc-2", .label = "Bucket", .kind = ProviderKind::s3, .settings = {}},
    };
    // The two pairings take opposite branches of the optional parts: p-1 has a prefix and an
    // interval of 30 minutes, p-2 has an empty prefix and no interval because it syncs on change.
    doc.pairings = {
        Pairing{.id = "p-1",
                .name = "Photos",
                .localPath = "/home/ann/Pictures",
                .accountId = "acc-1",
                .remotePrefix = "photos",
                .direction = "twoWay",
                .scheduleKind = ScheduleKind::interval,
                .intervalMinutes = 30,
                .paused = false,
                .concurrency = 8},
        Pairing{.id = "p-2",
                .name = "Docs",
                .localPath = "/home/ann/Documents",
                .accountId = "acc-2",
                .remotePrefix = "",
                .direction = "push",
                .scheduleKind = ScheduleKind::onChange,
                .intervalMinutes = std::nullopt,
                .paused = true,
                .concurrency = 1},
    };
    // The second rule's upper size, 5,000,000,000, does not fit in 32 bits, and its lower time
    // bound of 0 is a set value, not a missing one.
    doc.filtersByPairing["p-1"] = {
        FilterRuleRecord{.id = "r-1",
                         .pairingId = "p-1",
                         .position = 0,
                         .rule = FilterRule(FilterAction::exclude, ".git", FilterTarget::folders)},
        FilterRuleRecord{.id = "r-2",
                         .pairingId = "p-1",
                         .position = 1,
                         .rule = FilterRule(FilterAction::include, "*.jpg", FilterTarget::files,
                                            {.enabled = false,
                                             .minSizeBytes = 1,
                                             .maxSizeBytes = 5'000'000'000,
                                             .modifiedAfterMs = 0,
                                             .modifiedBeforeMs = 1'714'555'800'000})},
    };
    // The key is present with an empty list, so p-2 counts as a pairing without rules rather than
    // one the map does not know.
    doc.filtersByPairing["p-2"] = {};
    return doc;
}

inline std::string gzipped(const std::string& data) {
    // Zeroing the struct leaves the allocator hooks null, which makes zlib use its own; they must
    // be set before deflateInit2 reads them.
    z_stream zs{};
    // A window of 15 bits plus 16 asks zlib for a gzip header and trailer instead of its own
    // wrapper.
    if (deflateInit2(&zs, 9, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY) != Z_OK) {
        throw std::runtime_error("deflateInit2");
    }
    // The bound is asked for after deflateInit2, so it covers the chosen settings, and one deflate
    // call with Z_FINISH can complete the stream.
    std::string out(deflateBound(&zs, data.size()), '\0');
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    zs.avail_in = static_cast<uInt>(data.size());
    zs.next_out = reinterpret_cast<Bytef*>(out.data());
    zs.avail_out = static_cast<uInt>(out.size());
    if (deflate(&zs, Z_FINISH) != Z_STREAM_END)
        throw std::runtime_error("deflate");
    // The buffer was sized for the worst case; this cuts it to the bytes written.
    out.resize(zs.total_out);
    deflateEnd(&zs);
    return out;
}

// The URL alphabet is used and the padding stays: the bytes FB FF become "-_8=". Passing the size
// keeps zero bytes inside the payload.
inline std::string base64Url(const std::string& bytes) {
    const QByteArray encoded = QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()))
                                   .toBase64(QByteArray::Base64UrlEncoding);
    return encoded.toStdString();
}

}  // namespace wendlemark::test
