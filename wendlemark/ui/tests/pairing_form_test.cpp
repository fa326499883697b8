/*
 * Checks the rules of the pairing form as plain functions over values, without a window. The
 * values start from a stored pairing or, given null, from the defaults for a new one; the schedule
 * is read and set as a single string; saving turns the values into a Pairing, or into nothing
 * while a required one is missing. The stored pairing is passed in again on saving, because some
 * fields are kept from it and not taken from the form. The labels, explainers and list items are
 * checked against the English and German texts.
 */
#include "ui/format/pairing_form.h"

#include <gtest/gtest.h>

#include <QStringList>
#include <string>
#include <vector>

#include "l10n/app_localizations_de.h"
#include "l10n/app_localizations_en.h"
#include "tests/qt_printers.h"

namespace wendlemark {
namespace {

const AppLocalizations en = AppLocalizationsEn();
const AppLocalizations de = AppLocalizationsDe();

// Direction, schedule, paused and concurrency all differ from what a new pairing gets, so a field
// lost between loading and saving shows up as a default.
Pairing storedPairing() {
    Pairing p;
    p.id = "p1";
    p.name = "Photos";
    p.localPath = "/home/me/Photos";
    p.accountId = "a1";
    p.remotePrefix = "photos";
    p.direction = "twoWay";
    p.scheduleKind = ScheduleKind::interval;
    p.intervalMinutes = 45;
    p.paused = true;
    p.concurrency = 2;
    return p;
}

TEST(PairingFormTest, ANewPairingPushesManuallyWithFourTransfers) {
    // Null stands for a new pairing. Folder and account start unset and not as empty strings.
    const PairingFormValues values = initialPairingFormValues(nullptr);
    EXPECT_EQ(values.direction, "push");
    EXPECT_EQ(values.scheduleKind, ScheduleKind::manual);
    EXPECT_EQ(values.concurrency, 4);
    EXPECT_EQ(values.localPath, std::nullopt);
    EXPECT_EQ(values.accountId, std::nullopt);
    EXPECT_EQ(pairingScheduleValue(values), "manual");
}

TEST(PairingFormTest, TheScheduleValueAndItsSetterRoundTrip) {
    struct Case {
        QString value;
        ScheduleKind kind;
        std::optional<std::int64_t> minutes;
    };
    // An interval carries its minutes after the colon; manual and onChange carry none. Each value
    // must come back unchanged after being set.
    const Case cases[] = {
        {"manual", ScheduleKind::manual, std::nullopt},
        {"interval:15", ScheduleKind::interval, 15},
        {"interval:60", ScheduleKind::interval, 60},
        {"interval:360", ScheduleKind::interval, 360},
        {"interval:1440", ScheduleKind::interval, 1440},
        {"onChange", ScheduleKind::onChange, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value.toStdString());
        PairingFormValues values = initialPairingFormValues(nullptr);
        // Starting from 45 shows that the setter replaces old minutes: "interval:15" leaves 15,
        // and "manual" leaves none.
        values.intervalMinutes = 45;  // cleared by manual and on-change
        setPairingSchedule(values, c.value);
        EXPECT_EQ(values.scheduleKind, c.kind);
        EXPECT_EQ(values.intervalMinutes, c.minutes);
        EXPECT_EQ(pairingScheduleValue(values), c.value);
    }
    // The items are exactly the values above, in that order.
    QStringList itemValues;
    for (const PairingFormItem& item : pairingScheduleItems(en))
        itemValues << item.value;
    EXPECT_EQ(itemValues, QStringList({"manual", "interval:15", "interval:60", "interval:360",
                                       "interval:1440", "onChange"}));
    // Index 2 is "interval:60" in the order just checked.
    EXPECT_EQ(pairingScheduleItems(en)[2].text, "Every hour");

    PairingFormValues values = initialPairingFormValues(nullptr);
    setPairingSchedule(values, "interval:15");
    // The minutes of the choice before it stay at 15.
    setPairingSchedule(values, "");  // an empty choice is ignored
    EXPECT_EQ(values.intervalMinutes, 15);
}

TEST(PairingFormTest, AStoredScheduleOutsideTheItemsIsShownAsStoredAndKept) {
    // An interval of 45 minutes is valid in storage although the form does not offer it.
    Pairing stored = storedPairing();
    PairingFormValues values = initialPairingFormValues(&stored);
    // 45 minutes matches no item: the select shows none.
    EXPECT_EQ(pairingScheduleValue(values), "interval:45");
    // Saving an untouched form must not round the 45 to an offered interval. The last argument is
    // the id for a new pairing and has no effect when a stored one is given.
    EXPECT_EQ(pairingFromForm(values, &stored, false, "unused")->intervalMinutes, 45);

    // An interval without minutes shows as hourly and stays without minutes.
    stored.intervalMinutes.reset();
    values = initialPairingFormValues(&stored);
    // The 60 is only what is displayed. The values keep the missing minutes, so opening and saving
    // the form does not write an hour into the record.
    EXPECT_EQ(pairingScheduleValue(values), "interval:60");
    const std::optional<Pairing> saved = pairingFromForm(values, &stored, false, "unused");
    EXPECT_EQ(saved->scheduleKind, ScheduleKind::interval);
    EXPECT_EQ(saved->intervalMinutes, std::nullopt);
}

TEST(PairingFormTest, ExplainersNameTheDeviceAndTheFolder) {
    // Without a folder the label is a phrase without quotes; with one it is the last part of the
    // path in quotes. Both must fit in the middle of the explainer's sentence.
    EXPECT_EQ(pairingFolderLabel(en, std::nullopt), "this folder");
    EXPECT_EQ(pairingFolderLabel(en, "/home/me/Photos"), "'Photos'");
    EXPECT_EQ(pairingFolderLabel(de, std::nullopt), "dieser Ordner");

    EXPECT_EQ(pairingExplainer(en, "push", "Laptop", pairingFolderLabel(en, std::nullopt)),
              "On Laptop, this folder is the source of truth. New and changed files upload, and "
              "files you delete here are removed there too.");
    EXPECT_EQ(pairingExplainer(en, "push", "Laptop", pairingFolderLabel(en, "/home/me/Photos")),
              "On Laptop, 'Photos' is the source of truth. New and changed files upload, and "
              "files you delete here are removed there too.");
    EXPECT_EQ(pairingExplainer(de, "push", "Laptop", pairingFolderLabel(de, "/home/me/Photos")),
              "Auf Laptop ist 'Photos' maßgeblich. Neue und geänderte Dateien werden "
              "hochgeladen, und Dateien, die Sie hier löschen, werden auch dort entfernt.");
    // The German phrase stands after the verb here, so it has to read correctly in lower case.
    EXPECT_EQ(pairingExplainer(de, "push", "Laptop", pairingFolderLabel(de, std::nullopt)),
              "Auf Laptop ist dieser Ordner maßgeblich. Neue und geänderte Dateien werden "
              "hochgeladen, und Dateien, die Sie hier löschen, werden auch dort entfernt.");
    // For pull the device is named at the end of the sentence, as the place where files are
    // removed.
    EXPECT_TRUE(pairingExplainer(en, "pull", "Laptop", "x").endsWith("removed on Laptop too."));
    EXPECT_TRUE(pairingExplainer(en, "twoWay", "Laptop", "x").startsWith("Both sides"));
}

TEST(PairingFormTest, AccountItemsShowTheLabelAndTheKind) {
    // The account id becomes the item's value and is what the form stores; the label and the kind
    // are only for display.
    const std::vector<Account> accounts = {{"a1", "Office", ProviderKind::s3, {}},
                                           {"a2", "NAS", ProviderKind::sftp, {}}};
    const std::vector<PairingFormItem> items = pairingAccountItems(en, accounts);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].value, "a1");
    EXPECT_EQ(items[0].text, "Office (S3-compatible)");
    EXPECT_EQ(items[1].text, "NAS (SFTP)");
}

