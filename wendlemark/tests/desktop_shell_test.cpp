/*
 * Drives the desktop shell through fakes for the window, tray, notifications and launch channel,
 * then tests the launch-at-startup plugin and the encoding of its messages on their own. Shell
 * tests act as the platform would, by a close request or a call on the tray's listener, and read
 * back what the shell asked of the fakes. Plugin tests hand a channel straight to the plugin and
 * look at its queries, the arguments it sets or the exception it throws. The encoding tests check
 * that calls and replies come back unchanged and how malformed values are treated.
 */
#include "services/shell/desktop_shell.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QCborMap>
#include <QStringList>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "qt_printers.h"
#include "tests/shell_test_support.h"
#include "tests/wait_for.h"

namespace wendlemark {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

// A shell over fakes.
struct ShellFixture {
    // Member order matters: the harness is built on the window and tray, and the references and
    // the shell pointer below are taken from the harness, so each must come after what it refers
    // to. The harness keeps ownership of the shell.
    testkit::FakeWindow window;
    testkit::FakeTray tray;
    testkit::ShellHarness harness{window, tray};
    testkit::FakeLaunchChannel& channel = harness.channel;
    testkit::FakeNotifications& platformNotifications = harness.notificationService;
    DesktopShell* shell = harness.shell.get();

