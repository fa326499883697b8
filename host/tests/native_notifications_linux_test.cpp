/*
 * Runs the Linux notification client against a notification server on a private D-Bus session.
 * NotificationService hands a notification to SystemNotifierApi, which calls through IdRecorder
 * into NativeNotificationsLinux and so onto the bus; the tests then ask the server what arrived. A
 * tap goes the other way: the test makes the server report an action, which comes back through the
 * recorder to the taps counter. start() has to run first, since a notification offered before it
 * is dropped.
 */
#include "native_notifications_linux.h"

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <QVariantMap>
#include <memory>
#include <string>
#include <vector>

#include "l10n/locale_resolution.h"
#include "private_bus.h"
#include "services/shell/notification_service.h"
#include "tests/qt_printers.h"
#include "tests/wait_for.h"
#include "util/errors.h"

namespace wendlemark {
namespace {

// A bus of the test's own, with the test's notification server on it.
class PrivateBus : public test::PrivateSessionBus {
public:
    explicit PrivateBus(QStringList serverOptions = {})
        : PrivateSessionBus(QStringLiteral(WENDLEMARK_TEST_NOTIFICATION_SERVER), serverOptions) {}

    // Every Notify the server has received.
    std::vector<QJsonObject> calls() {
        // The reply carries one JSON text. Text that is no JSON array yields an empty vector, so
        // callers check the size first or use at(), which throws instead of reading past the end.
        const QDBusMessage reply = control(QStringLiteral("Calls"), {});
        std::vector<QJsonObject> result;
        for (const QJsonValue& call :
             QJsonDocument::fromJson(reply.arguments().value(0).toString().toUtf8()).array())
            result.push_back(call.toObject());
        return result;
    }

    // What a click on the notification with the server's `id` makes the
    // server report to every client.
    void invokeAction(qint64 id, const QString& key = QStringLiteral("default")) {
        // JSON hands ids over as qint64, but the notification protocol uses 32-bit unsigned ids,
        // so the cast picks the D-Bus type as well as the value.
        control(QStringLiteral("InvokeAction"), {QVariant::fromValue(uint(id)), key});
    }

private:
    QDBusMessage control(const QString& method, const QVariantList& arguments) {
        return PrivateSessionBus::control(QStringLiteral("org.freedesktop.Notifications"),
                                          QStringLiteral("org.wendlemark.test.NotificationServer"),
                                          method, arguments);
    }
};

// Passes everything on to the real service and notes the ids that cross.
class IdRecorder : public NativeNotifications {
public:
    // Keeps a reference, so the inner service must outlive the recorder.
    explicit IdRecorder(NativeNotifications& inner) : inner_(inner) {}
    std::vector<int> shownIds;
    std::vector<int> tappedIds;

    QFuture<void> initialize(std::function<void(int)> onTapped) override {
        return inner_.initialize([this, onTapped](int id) {
            // Noted before the tap is passed on: tests wait for the taps counter and read
            // tappedIds right after.
            tappedIds.push_back(id);
            onTapped(id);
        });
    }
    QFuture<void> show(int id, const QString& title, const QString& body,
                       const NotificationDetails& details) override {
        // Noted before the call, so an id is listed even when showing fails.
        shownIds.push_back(id);
        return inner_.show(id, title, body, details);
    }

private:
    NativeNotifications& inner_;
};

// The notification service as start-up builds it, over the real D-Bus
// client, with settings the test changes.
struct Notifier {
    // Counting goes on from lastId: with 0 the first notification gets id 1.
    explicit Notifier(const QDBusConnection& bus, int lastId = 0)
        : platform(bus), recorder(platform) {
        // Both lambdas read the members on each call, so a test can change locale or enabled after
        // construction. They capture this, so a Notifier must stay where it was built.
        const LocalizationsSource texts = [this] { return appLocalizationsFor(locale); };
        auto api = std::make_unique<SystemNotifierApi>(recorder, texts, lastId);
        // Taken before the move; the service owns the object from then on, so the pointer must not
        // be used once the service is gone.
        notifier = api.get();
        service = std::make_unique<NotificationService>(
            std::move(api), [this] { return enabled; }, texts);
    }
    void start() {
        testkit::waitFor(service->start([this] { ++taps; }));
    }