TEST(PairingFormTest, SaveNeedsNameFolderAndAccountAndStoresTrimmedValues) {
    PairingFormValues values = initialPairingFormValues(nullptr);
    values.name = "  Photos ";
    values.remotePrefix = " photos/2026  ";
    // The name and the prefix are set, but folder and account are missing. They are filled in one
    // at a time, so each refusal shows that the one still missing is required.
    EXPECT_EQ(pairingFromForm(values, nullptr, false, "new"), std::nullopt);
    values.localPath = "/home/me/Photos";
    EXPECT_EQ(pairingFromForm(values, nullptr, false, "new"), std::nullopt);
    values.accountId = "a1";
    // With all three present a pairing is made. It takes the id passed in, loses the spaces around
    // name and prefix, and starts unpaused.
    const std::optional<Pairing> made = pairingFromForm(values, nullptr, false, "new");
    ASSERT_TRUE(made);
    EXPECT_EQ(made->id, "new");
    EXPECT_EQ(made->name, "Photos");
    EXPECT_EQ(made->remotePrefix, "photos/2026");
    EXPECT_EQ(made->direction, "push");
    EXPECT_FALSE(made->paused);
    EXPECT_EQ(made->concurrency, 4);
    // Trimming comes before the check, so a name of spaces and tabs counts as missing. Folder and
    // account are still set, so the name alone causes the refusal.
    values.name = " \t ";
    EXPECT_EQ(pairingFromForm(values, nullptr, false, "new"), std::nullopt);
}

TEST(PairingFormTest, AnEditKeepsIdPausedAndOnACompactWindowItsConcurrency) {
    Pairing stored = storedPairing();
    stored.concurrency = 3;  // not offered by the form
    PairingFormValues values = initialPairingFormValues(&stored);
    // The stored 3 cannot be shown, so the form falls back to 4.
    EXPECT_EQ(values.concurrency, 4);
    EXPECT_EQ(values.direction, "twoWay");

    // On a wide window the form's concurrency is saved, so the stored 3 becomes 4 even if the user
    // changed nothing. The paused flag comes from the stored pairing.
    const std::optional<Pairing> wide = pairingFromForm(values, &stored, false, "unused");
    EXPECT_EQ(wide->id, "p1");
    EXPECT_TRUE(wide->paused);
    EXPECT_EQ(wide->concurrency, 4);
    // The compact form leaves concurrency alone: the same values now save the stored 3.
    EXPECT_EQ(pairingFromForm(values, &stored, true, "unused")->concurrency, 3);

    values.concurrency = 8;
    // On a compact window with nothing stored to keep, the 8 in the values is ignored and the
    // default 4 is saved. The wide form takes the 8.
    EXPECT_EQ(pairingFromForm(values, nullptr, true, "new")->concurrency, 4);
    EXPECT_EQ(pairingFromForm(values, nullptr, false, "new")->concurrency, 8);
}

}  // namespace
}  // namespace wendlemark