    // Waits for startup to finish and then drops the window calls it made, so that later
    // expectations see just the reaction under test. The tray keeps what startup gave it.
    void start() {
        testkit::waitFor(shell->start());
        window.calls.clear();
    }
    // Takes the same way in as a real menu click. The listener is used without a check, so the
    // shell has to be started first.
    void click(const char* key) { tray.listener->onTrayMenuItemClicked(QString::fromLatin1(key)); }
};

TEST(DesktopShellTest, StartSetsUpWindowTrayAndTheFirstStatus) {
    ShellFixture f;
    // Calls the shell directly because the fixture's own start would clear the window calls that
    // are compared next.
    testkit::waitFor(f.shell->start());

    // ElementsAre compares the order too: closing is intercepted first, and the window is shown
    // only once its size, position and minimum are set.
    EXPECT_THAT(f.window.calls, ElementsAre("preventClose", "restore", "resize 1080x700", "centre",
                                            "minimum 860x560", "show", "focus"));
    EXPECT_EQ(f.tray.icon, "assets/tray_icon.png");
    EXPECT_TRUE(f.tray.iconIsTemplate);
    EXPECT_EQ(f.tray.toolTip, "Wendlemark");
    // No status has been reported yet, so the first item shows the initial text. Each line gives
    // the item's key, then its label; the key is what a click passes back.
    EXPECT_THAT(f.tray.menuLines(),
                ElementsAre("status: Up to date (off)", "---", "sync_all: Sync all",
                            "open: Open Wendlemark", "---", "quit: Quit Wendlemark"));
    EXPECT_TRUE(f.platformNotifications.onTapped) << "notifications were not set up";
    EXPECT_FALSE(f.shell->isQuitting());
}

// One row per situation: the settings, what the user does, and what the
// window is then asked to do.
TEST(DesktopShellTest, ReactionsToCloseRequestsAndMenuItems) {
    enum class Act { closeButton, menu };
    // The key is read for menu rows only, so rows for the close button leave it empty.
    struct Row {
        const char* situation;
        bool closeToTray;
        bool trayAvailable;
        Act act;
        const char* key;
        std::vector<QString> windowCalls;
        int syncAllRequests;
        bool quitting;
    };
    // The quit row has close to tray on and still expects destroy after close, since a quit under
    // way outranks hiding. The other destroy rows expect quitting to stay false: the flag tells of
    // a chosen quit, not of a window that ended.
    const Row rows[] = {
        {"closing with close to tray hides", true, true, Act::closeButton, "", {"hide"}, 0, false},
        {"closing without close to tray ends",
         false,
         true,
         Act::closeButton,
         "",
         {"destroy"},
         0,
         false},
        {"closing with close to tray but no tray ends",
         true,
         false,
         Act::closeButton,
         "",
         {"destroy"},
         0,
         false},
        {"quit ends although close to tray is on",
         true,
         true,
         Act::menu,
         "quit",
         {"close", "destroy"},
         0,
         true},
        {"open shows, then focuses", true, true, Act::menu, "open", {"show", "focus"}, 0, false},
        {"sync all asks the coordinator", true, true, Act::menu, "sync_all", {}, 1, false},
        {"the status item does nothing", true, true, Act::menu, "status", {}, 0, false},
        {"an unknown key does nothing", true, true, Act::menu, "settings", {}, 0, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.situation);
        ShellFixture f;
        // Both settings are in place before the start, so the shell meets them from its first step
        // on.
        f.harness.closeToTray = row.closeToTray;
        f.tray.available = row.trayAvailable;
        f.start();
        if (row.act == Act::closeButton)
            f.window.requestClose();
        else
            f.click(row.key);
        // Copied so that both sides are a std::vector<QString>. The comparison covers order and
        // length, so an extra call fails the row as well.
        EXPECT_EQ(std::vector<QString>(f.window.calls.begin(), f.window.calls.end()),
                  row.windowCalls);
        EXPECT_EQ(f.harness.syncAllRequests, row.syncAllRequests);
        EXPECT_EQ(f.shell->isQuitting(), row.quitting);
    }
}

TEST(DesktopShellTest, PressingTheIconWithEitherButtonPopsUpTheMenuOnly) {
    ShellFixture f;
    f.start();
    f.tray.listener->onTrayIconPressed(TrayButton::primary);
    f.tray.listener->onTrayIconReleased(TrayButton::primary);
    f.tray.listener->onTrayIconPressed(TrayButton::secondary);
    // Three events but two pop-ups: each press opens the menu, and a release counted by mistake
    // would make it three.
    EXPECT_EQ(f.tray.popUps, 2);
    EXPECT_THAT(f.window.calls, IsEmpty());
}

TEST(DesktopShellTest, StatusTextsFollowTheLanguageOfTheMoment) {
    ShellFixture f;
    f.start();
    // Up to date comes last because it is also the text after the start; by then the label reads
    // Sync failed, so the row proves a real change.
    const std::pair<DesktopStatus, const char*> rows[] = {
        {DesktopStatus::noPairings, "No pairings"},
        {DesktopStatus::syncing, "Syncing"},
        {DesktopStatus::needsAttention, "Needs attention"},
        {DesktopStatus::syncFailed, "Sync failed"},
        {DesktopStatus::upToDate, "Up to date"},
    };
    for (const auto& [status, text] : rows) {
        f.shell->updateLocalizedStatus(status);
        // Must stop the test here, since first() may not be called on an empty list.
        ASSERT_FALSE(f.tray.menu.isEmpty());
        EXPECT_EQ(f.tray.menu.first().label, text) << toName(status);
    }
    // Changing the language does nothing visible by itself; the next status update rebuilds the
    // whole menu, so the other labels change with the status while the keys stay the same.
    f.harness.locale = AppLocale::de;
    f.shell->updateLocalizedStatus(DesktopStatus::noPairings);
    EXPECT_THAT(
        f.tray.menuLines(),
        ElementsAre("status: Keine Verknüpfungen (off)", "---", "sync_all: Alle synchronisieren",
                    "open: Wendlemark öffnen", "---", "quit: Wendlemark beenden"));
}

TEST(DesktopShellTest, ReactionsLogTheirFailuresInsteadOfThrowing) {
    ShellFixture f;
    f.start();
    f.window.throwOnHide = true;
    EXPECT_NO_THROW(f.window.requestClose());

    // This one throws before there is any future, while the next returns a future that carries the
    // error. The shell has to catch both kinds.
    f.harness.syncAll = []() -> QFuture<void> { throw std::runtime_error("no coordinator"); };
    EXPECT_NO_THROW(f.click("sync_all"));
    f.harness.syncAll = [] {
        return failedFuture<void>(std::make_exception_ptr(std::runtime_error("chain stopped")));
    };
    EXPECT_NO_THROW(f.click("sync_all"));
    // The replaced callbacks count nothing themselves, so two means that the harness counted each
    // failing request once.
    EXPECT_EQ(f.harness.syncAllRequests, 2);
}

TEST(DesktopShellTest, StartFailsWithTheLaunchAtLoginStepButNotWithoutNotifications) {
    {
        ShellFixture f;
        // A text is no valid answer to whether launch at login is on. The expectation holds
        // whether start throws at once or its future carries the error, as both happen inside the
        // macro.
        f.channel.queryAnswer = QCborValue(QStringLiteral("yes"));
        EXPECT_THROW(testkit::waitFor(f.shell->start()), StateError);
        EXPECT_THAT(f.tray.menu, IsEmpty()) << "start must stop at the failing step";
    }
    {
        ShellFixture f;
        // Unreachable notifications are tolerated: the start completes, and the registration and
        // the menu below show that the other steps were still carried out.
        f.platformNotifications.unreachable = true;
        f.harness.launchAtLogin = true;
        testkit::waitFor(f.shell->start());
        EXPECT_TRUE(f.channel.registered);
        // value(0) yields an empty text for an empty list, so a missing menu fails the comparison
        // instead of breaking the access.
        EXPECT_EQ(f.tray.menuLines().value(0), "status: Up to date (off)");
    }
}

TEST(LaunchAtStartupPluginApiTest, ChangesTheRegistrationOnlyWhereTheHostDiffers) {
    struct Row {
        const char* situation;
        bool registered;
        bool wanted;
        bool changedElsewhere;  // between the two queries
        int queries;
        int sets;
    };
    // The plugin asks once and stops if the host already agrees. Otherwise it asks again just
    // before the change: for "switched on" both answers are off, giving 2 queries and 1 set, while
    // for the last row the second answer is already on, giving 2 queries and 0 sets.
    const Row rows[] = {
        {"already on", true, true, false, 1, 0},
        {"already off", false, false, false, 1, 0},
        {"switched on", false, true, false, 2, 1},
        {"switched off", true, false, false, 2, 1},
        {"switched on meanwhile elsewhere", false, true, true, 2, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.situation);
        testkit::FakeLaunchChannel channel;
        channel.registered = row.registered;
        // Flips the host's state after a query is answered, which makes the first answer outdated
        // by the time of the second.
        if (row.changedElsewhere)
            channel.afterQuery = [&] { channel.registered = row.wanted; };
        LaunchAtStartupPluginApi(channel).setup(row.wanted);
        EXPECT_EQ(channel.queries, row.queries);
        // Asserted because first() below needs an element.
        ASSERT_EQ(channel.setArguments.size(), row.sets);
        if (row.sets == 1) {
            // Equality of the whole value means exactly one entry, with a text key and a boolean.
            QCborMap expected;
            expected.insert(QStringLiteral("setEnabledValue"), row.wanted);
            EXPECT_EQ(channel.setArguments.first(), QCborValue(expected));
        }
        EXPECT_EQ(channel.registered, row.wanted);
    }
}

// The host's side of the channel, answering with a fixed encoded reply.
class ScriptedChannel : public LaunchAtStartupChannel {
public:
    explicit ScriptedChannel(QCborValue reply) : reply_(std::move(reply)) {}
    // Ignores the request, so a query and a change would get the same reply.
    QCborValue send(const QCborValue&) override { return reply_; }

private:
    QCborValue reply_;
};

TEST(LaunchAtStartupPluginApiTest, HostFailuresReachTheCaller) {
    // Only the code is given; the message and details stay null and appear as such in the text of
    // the exception.
    ScriptedChannel invalid(encodeMethodReply(MethodReply::error("invalid-arguments")));
    try {
        LaunchAtStartupPluginApi(invalid).setup(true);
        FAIL() << "no error";
    } catch (const MethodChannelError& e) {
        EXPECT_EQ(e.code(), "invalid-arguments");
        EXPECT_STREQ(e.what(), "MethodChannelError(invalid-arguments, null, null)");
    }
    // The expected text names the query method, which shows that setup fails at its first call and
    // does not go on to the change.
    ScriptedChannel missing(encodeMethodReply(MethodReply::notImplemented()));
    try {
        LaunchAtStartupPluginApi(missing).setup(true);
        FAIL() << "no error";
    } catch (const MissingMethodError& e) {
        EXPECT_STREQ(e.what(),
                     "MissingMethodError(No implementation found for method "
                     "launchAtStartupIsEnabled on channel wendlemark/launch_at_startup)");
    }
    // A bare text is not an encoded reply at all, which is reported apart from an error sent by
    // the host.
    ScriptedChannel garbage(QCborValue(QStringLiteral("ok")));
    EXPECT_THROW(LaunchAtStartupPluginApi(garbage).setup(true), FormatError);
}

TEST(LaunchAtStartupChannelTest, SetArgumentsAreReadOnlyFromAMapWithTextKeys) {
    QCborMap textValue;
    textValue.insert(QStringLiteral("setEnabledValue"), QStringLiteral("true"));
    QCborMap otherKey;
    otherKey.insert(QStringLiteral("enabled"), true);
    // Holds a valid entry, yet the integer key beside it makes the whole map unacceptable.
    QCborMap integerKey;
    integerKey.insert(QStringLiteral("setEnabledValue"), false);
    integerKey.insert(1, true);
    // An empty optional means that no value could be read and must stay distinct from false, which
    // is a request to switch off. The text "true" is not converted, and a bare boolean outside a
    // map does not count.
    const std::pair<QCborValue, std::optional<bool>> rows[] = {
        {launch_at_startup::setEnabledArguments(true), true},
        {launch_at_startup::setEnabledArguments(false), false},
        {textValue, std::nullopt},
        {otherKey, std::nullopt},
        {integerKey, std::nullopt},
        {QCborValue(true), std::nullopt},
        {QCborValue(), std::nullopt},
    };
    for (const auto& [arguments, expected] : rows)
        EXPECT_EQ(launch_at_startup::setEnabledValueOf(arguments), expected)
            << arguments.toDiagnosticNotation().toStdString();
}

TEST(LaunchAtStartupChannelTest, CallsAndRepliesSurviveTheirEncoding) {
    const MethodCall call{QStringLiteral("launchAtStartupSetEnabled"),
                          launch_at_startup::setEnabledArguments(true)};
    // Goes through the CBOR bytes and back, so a value that survives only in memory would be
    // noticed.
    const std::optional<MethodCall> decoded =
        decodeMethodCall(QCborValue::fromCbor(encodeMethodCall(call).toCbor()));
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->method, call.method);
    EXPECT_EQ(decoded->arguments, call.arguments);
    EXPECT_FALSE(decodeMethodCall(QCborValue(QStringLiteral("launchAtStartupIsEnabled"))));

    const MethodReply error = decodeMethodReply(QCborValue::fromCbor(
        encodeMethodReply(MethodReply::error("denied", QStringLiteral("no"), 7)).toCbor()));
    EXPECT_EQ(error.kind, MethodReply::Kind::error);
    EXPECT_EQ(error.errorCode, "denied");
    EXPECT_EQ(error.errorMessage, QCborValue(QStringLiteral("no")));
    EXPECT_EQ(error.errorDetails, QCborValue(7));
    const MethodReply success = decodeMethodReply(encodeMethodReply(MethodReply::success(true)));
    EXPECT_EQ(success.kind, MethodReply::Kind::success);
    EXPECT_EQ(success.value, QCborValue(true));
    // An undefined value stands for "not implemented" and is a regular reply, unlike the bare text
    // that raises a FormatError above.
    EXPECT_EQ(decodeMethodReply(QCborValue()).kind, MethodReply::Kind::notImplemented);
}

}  // namespace
}  // namespace wendlemark
