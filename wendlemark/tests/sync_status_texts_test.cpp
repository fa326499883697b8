/*
 * Checks how the age of the last sync and the text of a sync error become short labels. Both tests
 * run through tables of inputs, with a fixed current time so that ages are exact to the
 * millisecond.
 */
#include "services/sync/sync_status_texts.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "l10n/app_localizations_lookup.h"
#include "l10n/localized_sync_error.h"
#include "qt_printers.h"

namespace wendlemark {
namespace {

constexpr std::int64_t kNow = 1'700'000'000'000;

TEST(SyncStatusTextsTest, TheAgeOfALastSyncAtEachBoundaryRoundsHalvesUp) {
    const AppLocalizations en = lookupAppLocalizations("en");
    // The unit is chosen before rounding: 3'570'000 ms is 59.5 minutes and reads "60m", not "1h".
    // Likewise 90'000 ms is 1.5 minutes and reads "2m".
    const struct {
        std::int64_t ageMs;
        const char* text;
    } cases[] = {
        {-5'000, "just now"},  // in the future
        {0, "just now"},      {89'999, "just now"}, {90'000, "2m"},
        {3'569'999, "59m"},   {3'570'000, "60m"},   {3'599'999, "60m"},
        {3'600'000, "1h"},    {5'399'999, "1h"},    {5'400'000, "2h"},
        {86'399'999, "24h"},  {86'400'000, "1d"},   {129'600'000, "2d"},  // 36 hours
    };
    for (const auto& c : cases) {
        EXPECT_EQ(relativeSyncAge(kNow - c.ageMs, en, kNow), QString::fromUtf8(c.text)) << c.ageMs;
    }
    // The true age would not fit into 64 bits, so it stops at the largest value: 2^63 - 1 ms is
    // about 106'751'991'167.3 days.
    const std::int64_t min = std::numeric_limits<std::int64_t>::min();
    EXPECT_EQ(relativeSyncAge(min, en, kNow), en.daysShort(106'751'991'167)) << "no overflow";
    EXPECT_EQ(relativeSyncAge(kNow - 90'000, lookupAppLocalizations("de"), kNow),
              lookupAppLocalizations("de").minutesShort(2));
}

TEST(SyncStatusTextsTest, AnErrorTextIsCategorisedByCaseSensitiveFragments) {
    const AppLocalizations en = lookupAppLocalizations("en");
    // The first row contains both a socket and a folder fragment, and the folder wins.
    const struct {
        const char* error;
        const char* text;
    } cases[] = {
        {"SocketError: Connection refused; No such file or directory", "Folder unreachable"},
        {"PathNotFoundError: Cannot open the local folder, path = '/x'", "Folder unreachable"},
        {"Folder unreachable", "Folder unreachable"},
        {"Bad state: SocketError: reset", "Remote unreachable"},
        {"Connection reset by peer", "Remote unreachable"},
        {"connection reset by peer", "Error"},
        {"no such file", "Error"},
        {"socketerror", "Error"},
        {"", "Error"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(humanizeSyncError(c.error, en), QString::fromUtf8(c.text)) << c.error;
}

}  // namespace
}  // namespace wendlemark