    // Declaration order matters: members are destroyed in reverse, so the service goes before the
    // recorder it calls, and the recorder before the platform.
    NativeNotificationsLinux platform;
    IdRecorder recorder;
    AppLocale locale = AppLocale::en;
    bool enabled = true;
    int taps = 0;
    SystemNotifierApi* notifier = nullptr;
    std::unique_ptr<NotificationService> service;
};

// Sends the same four notifications to both kinds of server. Only the bodies may differ:
// ampersands and angle brackets in names arrive escaped for a server that reads markup and
// unchanged for one that reads plain text.
TEST(NativeNotificationsLinuxTest, TheThreeNotificationsInEnglish) {
    struct Expected {
        const char* summary;
        const char* body;
    };
    const struct {
        bool markup;
        std::vector<Expected> expected;
    } servers[] = {
        {true,
         {{"Sync completed", "Photos &amp; Music transferred 1 file."},
          {"Sync completed", "Docs transferred 3 files."},
          {"Sync needs attention", "Photos &amp; Music needs your review."},
          {"Sync failed", "Docs &lt;work&gt;: Folder unreachable"}}},
        {false,
         {{"Sync completed", "Photos & Music transferred 1 file."},
          {"Sync completed", "Docs transferred 3 files."},
          {"Sync needs attention", "Photos & Music needs your review."},
          {"Sync failed", "Docs <work>: Folder unreachable"}}},
    };
    for (const auto& server : servers) {
        SCOPED_TRACE(server.markup ? "server reads markup" : "server reads plain text");
        PrivateBus bus(server.markup ? QStringList{QStringLiteral("--markup")} : QStringList{});
        Notifier n(bus.connect());
        n.start();
        testkit::waitFor(n.service->showCompleted("Photos & Music", 1));
        testkit::waitFor(n.service->showCompleted("Docs", 3));
        testkit::waitFor(n.service->showNeedsAttention("Photos & Music"));
        // The leading "Sync isolate error: Exception: " must be gone from the body, which keeps
        // the name and "Folder unreachable".
        testkit::waitFor(n.service->showSyncFailure(
            "Docs <work>", "Sync isolate error: Exception: Folder unreachable"));

        const std::vector<QJsonObject> calls = bus.calls();
        ASSERT_EQ(calls.size(), server.expected.size());
        for (std::size_t i = 0; i < calls.size(); ++i) {
            EXPECT_EQ(calls[i]["summary"].toString(), server.expected[i].summary);
            EXPECT_EQ(calls[i]["body"].toString(), server.expected[i].body);
            EXPECT_EQ(calls[i]["appName"].toString(), "Wendlemark");
            // Zero asks for a new notification, so none of the four replaces an earlier one.
            EXPECT_EQ(calls[i]["replacesId"].toInteger(), 0);
            // The list alternates key and label; "default" is the key that a click on the
            // notification itself reports.
            EXPECT_EQ(calls[i]["actions"].toArray(), QJsonArray({"default", "Open"}));
        }
        EXPECT_EQ(n.recorder.shownIds, (std::vector<int>{1, 2, 3, 4}));
    }
}

// The known exception text is replaced by a whole German sentence, while the name in front of it
// stays as given.
TEST(NativeNotificationsLinuxTest, AFailureInGermanNamesTheMissingCredentials) {
    PrivateBus bus;
    Notifier n(bus.connect());
    n.locale = AppLocale::de;
    n.start();
    testkit::waitFor(
        n.service->showSyncFailure("Fotos", "Exception: Account not found or credentials missing"));
    const std::vector<QJsonObject> calls = bus.calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0]["summary"].toString(), "Synchronisierung fehlgeschlagen");
    EXPECT_EQ(calls[0]["body"].toString(), "Fotos: Konto nicht gefunden oder Zugangsdaten fehlen");
    EXPECT_EQ(calls[0]["actions"].toArray(), QJsonArray({"default", "Öffnen"}));
}

// Suppressed calls still finish without an error and use up no id: the one notification that gets
// through has id 1.
TEST(NativeNotificationsLinuxTest, NothingIsShownBeforeStartOrWhileSwitchedOff) {
    PrivateBus bus;
    Notifier n(bus.connect());
    testkit::waitFor(n.service->showCompleted("Early", 2));
    n.start();
    n.enabled = false;
    testkit::waitFor(n.service->showNeedsAttention("Off"));
    testkit::waitFor(n.service->showSyncFailure("Off", "Exception: boom"));
    n.enabled = true;
    testkit::waitFor(n.service->showCompleted("On", 2));
    const std::vector<QJsonObject> calls = bus.calls();
    ASSERT_EQ(calls.size(), 1u) << "earlier runs must not be shown later";
    EXPECT_EQ(calls[0]["body"].toString(), "On transferred 2 files.");
    EXPECT_EQ(n.recorder.shownIds, std::vector<int>{1});
}

