/*
 * Checks the label and colour role shown for a sync status, both from the enum and from its name
 * as text. The two paths must agree on labels, while their roles may differ.
 */
#include "ui/format/status_labels.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <tuple>

#include "l10n/app_localizations_lookup.h"
#include "tests/qt_printers.h"

namespace wendlemark {
namespace {

TEST(StatusLabelsTest, LabelsAndTheRolesOfBothScreens) {
    const AppLocalizations en = lookupAppLocalizations("en");
    // Only ok differs between the screens: a completed run is plain ink in one and has the success
    // tone in the other.
    const std::tuple<SyncStatus, const char*, const char*, const char*> cases[] = {
        {SyncStatus::ok, "Completed", "ink", "successTone"},
        {SyncStatus::partial, "Partial", "warning", "warning"},
        {SyncStatus::attention, "Needs attention", "warning", "warning"},
        {SyncStatus::failed, "Failed", "danger", "danger"},
    };
    for (const auto& [status, label, runRole, activityRole] : cases) {
        const std::string_view name = toName(status);
        SCOPED_TRACE(std::string(name));
        EXPECT_EQ(statusLabel(en, status), QString::fromLatin1(label));
        EXPECT_EQ(activityStatusLabel(name, en), QString::fromLatin1(label));
        EXPECT_EQ(runStatusRole(status), QString::fromLatin1(runRole));
        EXPECT_EQ(activityStatusRole(name), QString::fromLatin1(activityRole));
    }
}

TEST(StatusLabelsTest, ANameThisVersionDoesNotKnowIsUnknown) {
    const AppLocalizations en = lookupAppLocalizations("en");
    // Names match exactly: a different case, a trailing space or newline, or an empty text gets
    // the muted fallback and no error.
    for (const char* name : {"later", "", "OK", "ok ", "failed\n"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(activityStatusLabel(name, en), QStringLiteral("Unknown"));
        EXPECT_EQ(activityStatusRole(name), QStringLiteral("inkMuted"));
    }
}

}  // namespace
}  // namespace wendlemark
