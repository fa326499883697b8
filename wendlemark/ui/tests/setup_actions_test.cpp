// SetupActions over steps the tests play (real setup files and a real
// settings database where the failure is theirs), with callbacks from a
// JavaScript engine as QML hands them in.
#include "ui/bridge/setup/setup_actions.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QJSEngine>
#include <QPromise>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "data/app_database.h"
#include "data/failed_future.h"
#include "l10n/app_localizations_de.h"
#include "services/setup/setup_service.h"
#include "state/l10n_cell.h"
#include "state/settings_notifier.h"
#include "testkit/testkit.h"
#include "util/errors.h"
#include "util/sqlite.h"

namespace wendlemark {
namespace {

// Turns the event loop until the condition holds or 5 seconds have passed. It gives no sign of a
// timeout, so callers have to check the result themselves.
void settleUntil(const std::function<bool()>& done) {
    QDeadlineTimer deadline(5000);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// Runs SetupActions with steps supplied by the test and collects the answers in a JavaScript
// array. A test builds its steps, hands them to make(), calls an action with callback_ and then
// waits, since the answers arrive through the event loop.
class SetupActionsTest : public ::testing::Test {
protected:
    SetupActionsTest() : catalogue_(AppLocale::en) {
        // The callback looks up answers by name each time it is called, so a test can put a new
        // empty array in its place and keep using the same callback.
        engine_.globalObject().setProperty(QStringLiteral("answers"), engine_.newArray());
        callback_ = engine_.evaluate(QStringLiteral("(function (r) { answers.push(r) })"));
    }

    // The actions over `steps`, known to the engine as QML would know them.
    SetupActions& make(SetupActions::Steps steps) {
        // Replaces the actions of an earlier call and destroys them, so a reference from before
        // must not be used after the next make().
        actions_ = std::make_unique<SetupActions>(std::move(steps), &catalogue_);
        // Without this the engine would own an object that has no parent, and its garbage
        // collector could delete what actions_ deletes as well. It has to be set before the object
        // is handed to the engine.
        QQmlEngine::setObjectOwnership(actions_.get(), QQmlEngine::CppOwnership);
        engine_.newQObject(actions_.get());
        return *actions_;
    }

    int answerCount() {
        return engine_.globalObject()
            .property(QStringLiteral("answers"))
            .property(QStringLiteral("length"))
            .toInt();
    }
    // The last answer as a map.
    QVariantMap lastAnswer() {
        // Needs at least one answer: with none, the index would wrap around to the largest
        // quint32.
        const QJSValue answers = engine_.globalObject().property(QStringLiteral("answers"));
        return answers.property(static_cast<quint32>(answerCount() - 1)).toVariant().toMap();
    }
    // Expects exactly one answer since the array was last emptied. A test that asks again has to
    // empty it first or count for itself.
    QVariantMap awaitAnswer() {
        settleUntil([this] { return answerCount() > 0; });
        EXPECT_EQ(answerCount(), 1);
        return answerCount() > 0 ? lastAnswer() : QVariantMap();
    }

    // Steps that do nothing but `import`, apply and complete onboarding as
    // given.
    static SetupActions::Steps steps(
        std::function<QFuture<bool>()> import,
        std::function<QFuture<void>(SetupDocument)> apply =
            [](SetupDocument) { return QtFuture::makeReadyFuture(); },
        std::function<void()> complete = [] {}) {
        // The steps not passed in get fixed answers, so a test names only what it is about.
        SetupActions::Steps steps;
        steps.importSetup = std::move(import);
        steps.exportSetup = [] { return QtFuture::makeReadyFuture(true); };
        steps.applySetup = std::move(apply);
        steps.exportDocument = [](std::chrono::system_clock::time_point) {
            return SetupDocument{};
        };
        steps.storesSomething = [] { return false; };
        steps.completeOnboarding = std::move(complete);
        steps.nowMs = [] { return std::int64_t{0}; };
        return steps;
    }
    static SetupActions::Steps importing(std::function<QFuture<bool>()> import) {
        return steps(std::move(import));
    }

    // The order matters on destruction: the actions go first, while the catalogue they point to
    // still exists, and the callback goes before its engine.
    QTemporaryDir dir_;
    L10nCell catalogue_;
    QJSEngine engine_;
    QJSValue callback_;
    // A plain QObject and not an item in a window, yet answers for it are delivered.
    QObject screen_;
    std::unique_ptr<SetupActions> actions_;
};

TEST_F(SetupActionsTest, AnUnreadableFileGivesThePermissionTextInEveryLanguage) {
    // File modes do not bind root, who could still read a file of mode 0. When this returns false,
    // this process has nothing left to check.
    if (!testkit::runBodyUnprivileged())
        return;
    const std::string path = dir_.filePath(QStringLiteral("locked.json")).toStdString();
    std::ofstream(path) << "{}";
    ASSERT_EQ(::chmod(path.c_str(), 0), 0);
    SetupActions& actions = make(importing([path]() -> QFuture<bool> {
        try {
            SetupService::readSetupFile(path);  // throw FileSystemError
        } catch (...) {
            // Passes on the exception with its own type, so the actions can tell a file error from
            // a bad format.
            return failedFuture<bool>(std::current_exception());
        }
        return QtFuture::makeReadyFuture(true);
    }));

    actions.importSetup(callback_, &screen_);
    QVariantMap answer = awaitAnswer();
    EXPECT_FALSE(answer.value(QStringLiteral("ok")).toBool());
    EXPECT_FALSE(answer.value(QStringLiteral("cancelled")).toBool());
    EXPECT_EQ(answer.value(QStringLiteral("message")).toString(),
              QStringLiteral("That file could not be read. Check its permissions."));

    // The same actions give German from here on, since the language is read at each start and not
    // once when they are built.
    catalogue_.setLocale(AppLocale::de);
    actions.importSetup(callback_, &screen_);
    // awaitAnswer() would fail here, because the first answer is still in the array.
    settleUntil([this] { return answerCount() > 1; });
    ASSERT_EQ(answerCount(), 2);
    EXPECT_EQ(
        lastAnswer().value(QStringLiteral("message")).toString(),
        QStringLiteral("Die Datei konnte nicht gelesen werden. Prüfen Sie die Zugriffsrechte."));
}

TEST_F(SetupActionsTest, OutcomesOfAnImport) {
    struct Case {
        const char* name;
        std::function<QFuture<bool>()> import;
        bool applied;
        bool cancelled;
        QString message;
    };
    // Message is what the screen shows, and it stays empty for success and for both ways of being
    // cancelled. A format error has its detail appended, while the refused start gets the general
    // sentence without its own text.
    const Case cases[] = {
        {"applied", [] { return QtFuture::makeReadyFuture(true); }, true, false, {}},
        {"dialog cancelled", [] { return QtFuture::makeReadyFuture(false); }, false, true, {}},
        {"an invalid file",
         [] {
             return failedFuture<bool>(
                 std::make_exception_ptr(FormatError("Setup file exceeds 2 MiB")));
         },
         false, false,
         QStringLiteral("That file is not a valid Wendlemark setup: Setup file exceeds 2 MiB")},
        // A step that cannot even start answers from the event loop as well.
        {"a refused start",
         []() -> QFuture<bool> {
             // Thrown from the step itself and not returned as a failed future, so importSetup has
             // to catch it and still answer later.
             throw StateError(std::string(setup_service_messages::kImportInProgress));
         },
         false, false, QStringLiteral("That file could not be read.")},
        // The flow stopped under it (the application quitting) is no failure.
        {"stopped",
         [] { return failedFuture<bool>(std::make_exception_ptr(CancelledError())); },
         false,
         true,
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts each case with no answers, as awaitAnswer() needs.
        engine_.globalObject().setProperty(QStringLiteral("answers"), engine_.newArray());
        make(importing(c.import)).importSetup(callback_, &screen_);
        // Never from inside the call.
        EXPECT_EQ(answerCount(), 0);
        const QVariantMap answer = awaitAnswer();
        EXPECT_EQ(answer.value(QStringLiteral("value")).toBool(), c.applied);
        EXPECT_EQ(answer.value(QStringLiteral("cancelled")).toBool(), c.cancelled);
        EXPECT_EQ(answer.value(QStringLiteral("message")).toString(), c.message);
    }
}

TEST_F(SetupActionsTest, TheMessageIsInTheLanguageOfTheStart) {
    // Shared because a std::function must be copyable and a QPromise can only be moved. The test
    // keeps its own handle to finish the import later.
    auto promise = std::make_shared<QPromise<bool>>();
    promise->start();
    SetupActions& actions = make(importing([promise] { return promise->future(); }));
    actions.importSetup(callback_, &screen_);
    // Changed while the import is still pending. The failure comes afterwards, but its text must
    // stay in English, the language at the start.
    catalogue_.setLocale(AppLocale::de);
    promise->setException(std::make_exception_ptr(FormatError("Setup file exceeds 2 MiB")));
    promise->finish();
    EXPECT_EQ(
        awaitAnswer().value(QStringLiteral("message")).toString(),
        QStringLiteral("That file is not a valid Wendlemark setup: Setup file exceeds 2 MiB"));
}

TEST_F(SetupActionsTest, OnlyAScreenStillShownHearsTheOutcome) {
    // The window itself is never shown. For isShown() it is enough that an item is visible and
    // belongs to a window.
    QQuickWindow window;
    window.resize(200, 200);
    // The items made with new belong to the content item and are deleted along with the window.
    auto* shown = new QQuickItem(window.contentItem());
    auto* hidden = new QQuickItem(window.contentItem());
    hidden->setVisible(false);
    auto* gone = new QQuickItem(window.contentItem());
    QQuickItem outside;  // in no window
    SetupActions& actions = make(importing([] { return QtFuture::makeReadyFuture(false); }));

    actions.importSetup(callback_, hidden);
    actions.importSetup(callback_, gone);
    actions.importSetup(callback_, &outside);
    // Deleted after its import has started but before the event loop runs, so the answer finds its
    // screen gone.
    delete gone;
    actions.importSetup(callback_, shown);
    settleUntil([this] { return answerCount() > 0; });
    // A few more turns, so that an answer wrongly sent for one of the other three would arrive
    // before the count.
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(answerCount(), 1);
    EXPECT_TRUE(SetupActions::isShown(shown));
    EXPECT_FALSE(SetupActions::isShown(hidden));
    EXPECT_FALSE(SetupActions::isShown(&outside));
    EXPECT_FALSE(SetupActions::isShown(nullptr));
}

TEST_F(SetupActionsTest, AScannedDocumentIsCheckedBeforeItIsApplied) {
    int applied = 0;
    SetupActions& actions = make(steps([] { return QtFuture::makeReadyFuture(true); },
                                       [&applied](SetupDocument) {
                                           ++applied;
                                           return QtFuture::makeReadyFuture();
                                       },
                                       [] {}));
    // The map names a foreign format, so it is refused before the apply step runs, which the
    // counter shows. The message starts like the one for an invalid file.
    actions.applySetup({{QStringLiteral("format"), QStringLiteral("something else")}}, callback_,
                       &screen_);
    const QVariantMap answer = awaitAnswer();
    EXPECT_EQ(applied, 0);
    EXPECT_FALSE(answer.value(QStringLiteral("ok")).toBool());
    EXPECT_TRUE(answer.value(QStringLiteral("message"))
                    .toString()
                    .startsWith(QStringLiteral("That file is not a valid Wendlemark setup: ")))
        << answer.value(QStringLiteral("message")).toString().toStdString();
}

// Get started over a real settings database whose writes a trigger refuses.
TEST_F(SetupActionsTest, ARefusedSettingsWriteKeepsOnboardingWithTheFirstLine) {
    const std::string path = dir_.filePath(QStringLiteral("wendlemark.db")).toStdString();
    AppDatabase database{sqlite::Database(path)};
    SettingsNotifier settings(database);
    SetupActions& actions = make(steps([] { return QtFuture::makeReadyFuture(true); },
                                       [](SetupDocument) { return QtFuture::makeReadyFuture(); },
                                       [&settings] { settings.completeOnboarding(); }));
    // A second connection to the same file, used to put the trigger in place behind the back of
    // the notifier.
    sqlite::Database raw(path);
    // ABORT makes the insert fail with the given text, which then has to turn up in the message.
    raw.exec(
        "CREATE TRIGGER refuse_settings BEFORE INSERT ON settings "
        "BEGIN SELECT RAISE(ABORT, 'settings refused'); END");

    // Unlike an import, this returns its result directly, without a callback or the event loop.
    const QVariantMap refused = actions.getStarted();
    EXPECT_FALSE(refused.value(QStringLiteral("ok")).toBool());
    const QString message = refused.value(QStringLiteral("message")).toString();
    EXPECT_TRUE(message.startsWith(QStringLiteral("Save failed: "))) << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral("settings refused"))) << message.toStdString();
    EXPECT_FALSE(message.contains(u'\n')) << message.toStdString();
    // Neither the state in memory nor the stored one may move when the write fails, or the two
    // would disagree about onboarding.
    EXPECT_FALSE(settings.state().onboardingCompleted);
    EXPECT_FALSE(database.loadSettings().onboardingCompleted);

    raw.exec("DROP TRIGGER refuse_settings");
    // The same actions and settings are used again: the refused attempt must leave nothing behind
    // that blocks a second one.
    const QVariantMap done = actions.getStarted();
    EXPECT_TRUE(done.value(QStringLiteral("ok")).toBool());
    EXPECT_EQ(done.value(QStringLiteral("message")).toString(), QString());
    EXPECT_TRUE(database.loadSettings().onboardingCompleted);
}

TEST_F(SetupActionsTest, AFailureOfManyLinesShowsItsFirst) {
    catalogue_.setLocale(AppLocale::de);
    SetupActions& actions = make(steps([] { return QtFuture::makeReadyFuture(true); },
                                       [](SetupDocument) { return QtFuture::makeReadyFuture(); },
                                       [] { throw StateError("disk full\nat statement 3"); }));
    const QVariantMap refused = actions.getStarted();
    // The text after the line break is cut, and the error's own "Bad state: " prefix stays. The
    // expected sentence comes from the German catalogue, so only the detail is spelled out here.
    EXPECT_EQ(refused.value(QStringLiteral("message")).toString(),
              AppLocalizationsDe().saveFailedMessage(QStringLiteral("Bad state: disk full")));
}

// What QML receives carries the kind and the bare message, so the screens
// can build the same texts from a callback's result.
TEST_F(SetupActionsTest, FailuresCarryKindAndMessage) {
    SetupActions& tooLarge = make(importing([] {
        return failedFuture<bool>(std::make_exception_ptr(FormatError("Setup file exceeds 2 MiB")));
    }));
    // No screen is passed, and the answer still comes.
    tooLarge.importSetup(callback_);
    const QVariantMap answer = awaitAnswer();
    // The same failure in three forms: error has the type in front, errorKind is a short name to
    // choose a text by, and errorDetail is the message alone.
    EXPECT_EQ(answer.value(QStringLiteral("error")).toString(),
              QStringLiteral("FormatException: Setup file exceeds 2 MiB"));
    EXPECT_EQ(answer.value(QStringLiteral("errorKind")).toString(), QStringLiteral("format"));
    EXPECT_EQ(answer.value(QStringLiteral("errorDetail")).toString(),
              QStringLiteral("Setup file exceeds 2 MiB"));

    engine_.globalObject().setProperty(QStringLiteral("answers"), engine_.newArray());
    SetupActions& denied = make(importing([] {
        return failedFuture<bool>(
            std::make_exception_ptr(FileSystemError("Cannot open file", "/x", EACCES)));
    }));
    denied.importSetup(callback_);
    // The same error type can have several causes, and it is EACCES that makes this one a matter
    // of permissions.
    EXPECT_EQ(awaitAnswer().value(QStringLiteral("errorKind")).toString(),
              QStringLiteral("accessDenied"));
}

}  // namespace
}  // namespace wendlemark
