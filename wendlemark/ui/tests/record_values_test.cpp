/*
 * Checks the value types that carry stored records to the screens: settings, pairings, accounts
 * and the runtime of a schedule. A record is filled in, wrapped in its value type and read back
 * through the getters, where enums come out as texts, numbers as doubles and optional fields as a
 * QVariant that may be invalid. A default-built value stands for having no record.
 */
#include <gtest/gtest.h>

#include <QVariant>
#include <QVariantMap>

#include "ui/bridge/shared/account_value.h"
#include "ui/bridge/shared/app_settings_value.h"
#include "ui/bridge/shared/pairing_value.h"
#include "ui/bridge/shared/schedule_runtime_value.h"

namespace wendlemark {
namespace {

// What the screens compare with texts: the enums by their stored names;
// what a record does not have is undefined, not 0.
TEST(RecordValuesTest, EnumsReadAsTheirNamesAndWhatIsMissingAsUndefined) {
    AppSettings settings;
    settings.themeMode = AppThemeMode::dark;
    settings.locale = AppLocale::ja;
    EXPECT_EQ(AppSettingsValue(settings).themeMode(), QStringLiteral("dark"));
    EXPECT_EQ(AppSettingsValue(settings).locale(), QStringLiteral("ja"));
    EXPECT_EQ(AppSettingsValue().locale(), QStringLiteral("system"));

    Pairing pairing;
    pairing.id = "p1";
    pairing.scheduleKind = ScheduleKind::onChange;
    pairing.concurrency = 8;
    EXPECT_EQ(PairingValue(pairing).scheduleKind(), QStringLiteral("onChange"));
    EXPECT_FALSE(PairingValue(pairing).intervalMinutes().isValid());
    pairing.intervalMinutes = 45;
    // The whole number 45 arrives as the double 45.0. The value is built again after the change to
    // the record.
    EXPECT_EQ(PairingValue(pairing).intervalMinutes(), QVariant(45.0));
    EXPECT_EQ(PairingValue(pairing).concurrency(), 8.0);
    EXPECT_TRUE(PairingValue().id().isEmpty()) << "the default is no pairing";

    const Account account{.id = "a1",
                          .label = "NAS",
                          .kind = ProviderKind::sftp,
                          .settings = {{"host", "nas.local"}, {"port", "22"}}};
    EXPECT_EQ(AccountValue(account, CredentialsState::stored).kind(), QStringLiteral("sftp"));
    // Settings stay texts, so the port reads "22" and not a number.
    EXPECT_EQ(AccountValue(account, CredentialsState::stored).settings(),
              (QVariantMap{{QStringLiteral("host"), QStringLiteral("nas.local")},
                           {QStringLiteral("port"), QStringLiteral("22")}}));
    struct Case {
        CredentialsState state;
        const char* name;
    };
    // The credentials state is passed next to the account, so the same record reads differently
    // for each of the three states.
    for (const Case& c :
         {Case{CredentialsState::stored, "stored"}, Case{CredentialsState::missing, "missing"},
          Case{CredentialsState::unknown, "unknown"}})
        EXPECT_EQ(AccountValue(account, c.state).credentials(), QLatin1String(c.name));
}

TEST(RecordValuesTest, AScheduleWithoutARecordIsNotScheduled) {
    const ScheduleRuntimeValue none;
    EXPECT_FALSE(none.scheduled());
    EXPECT_EQ(none.runtime(), nullptr);
    EXPECT_FALSE(none.nextRunAtMs().isValid());

    // Having a record is what makes it scheduled, even with no next run: this one only watches.
    const ScheduleRuntimeValue watched(ScheduleRuntime{std::nullopt, true});
    EXPECT_TRUE(watched.scheduled());
    EXPECT_TRUE(watched.watching());
    EXPECT_FALSE(watched.nextRunAtMs().isValid());

    const ScheduleRuntimeValue armed(ScheduleRuntime{1709629200123, false});
    // The millisecond time lies far below 2^53, so the double holds it exactly.
    EXPECT_EQ(armed.nextRunAtMs(), QVariant(1709629200123.0));
    EXPECT_NE(armed, watched);
}

}  // namespace
}  // namespace wendlemark