TEST(NativeNotificationsLinuxTest, OnlyATapOnOurNotificationOpensTheWindow) {
    PrivateBus bus;
    Notifier n(bus.connect());
    n.start();
    testkit::waitFor(n.service->showCompleted("Ours", 1));
    // This is the id the server gave out, which invokeAction needs. The application's own id for
    // the same notification is 1, and that is what the recorder sees.
    const qint64 ours = bus.calls().at(0)["id"].toInteger();

    // Another application's notification on the same bus.
    QDBusConnection other = bus.connect();
    QDBusMessage notify = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.Notifications"),
        QStringLiteral("/org/freedesktop/Notifications"),
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
    // The argument types make up the call's signature, hence 0u for the unsigned id to replace and
    // a plain int -1 for the timeout.
    notify << QStringLiteral("Other") << 0u << QString() << QStringLiteral("Hi")
           << QStringLiteral("there")
           << QStringList{QStringLiteral("default"), QStringLiteral("Go")} << QVariantMap() << -1;
    const QDBusMessage reply = other.call(notify);
    ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    const qint64 foreign = reply.arguments().value(0).toUInt();

    // Two reports that must be ignored, a foreign id and an unknown key on our own id, go ahead of
    // the one that counts.
    bus.invokeAction(foreign);
    bus.invokeAction(ours, QStringLiteral("other-action"));
    bus.invokeAction(ours);
    // The signals arrive in the order sent: once our tap is in, the others
    // have been handled.
    EXPECT_TRUE(QTest::qWaitFor([&] { return n.taps > 0; }, 5000));
    EXPECT_EQ(n.taps, 1);
    EXPECT_EQ(n.recorder.tappedIds, std::vector<int>{1});
}

// From 2147483645 the next ids are 2147483646 and then 0, so the largest int, 2147483647, is
// skipped. The tap on B shows that 0 comes back as an ordinary id.
TEST(NativeNotificationsLinuxTest, IdsWrapToZeroAfter2147483646) {
    PrivateBus bus;
    Notifier n(bus.connect(), 2147483645);
    n.start();
    testkit::waitFor(n.service->showCompleted("A", 1));
    testkit::waitFor(n.service->showCompleted("B", 1));
    EXPECT_EQ(n.recorder.shownIds, (std::vector<int>{2147483646, 0}));
    EXPECT_EQ(n.notifier->lastId(), 0);
    bus.invokeAction(bus.calls().at(1)["id"].toInteger());
    EXPECT_TRUE(QTest::qWaitFor([&] { return n.taps > 0; }, 5000));
    EXPECT_EQ(n.recorder.tappedIds, std::vector<int>{0});
}

TEST(NativeNotificationsLinuxTest, WithoutServerOrBusStartSucceedsAndShowingFails) {
    {
        PrivateBus bus({QStringLiteral("--absent")});
        Notifier n(bus.connect());
        EXPECT_NO_THROW(n.start());
        try {
            testkit::waitFor(n.service->showCompleted("Docs", 1));
            ADD_FAILURE() << "shown without a server";
        } catch (const Exception& e) {
            EXPECT_NE(std::string(e.what()).find("org.freedesktop.DBus.Error.ServiceUnknown"),
                      std::string::npos)
                << e.what();
        }
    }
    {
        // connectToBus returns an object even when the address leads nowhere. Starting on such a
        // connection must succeed, and the error must surface only when something is shown.
        Notifier n(QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/bus"),
                                                 QStringLiteral("wendlemark-test-no-bus")));
        EXPECT_NO_THROW(n.start());
        EXPECT_THROW(testkit::waitFor(n.service->showNeedsAttention("Docs")), Exception);
        // Once switched off, the call that threw a moment ago must succeed, because nothing is to
        // be shown.
        n.enabled = false;
        EXPECT_NO_THROW(testkit::waitFor(n.service->showNeedsAttention("Docs")));
        QDBusConnection::disconnectFromBus(QStringLiteral("wendlemark-test-no-bus"));
    }
}

}  // namespace
}  // namespace wendlemark
